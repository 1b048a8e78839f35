// The analysis decode: token records re-judged with the stream's code lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codec/bit_reader.h"
#include "codec/decoder.h"
#include "stream_writer.h"
#include "codec/memory_io.h"
#include "test_io.h"

namespace zop::codec {
namespace {

using test_streams::BlockFields;
using test_streams::bits_of;
using test_streams::FieldWriter;
using test_streams::RecordingSink;

constexpr uint8_t M = 0x0F;

std::vector<uint16_t> analyse(const std::vector<uint8_t>& stream, uint32_t original_length,
                              AnalysisSettings settings = {}) {
  Decoder decoder;
  MemorySource source(stream);
  RecordingSink sink;
  EXPECT_EQ(decoder.analyse_entry(source, {static_cast<uint32_t>(stream.size()), original_length},
                                  {}, settings, sink),
            DecodeResult::kOk);
  std::vector<uint16_t> words;
  for (size_t i = 0; i + 1 < sink.bytes.size(); i += 2) {
    words.push_back(static_cast<uint16_t>(sink.bytes[i] | sink.bytes[i + 1] << 8));
  }
  return words;
}

std::vector<uint8_t> stream_of(const std::vector<BlockFields>& blocks, uint32_t original_length) {
  FieldWriter out;
  for (const BlockFields& block : blocks) test_streams::write_block(out, block, original_length, {});
  return out.bytes();
}

TEST(AnalysisDecode, LiteralRunsUpTo65534FitOneRecord) {
  for (uint32_t total : {65534u, 65535u}) {
    BlockFields first{.literals = std::vector<uint8_t>(40000, 'x')};
    BlockFields second{.literals = std::vector<uint8_t>(total - 40000, 'y')};
    std::vector<uint16_t> expected = {65534};
    if (total == 65535) expected = {65535, 0, 0};
    EXPECT_EQ(analyse(stream_of({first, second}, total), total), expected);
  }
}

TEST(AnalysisDecode, FlatCodedThreeByteMatchOutweighsItsLiterals) {
  // Token 5 + marker 8 + distance 8 = 21 bits against 3 literals of 8.
  BlockFields b{.literals = {'a', M, 'b'}, .tokens = {2}, .distance_symbols = {0}};
  EXPECT_EQ(analyse(stream_of({b}, 5), 5), (std::vector<uint16_t>{1, 3, 1}));
}

// 100 'a', then two 3-byte matches from 97 back (class 2, then the relative
// 0x4B), then 'b'. The literal section has a table piece for the 'a's
// (a and b at 1 bit) and a flat piece from the first marker on.
std::vector<uint8_t> two_piece_stream() {
  BlockFields b{.literals = std::vector<uint8_t>(100, 'a'),
                .tokens = {2, 2},
                .distance_symbols = {0x60, 0x4B},
                .extra_values = {0}};
  b.literals.insert(b.literals.end(), {M, M, 'b'});
  FieldWriter w;
  w.num(103, 107);
  w.num(3, 104);
  test_streams::flat_section(w, 32, b.tokens);
  test_streams::flat_section(w, 256, b.distance_symbols);
  test_streams::write_planes(w, b, false, nullptr);
  w.bit(1);                    // piece list
  w.bits(3, 2); w.num(100, 103);  // table piece: the 'a's
  w.bits(0, 2); w.num(3, 3);      // flat piece: M M b
  test_streams::tree_section(w, test_streams::flat_table(256), {M, M, 'b'});
  w.put(bits_of("0 000 000010 00 01100001 00000000"));  // a = 97 and b at 1 bit
  std::vector<uint8_t> group(256, 0);
  group['a'] = group['b'] = 1;
  test_streams::tree_section(w, group, std::vector<uint8_t>(100, 'a'));
  return w.bytes();
}

TEST(AnalysisDecode, MatchCostRuleWithTheExtraBitChargeAndThePieceBeforeTheMarker) {
  // First match: 5 + 8 + 8, dropped to 0 because the next distance symbol is
  // relative, plus 2 extra bits and the charge. Its bytes are costed under
  // the table piece (the flat piece starts at its marker, not before):
  // three 'a' at 1 bit. With charge 1 the cost 3 never goes below zero, so
  // it becomes literals; with charge 0 the cost 2 does, and it stays.
  // Second match: 5 + 8 + 8 = 21 against flat literals of 8: it stays.
  AnalysisSettings charge_1;
  charge_1.extra_bit_charge = 1;
  EXPECT_EQ(analyse(two_piece_stream(), 107, charge_1), (std::vector<uint16_t>{103, 3, 1}));
  AnalysisSettings charge_0;
  charge_0.extra_bit_charge = 0;
  EXPECT_EQ(analyse(two_piece_stream(), 107, charge_0),
            (std::vector<uint16_t>{100, 3, 0, 3, 1}));
}

TEST(AnalysisDecode, EqualLengthRunKeepsItsLengthWithOneLiteral) {
  // Four matches of 3, then one of 4 followed by another 3.
  BlockFields b{.literals = {'a', 'b', 'c', M, M, M, M, M, M},
                .tokens = {2, 2, 2, 2, 3, 2},
                .distance_symbols = {2, 2, 2, 2, 2, 2}};
  AnalysisSettings run_of_3;
  run_of_3.equal_run_threshold = 3;
  EXPECT_EQ(analyse(stream_of({b}, 22), 22, run_of_3),
            (std::vector<uint16_t>{3, 3, 0, 3, 0, 3, 0, 3, 0, 3, 1, 3, 0}));
  EXPECT_EQ(analyse(stream_of({b}, 22), 22),
            (std::vector<uint16_t>{3, 3, 0, 3, 0, 3, 0, 3, 0, 4, 0, 3, 0}));
}

// Gives at most `step` bytes a read, as a stream still being written does.
class TricklingSource final : public ByteSource {
 public:
  TricklingSource(const std::vector<uint8_t>& bytes, size_t step) : bytes_(bytes), step_(step) {}
  size_t read(uint8_t* buffer, size_t count) override {
    const size_t n = std::min({count, step_, bytes_.size() - position_});
    std::copy_n(bytes_.data() + position_, n, buffer);
    position_ += n;
    return n;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t step_;
  size_t position_ = 0;
};

// A stream whose length is that of its source is read to the source's end,
// however little each read gives, with the records of the exact length.
TEST(AnalysisDecode, StreamOfTheSourcesLengthReadsAsWithItsExactLength) {
  BlockFields first{.literals = std::vector<uint8_t>(40000, 'x')};
  BlockFields second{.literals = {'a', M, 'b'}, .tokens = {2}, .distance_symbols = {0}};
  const std::vector<uint8_t> stream = stream_of({first, second, first}, 80005);
  const std::vector<uint16_t> expected = analyse(stream, 80005);
  for (size_t step : {size_t{1}, size_t{7}, stream.size()}) {
    Decoder decoder;
    TricklingSource source(stream, step);
    RecordingSink sink;
    EXPECT_EQ(decoder.analyse_entry(source, {kLengthOfSource, 80005}, {}, {}, sink),
              DecodeResult::kOk);
    std::vector<uint16_t> words;
    for (size_t i = 0; i + 1 < sink.bytes.size(); i += 2) {
      words.push_back(static_cast<uint16_t>(sink.bytes[i] | sink.bytes[i + 1] << 8));
    }
    EXPECT_EQ(words, expected) << step;
  }
}

}  // namespace
}  // namespace zop::codec
