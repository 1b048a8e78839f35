// Length tables, pair-split strings and piece lists, each from hand-written
// fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/bit_area.h"
#include "codec/bit_reader.h"
#include "codec/decoder.h"
#include "codec/length_table_reader.h"
#include "codec/pair_split_decoder.h"
#include "stream_writer.h"
#include "codec/memory_io.h"
#include "test_io.h"

namespace zop::codec {
namespace {

using test_streams::bits_of;
using test_streams::FieldWriter;
using test_streams::RecordingSink;

std::vector<uint8_t> with_tail(FieldWriter& w) {
  w.bits(0xA5, 8);  // a tail, so that reading too far shows in the bit count
  return w.bytes();
}

struct TableCase {
  std::string name;
  int alphabet_size;
  std::vector<uint8_t> previous;  // empty: all zero
  const char* fields;             // P, F and the rest, as bits
  std::vector<std::pair<int, int>> lengths;  // (symbol, length); all others 0
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class LengthTables : public testing::TestWithParam<TableCase> {};

TEST_P(LengthTables, GiveTheLengthsTheirFieldsDescribe) {
  const TableCase& c = GetParam();
  FieldWriter w;
  test_streams::Bits fields = bits_of(c.fields);
  w.put(fields);
  const std::vector<uint8_t> stream = with_tail(w);
  MemorySource source(stream);
  BitReader input;
  ASSERT_TRUE(input.start(source, 1000));
  std::vector<uint8_t> previous = c.previous;
  previous.resize(256);
  std::vector<uint8_t> lengths(256, 99);
  const AlphabetParams& alphabet = c.alphabet_size == 32 ? kTokenAlphabet : kByteAlphabet;
  ASSERT_TRUE(read_length_table(input, alphabet, previous.data(), lengths.data()));
  std::vector<uint8_t> expected(c.alphabet_size, 0);
  for (auto [symbol, length] : c.lengths) expected[symbol] = static_cast<uint8_t>(length);
  lengths.resize(c.alphabet_size);
  EXPECT_EQ(lengths, expected);
  EXPECT_EQ(input.bits_read(), fields.size()) << "read exactly the section";
}

std::vector<std::pair<int, int>> all(int n, int length) {
  std::vector<std::pair<int, int>> out;
  for (int s = 0; s < n; ++s) out.push_back({s, length});
  return out;
}

std::vector<TableCase> table_cases() {
  std::vector<uint8_t> flat_tokens(32, 5);
  std::vector<uint8_t> one_one(32, 0);
  one_one[3] = one_one[9] = 1;
  return {
      // Form A, V = 0 (skipped: values start at 1); two entries of value 1
      // at positions 0 and 0 + 1 + 0; the code completes at symbol 1.
      {"FormAWithoutDefault", 32, {}, "0 000  00010  00  00000 00000", {{0, 1}, {1, 1}}},
      // Form A with V = 5 and no entries: 32 codes of 5 bits.
      {"FormAWithDefault", 32, {}, "0 010 00101 00000", all(32, 5)},
      // Rotation 30: positions 0 and 1 land on symbols 30 and 31, which are
      // processed first.
      {"FormAWithRotation", 32, {}, "0 001 11110 00010 00 00000 00000", {{30, 1}, {31, 1}}},
      // P = 1 from the flat token table: values start at 11; seven advances
      // reach 18, and 5 + 18 = 1 (mod 22).
      {"FormAAgainstThePreviousTable", 32, flat_tokens, "1 000 00010 1111111 00 00000 00000",
       {{0, 1}, {1, 1}}},
      // Form A on 256 symbols: 6-bit count, 8-bit gaps. Value 1 at 97,
      // value 2 at 15 and then 15 + 1 + 82 = 98; complete at symbol 98.
      {"FormAByteAlphabet", 256, {}, "0 000 000011 0100 01100001 00001111 01010010",
       {{97, 1}, {15, 2}, {98, 2}}},
      {"FormBEmptySetWithoutBaseIsFlat", 32, {}, "0 100 0000000000000000000000", all(32, 5)},
      {"FormBEmptySetRepeatsThePrevious", 32, one_one, "1 100 0000000000000000000000",
       {{3, 1}, {9, 1}}},
      // The single value 1 completes the code at the second symbol.
      {"FormBOneValueCompletesEarly", 256, {}, "0 100 0100000000000000000000", {{0, 1}, {1, 1}}},
      // Values {1, 2}: one bit each, 1 -> "0", 2 -> "1".
      {"FormBTwoValues", 32, {}, "0 100 0110000000000000000000 0 1 1", {{0, 1}, {1, 2}, {2, 2}}},
      // Values {1, 2, 3}: truncated binary, 1 -> 00, 2 -> 01, 3 -> 1.
      {"FormBThreeValues", 32, {}, "0 100 0111000000000000000000 00 01 1 1",
       {{0, 1}, {1, 2}, {2, 3}, {3, 3}}},
      // Escape j = 01 picks 2 out of {1, 2, 3}; the rest {1, 3} take one bit.
      {"FormBWithEscape", 32, {}, "0 110 0111000000000000000000 01 00 1 01 01",
       {{0, 1}, {1, 2}, {2, 3}, {3, 3}}},
      // Rotation 31: symbol 31 first, then 0.
      {"FormBWithRotation", 32, {}, "0 101 11111 0100000000000000000000", {{31, 1}, {0, 1}}},
  };
}

INSTANTIATE_TEST_SUITE_P(Sections, LengthTables, testing::ValuesIn(table_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(LengthTables, ACodeThatNeverCompletesIsRejected) {
  FieldWriter w;
  w.put(bits_of("0 010 00110 00000"));  // every length 6: 32 codes of 64
  const std::vector<uint8_t> stream = with_tail(w);
  MemorySource source(stream);
  BitReader input;
  ASSERT_TRUE(input.start(source, 100));
  std::vector<uint8_t> lengths(256);
  EXPECT_FALSE(read_length_table(input, kTokenAlphabet, lengths.data(), lengths.data()));
}

TEST(PairSplit, OutermostModeFollowsTwoEqualPairsOfOneKind) {
  // 11 11 11 11 00 1 in mode 0: after the second 11 the cheap pair becomes
  // 11. Pair string 1 1 0 0 1 1 (6 bits: raw with flag 0 at threshold 6),
  // equal string 0 0 0 (raw, below 6), no mixed string.
  FieldWriter w;
  w.put(bits_of("1 0  0 110011  000"));
  const std::vector<uint8_t> stream = with_tail(w);
  MemorySource source(stream);
  BitReader input;
  ASSERT_TRUE(input.start(source, 100));
  BitArea area(1024);
  PairSplitDecoder split(input, area, 6);
  SplitCounts counts = split.read(0, 11);
  test_streams::Bits got;
  for (uint32_t i = 0; i < 11; ++i) got.push_back(static_cast<uint8_t>(area.get(i)));
  EXPECT_EQ(got, bits_of("11 11 11 11 00 1"));
  EXPECT_EQ(counts.ones, 9u);
  EXPECT_EQ(counts.ones_before_last, 8u);
  EXPECT_EQ(input.bits_read(), 12u);
}

TEST(PairSplit, NestedStringsKeepTheirModeAndShortStringsHaveNoFlag) {
  // Random strings through the test writer, nested strings split too.
  uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    size_t n = 1 + round * 3;
    test_streams::Bits s;
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245 + 12345;
      s.push_back((seed >> 16) % 7 < 2 ? 1 : 0);
    }
    test_streams::SplitChoice choice{.threshold = 6, .mode = round & 1u, .split_nested = true};
    FieldWriter w;
    test_streams::split_string(w, s, choice);
    size_t written = w.bit_count();
    const std::vector<uint8_t> stream = with_tail(w);
    MemorySource source(stream);
    BitReader input;
    ASSERT_TRUE(input.start(source, 100000));
    BitArea area(65536);
    PairSplitDecoder split(input, area, 6);
    split.read(0, static_cast<uint32_t>(n));
    test_streams::Bits got;
    for (uint32_t i = 0; i < n; ++i) got.push_back(static_cast<uint8_t>(area.get(i)));
    ASSERT_EQ(got, s) << "length " << n;
    ASSERT_EQ(input.bits_read(), written);
  }
}

TEST(PieceLists, FlatRunTableAndContinuedPiecesFillInListOrder) {
  // Literal section of 8 symbols: flat "ab", run "cc", table piece (2),
  // flat "z", continued piece (1); then the group's table {d:1, e:2, f:2}
  // and its tree section "de" + "f".
  std::vector<uint8_t> group(256, 0);
  group['d'] = 1;
  group['e'] = group['f'] = 2;
  auto literal_section = [&](FieldWriter& w) {
    w.bit(1);
    w.bits(0, 2); w.num(2, 8);
    test_streams::tree_section(w, test_streams::flat_table(256), {'a', 'b'});
    w.bits(2, 2); w.num(2, 6); w.bits('c', 8);
    w.bits(3, 2); w.num(2, 4);
    w.bits(0, 2); w.num(1, 2);
    test_streams::tree_section(w, test_streams::flat_table(256), {'z'});
    w.bits(1, 2); w.num(1, 1);
    // Form A: d = 100 (value 1), e = 101 and f = 101 + 1 + 0 (value 2).
    w.put(bits_of("0 000 000011 0100 01100100 01100101 00000000"));
    test_streams::tree_section(w, group, {'d', 'e', 'f'});
  };
  FieldWriter w;
  w.num(8, 11);
  w.num(1, 9);  // no tokens
  literal_section(w);
  // A second block: form B with the empty set and P = 1 repeats the
  // alphabet's table, which is now the group's.
  w.num(3, 11);
  w.num(1, 4);
  w.bit(1);
  w.bits(3, 2); w.num(3, 3);
  w.put(bits_of("1 100 0000000000000000000000"));
  test_streams::tree_section(w, group, {'f', 'd', 'e'});
  std::vector<uint8_t> stored = w.bytes();
  ASSERT_NE(stored.size(), 11u);

  Decoder decoder;
  MemorySource source(stored);
  RecordingSink sink;
  ASSERT_EQ(decoder.decode_entry(source, {static_cast<uint32_t>(stored.size()), 11}, {}, sink),
            DecodeResult::kOk);
  EXPECT_EQ(sink.bytes, test_streams::bytes_of("abccdezffde"));
}

}  // namespace
}  // namespace zop::codec
