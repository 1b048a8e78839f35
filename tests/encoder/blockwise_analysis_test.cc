// The analysis of a trial stream block by block, each block's last byte
// taken from its record, against the decode of the whole stream: the token
// file and the outcome must be the same, also where the records do not say
// where the decode finds the blocks (then the rest of the stream is decoded
// as a whole) and where the stream is broken.
#include "encoder/blockwise_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codec/bit_reader.h"
#include "codec/memory_io.h"
#include "encoder/tokeniser.h"
#include "encoder/tokeniser_fixture.h"

namespace zop::encoder {
namespace {

using Bytes = std::vector<uint8_t>;

struct End {
  uint64_t end_bit;
  // The bits of the byte it ends in, as the record gives them; when not
  // set, those of the stream.
  std::optional<uint8_t> partial = std::nullopt;
  uint64_t source_end = 0;
};

// Collects the block ends the encoder reports.
struct EndList final : BlockEncoder::BlockEnds {
  void block_written(uint64_t end_bit, uint8_t, uint64_t source_end) override {
    ends.push_back({end_bit, std::nullopt, source_end});
  }
  std::vector<End> ends;
};

struct Encoded {
  Bytes stream;
  std::vector<End> ends;
};

Encoded encode(const Bytes& data, const EngineSettings& settings, const Bytes& dictionary) {
  codec::MemorySource source(data);
  codec::VectorSink tokens;
  NoProgressOutput progress;
  tokenise(source, settings, dictionary, tokens, progress);
  codec::MemorySource token_file(tokens.bytes);
  source.seek(0);
  EndList ends;
  BlockEncoder encoder(settings, progress, {.block_ends = &ends});
  codec::VectorSink stream;
  encoder.encode({token_file, source, data.size(), dictionary}, stream);
  return {stream.bytes, ends.ends};
}

struct Analysed {
  bool decoded;
  Bytes token_file;
  bool operator==(const Analysed&) const = default;
};

Analysed whole(const Bytes& stream, uint32_t length, const EngineSettings& settings,
               const Bytes& dictionary) {
  codec::Decoder decoder;
  decoder.set_dictionary(dictionary.data(), dictionary.size());
  codec::MemorySource source(stream);
  codec::VectorSink tokens;
  const codec::DecodeResult result =
      decoder.analyse_entry(source, {static_cast<uint32_t>(stream.size()), length}, settings.format,
                            settings.analysis, tokens);
  return {result == codec::DecodeResult::kOk, tokens.bytes};
}

// The bits of the byte the block ending at `end_bit` ends in, the rest 0.
uint8_t partial_byte(const Bytes& stream, uint64_t end_bit) {
  return end_bit % 8 == 0 || end_bit / 8 >= stream.size()
             ? 0
             : static_cast<uint8_t>(stream[end_bit / 8] & (0xFF00 >> (end_bit % 8)));
}

Analysed by_blocks(const Bytes& stream, const std::vector<End>& ends, uint32_t length,
                   const EngineSettings& settings, const Bytes& dictionary) {
  SharedBytes bytes;
  bytes.append(stream.data(), stream.size());
  bytes.finish();
  // Each record's byte holds only the block's own bits, as while the stream
  // is written.
  SharedBytes records;
  BlockEndRecords record(records);
  for (const End& end : ends) {
    record.block_written(end.end_bit, end.partial.value_or(partial_byte(stream, end.end_bit)),
                         end.source_end);
  }
  records.finish();
  codec::Decoder decoder;
  decoder.set_dictionary(dictionary.data(), dictionary.size());
  SharedBytes tokens;
  SharedSink sink(tokens);
  decoder.begin_blocks({codec::kLengthOfSource, length}, settings.format, settings.analysis, sink);
  const bool decoded = analyse_by_blocks(decoder, bytes, records);
  tokens.finish();
  return {decoded, tokens.bytes()};
}

bool starts_with(const Bytes& bytes, const Bytes& prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

struct Case {
  std::string name;
  // Changes the stream (both analyses read the changed one) or the records.
  std::function<void(Bytes& stream, std::vector<End>& ends)> change;
  // The stream breaks inside a block the analysis took before the break
  // could be seen: its token file holds the decode's and may run on.
  bool breaks_in_a_block_taken = false;
};

std::vector<Case> cases() {
  return {
      {"AsWritten", [](Bytes&, std::vector<End>&) {}},
      {"AnEndOneBitLate", [](Bytes&, std::vector<End>& ends) { ++ends[1].end_bit; }},
      {"AnEndOneBitEarly", [](Bytes&, std::vector<End>& ends) { --ends[1].end_bit; }},
      {"TwoBlocksAsOne", [](Bytes&, std::vector<End>& ends) { ends.erase(ends.begin() + 1); }},
      {"TheFirstBlockTooLong", [](Bytes&, std::vector<End>& ends) { ends[0].end_bit += 80; }},
      {"RecordsEndEarly", [](Bytes&, std::vector<End>& ends) { ends.resize(2); }},
      {"TheLastMissing", [](Bytes&, std::vector<End>& ends) { ends.pop_back(); }},
      {"AnEndInTheByteOfTheOneBefore",
       [](Bytes&, std::vector<End>& ends) {
         ends.insert(ends.begin() + 1, {ends[0].end_bit + 1});
       }},
      {"ABrokenByteInTheSecondBlock",
       [](Bytes& stream, std::vector<End>& ends) {
         stream[(ends[0].end_bit + ends[1].end_bit) / 16] ^= 0x5A;
       }},
      // The record holds the last block's last bits, the stream never gets
      // the byte they are in.
      {"TheLastByteNeverWritten",
       [](Bytes& stream, std::vector<End>& ends) {
         ends.back().partial = partial_byte(stream, ends.back().end_bit);
         stream.pop_back();
       },
       true},
      {"ABrokenLengthTable",
       [](Bytes& stream, std::vector<End>& ends) { stream[ends[0].end_bit / 8 + 3] ^= 0xFF; }},
  };
}

TEST(BlockwiseAnalysis, FindsWhatTheDecodeOfTheWholeStreamFinds) {
  const Bytes data = testing::letters_and_noise(21, 260000);
  const Bytes dictionary = testing::letters_and_noise(22, 30000);
  EngineSettings old_format;
  old_format.format.old_format = true;
  EngineSettings word_size_3;
  word_size_3.format.word_size = 3;
  EngineSettings charge_0;
  charge_0.analysis.extra_bit_charge = 0;
  struct Setting {
    const char* name;
    EngineSettings settings;
    Bytes dictionary;
  };
  for (const Setting& setting :
       {Setting{"default", {}, {}}, Setting{"-0", old_format, {}}, Setting{"-hc3", word_size_3, {}},
        Setting{"charge 0", charge_0, {}}, Setting{"dictionary", {}, dictionary}}) {
    const Encoded encoded = encode(data, setting.settings, setting.dictionary);
    ASSERT_GE(encoded.ends.size(), 3u) << setting.name;
    // Each block holds more of the source, the last all of it.
    for (size_t i = 1; i < encoded.ends.size(); ++i) {
      EXPECT_LT(encoded.ends[i - 1].source_end, encoded.ends[i].source_end) << setting.name;
    }
    EXPECT_EQ(encoded.ends.back().source_end, data.size()) << setting.name;
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (const Case& c : cases()) {
      Bytes stream = encoded.stream;
      std::vector<End> ends = encoded.ends;
      c.change(stream, ends);
      const Analysed expected = whole(stream, length, setting.settings, setting.dictionary);
      const Analysed got = by_blocks(stream, ends, length, setting.settings, setting.dictionary);
      if (c.breaks_in_a_block_taken) {
        EXPECT_FALSE(got.decoded) << setting.name << ", " << c.name;
        EXPECT_FALSE(expected.decoded) << setting.name << ", " << c.name;
        EXPECT_TRUE(starts_with(got.token_file, expected.token_file))
            << setting.name << ", " << c.name;
      } else {
        EXPECT_EQ(got, expected) << setting.name << ", " << c.name;
      }
      if (c.name == "AsWritten") {
        EXPECT_TRUE(got.decoded) << setting.name;
      }
    }
  }
}

}  // namespace
}  // namespace zop::encoder
