// The block encoder driven by hand-made token files: the symbols of every
// block it writes (read back block by block with the codec's reader) and the
// bytes they decode to.
#include "encoder/block_encoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "codec/bit_reader.h"
#include "codec/block_reader.h"
#include "codec/decoder.h"
#include "codec/memory_io.h"
#include "codec/test_io.h"
#include "codec/token_file.h"
#include "encoder/round_trip_fixture.h"

namespace zop::encoder {
namespace {

using Bytes = std::vector<uint8_t>;
using codec::MemorySource;
using codec::VectorSink;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A token file: literal counts and match lengths in turn, the last entry
// being the final count.
Bytes token_file(std::initializer_list<uint32_t> counts_and_lengths) {
  VectorSink sink;
  codec::TokenWriter writer(sink);
  bool literal = true;
  for (uint32_t value : counts_and_lengths) {
    if (literal) {
      writer.literals(value);
    } else {
      writer.match(value);
    }
    literal = !literal;
  }
  writer.finish();
  return sink.bytes;
}

class CollectingProgress final : public ProgressOutput {
 public:
  void print(std::string_view text) override { printed += text; }
  std::string printed;
};

struct Encoded {
  Bytes stream;
  Bytes window;
  std::string progress;
};

Encoded encode(const Bytes& data, const Bytes& tokens, const EngineSettings& settings = {},
               const Bytes& dictionary = {}) {
  MemorySource token_source(tokens);
  MemorySource source(data);
  VectorSink sink;
  CollectingProgress progress;
  BlockEncoder encoder(settings, progress);
  uint64_t written = encoder.encode({token_source, source, data.size(), dictionary}, sink);
  EXPECT_EQ(written, sink.bytes.size());
  return {sink.bytes, encoder.window_export(), progress.printed};
}

// One block as the reader sees it; escape values in token order.
struct ReadBlock {
  Bytes tokens;
  Bytes distance_symbols;  // long-length symbols first
  Bytes literals;
  std::vector<uint32_t> escape_values;
};

std::vector<ReadBlock> read_blocks(const Bytes& stream, size_t original_length,
                                   const codec::FormatSettings& format = {}) {
  MemorySource source(stream);
  codec::BitReader input;
  EXPECT_TRUE(input.start(source, stream.size()));
  codec::CodingState state;
  state.reset();
  codec::BlockReader reader;
  codec::BlockSymbols block;
  std::vector<ReadBlock> blocks;
  for (;;) {
    if (!reader.read(input, state, static_cast<uint32_t>(original_length), format, block)) {
      ADD_FAILURE() << "broken stream";
      return blocks;
    }
    ReadBlock read;
    read.tokens.assign(block.tokens.begin(), block.tokens.begin() + block.token_count);
    read.distance_symbols.assign(block.distance_symbols.begin(),
                                 block.distance_symbols.begin() + block.distance_count);
    read.literals.assign(block.literals.begin(), block.literals.begin() + block.literal_count);
    size_t next_distance = block.long_count;
    for (uint8_t token : read.tokens) {
      if (token == codec::kTokenEscape) {
        read.escape_values.push_back(block.planes.next_value(codec::kDistanceModel, 8));
        continue;
      }
      uint8_t symbol = read.distance_symbols[next_distance++];
      if (symbol >= codec::kFirstClassSymbol) {
        block.planes.next_value(codec::kDistanceModel, (symbol - 0x40) >> 4);
      }
    }
    blocks.push_back(read);
    if (input.in_last_byte()) return blocks;
  }
}

// A stream exactly as long as the data would be copied as stored data; the
// tests' data are chosen so that it never is.
Bytes decode(const Bytes& stream, size_t original_length, const codec::FormatSettings& format = {},
             const Bytes& dictionary = {}) {
  EXPECT_NE(stream.size(), original_length);
  return testing::decode(stream, original_length, format, dictionary);
}

TEST(BlockEncoderTest, FirstByteAliasIsEscapedToTheLowestAbsentValue) {
  Bytes data = concat({{0x0F}, bytes_of("abcdefabcdef")});
  Encoded encoded = encode(data, token_file({7, 6, 0}));
  std::vector<ReadBlock> blocks = read_blocks(encoded.stream, data.size());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].tokens, (Bytes{0, 5}));                      // escape, match of 6
  EXPECT_EQ(blocks[0].distance_symbols, (Bytes{5}));               // distance 6
  EXPECT_EQ(blocks[0].escape_values, (std::vector<uint32_t>{0}));  // no zero byte follows
  // The escape's marker, the literals; the match's marker at the end is dropped.
  EXPECT_EQ(blocks[0].literals, concat({{0x0F}, bytes_of("abcdef")}));
  EXPECT_EQ(decode(encoded.stream, data.size()), data);
  EXPECT_EQ(encoded.progress, ".");
}

TEST(BlockEncoderTest, EscapeWithoutAFollowingMatchStaysInTheLiteralTail) {
  Bytes data = concat({{0x0F}, bytes_of("abc"), {0x0F}});
  Encoded encoded = encode(data, token_file({5}));
  std::vector<ReadBlock> blocks = read_blocks(encoded.stream, data.size());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].tokens.empty());
  EXPECT_EQ(blocks[0].literals, data);
  EXPECT_EQ(decode(encoded.stream, data.size()), data);
}

TEST(BlockEncoderTest, Byte0FInsideRunsIsSentAsTheAlias) {
  Bytes data = concat({{0x0F}, bytes_of("x"), {0x0F}, bytes_of("yabcdefghijabcdefghij")});
  Encoded encoded = encode(data, token_file({14, 10, 0}));
  std::vector<ReadBlock> blocks = read_blocks(encoded.stream, data.size());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].tokens, (Bytes{0, 9}));
  EXPECT_EQ(blocks[0].escape_values, (std::vector<uint32_t>{0}));
  EXPECT_EQ(blocks[0].literals, concat({{0x0F}, bytes_of("x"), {0x00}, bytes_of("yabcdefghij")}));
  EXPECT_EQ(decode(encoded.stream, data.size()), data);
}

TEST(BlockEncoderTest, NewAliasIsTheValueNotMetBefore255OthersWere) {
  // After the escaped first byte every value but 200 follows once; 200 comes
  // after them and is escaped in turn, its alias being the lowest value
  // absent from the eight bytes left, which repeat the data's first eight.
  Bytes rest;
  for (int v = 0; v < 256; ++v) {
    if (v != 200) rest.push_back(static_cast<uint8_t>(v));
  }
  Bytes data = concat({{0x0F}, rest, {200}, {0x0F}, Bytes(rest.begin(), rest.begin() + 7)});
  Encoded encoded = encode(data, token_file({257, 8, 0}));
  std::vector<ReadBlock> blocks = read_blocks(encoded.stream, data.size());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].tokens, (Bytes{0, 0, 7}));
  EXPECT_EQ(blocks[0].escape_values, (std::vector<uint32_t>{200, 7}));
  // Distance 257 is d = 256, the initial last distance: the repeat symbol.
  EXPECT_EQ(blocks[0].distance_symbols, (Bytes{codec::kRepeatDistanceSymbol}));
  // The second escape's marker and the match's are both at the end: dropped.
  Bytes expected_literals = concat({{0x0F}, rest});
  expected_literals[1 + 0x0F] = 200;  // the byte 0x0F inside the run, as the alias
  EXPECT_EQ(blocks[0].literals, expected_literals);
  EXPECT_EQ(decode(encoded.stream, data.size()), data);
}

TEST(BlockEncoderTest, LiteralOnlyBlocksFillUpToTheMargin) {
  std::mt19937 rng(8);
  Bytes data(150000);
  for (uint8_t& b : data) b = static_cast<uint8_t>('a' + rng() % 20);  // no 0x0F, no alias
  struct Case {
    bool preset_1;
    size_t block;  // literals per full block: 65535 - margin
  };
  for (Case c : {Case{false, 65530}, Case{true, 62596}}) {
    SCOPED_TRACE(c.preset_1);
    EngineSettings settings;
    if (c.preset_1) apply_preset_1(settings);
    Encoded encoded = encode(data, token_file({150000}), settings);
    std::vector<ReadBlock> blocks = read_blocks(encoded.stream, data.size(), settings.format);
    ASSERT_EQ(blocks.size(), 3u);
    size_t at = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
      size_t expected = i < 2 ? c.block : data.size() - 2 * c.block;
      EXPECT_TRUE(blocks[i].tokens.empty());
      EXPECT_EQ(blocks[i].literals, Bytes(data.begin() + at, data.begin() + at + expected));
      at += expected;
    }
    EXPECT_EQ(encoded.progress, "...");
  }
}

TEST(BlockEncoderTest, EscapesWithoutMatchesLeaveLiteralOnlyBlocks) {
  // Random bytes with no match: escapes happen whenever the alias comes up,
  // they fill the blocks sooner, and none of them reaches the stream.
  std::mt19937 rng(4);
  Bytes data(70000);
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
  Encoded encoded = encode(data, token_file({70000}));
  std::vector<ReadBlock> blocks = read_blocks(encoded.stream, data.size());
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_LT(blocks[0].literals.size(), 65530u);
  EXPECT_TRUE(blocks[0].tokens.empty());
  EXPECT_TRUE(blocks[1].tokens.empty());
  EXPECT_EQ(concat({blocks[0].literals, blocks[1].literals}), data);
}

TEST(BlockEncoderTest, MarkersAtTheEndAreDroppedDownToTheTokenCount) {
  Bytes data = bytes_of("abcabc");
  std::vector<ReadBlock> blocks = read_blocks(encode(data, token_file({3, 3, 0})).stream, 6);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].tokens, (Bytes{2}));
  EXPECT_EQ(blocks[0].literals, bytes_of("abc"));
  // A match taking all of the data from a dictionary keeps its marker.
  Bytes dictionary = bytes_of("abcdef");
  Bytes all = bytes_of("abcdef");
  Encoded encoded = encode(all, token_file({0, 6, 0}), {}, dictionary);
  blocks = read_blocks(encoded.stream, 6);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].tokens, (Bytes{5}));
  EXPECT_EQ(blocks[0].literals, (Bytes{codec::kMarker}));
  EXPECT_EQ(decode(encoded.stream, 6, {}, dictionary), all);
}

TEST(BlockEncoderTest, MatchThatCannotBeFoundIsSentAsLiterals) {
  // "def" never occurred before, and nothing precedes the first byte.
  Bytes data = bytes_of("abcdefgh");
  for (const Bytes& tokens : {token_file({3, 3, 2}), token_file({0, 3, 5})}) {
    Encoded encoded = encode(data, tokens);
    std::vector<ReadBlock> blocks = read_blocks(encoded.stream, data.size());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(blocks[0].tokens.empty());
    EXPECT_EQ(blocks[0].literals, data);
  }
}

TEST(BlockEncoderTest, MatchKeptOutOfTheWindowEndsWithACutAndStaysOut) {
  // With word_size 16, three copies of a 20-byte block: the second copy is
  // kept out of the window, so the third again refers to the first.
  Bytes unit = bytes_of("0123456789ABCDEFGHIJ");
  Bytes data = concat({unit, unit, unit, bytes_of("xyz")});
  EngineSettings settings;
  settings.format.word_size = 16;
  Encoded encoded = encode(data, token_file({20, 20, 0, 20, 3}), settings);
  std::vector<ReadBlock> blocks = read_blocks(encoded.stream, data.size(), settings.format);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].tokens, (Bytes{19, 19}));
  EXPECT_EQ(blocks[0].distance_symbols, (Bytes{19, 19}));
  EXPECT_EQ(decode(encoded.stream, data.size(), settings.format), data);
  EXPECT_EQ(encoded.window, concat({unit, bytes_of("xyz")}));
}

TEST(BlockEncoderTest, AnyTokenFileGivesAStreamOfTheData) {
  // Token files that do not fit the data (matches that are not there, too
  // long, past the end, counts short of or beyond the data) still give
  // streams of exactly the data: what cannot be a match goes as literals.
  std::mt19937 rng(21);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    Bytes data(1 + rng() % 30000);
    int alphabet = 1 + rng() % 4;
    for (uint8_t& b : data) b = static_cast<uint8_t>(0x0E + rng() % alphabet);
    VectorSink sink;
    codec::TokenWriter writer(sink);
    for (int records = rng() % 400; records > 0; --records) {
      writer.literals(rng() % 50);
      writer.match(rng() % 8 == 0 ? rng() % 70000 : rng() % 300);
    }
    writer.finish();
    EngineSettings settings;
    settings.format.word_size = static_cast<uint16_t>(1 + rng() % 600);
    if (rng() % 3 == 0) apply_preset_0(settings);
    Encoded encoded = encode(data, sink.bytes, settings);
    if (encoded.stream.size() == data.size()) continue;  // would be stored
    ASSERT_EQ(decode(encoded.stream, data.size(), settings.format), data);
  }
}

TEST(BlockEncoderTest, AWindowKeptFromEntryToEntryEncodesEachAsANewOneDoes) {
  // Short entries, entries longer than the part cleared position by
  // position, one that wraps the ring, with and without a dictionary, in
  // one window one after another.
  std::mt19937 rng(5);
  const size_t sizes[] = {2, 700, 30000, 3, 90000, 1, 16000, 0, 500, 20000, 4, 65600, 60};
  EncoderWindow kept;
  for (size_t round = 0; round < std::size(sizes); ++round) {
    SCOPED_TRACE(round);
    Bytes data(sizes[round]);
    const int alphabet = 1 + static_cast<int>(round % 3);
    for (uint8_t& b : data) b = static_cast<uint8_t>(0x0E + rng() % alphabet);
    VectorSink tokens;
    codec::TokenWriter writer(tokens);
    for (int records = 1 + rng() % 600; records > 0; --records) {
      writer.literals(rng() % 20);
      writer.match(3 + rng() % 200);
    }
    writer.finish();
    Bytes dictionary;
    if (round % 4 == 1) dictionary.assign(data.begin(), data.begin() + data.size() / 2);
    if (round % 4 == 3) dictionary = Bytes(300, 0x0F);
    const Encoded fresh = encode(data, tokens.bytes, {}, dictionary);

    MemorySource token_source(tokens.bytes);
    MemorySource source(data);
    VectorSink sink;
    CollectingProgress progress;
    const EngineSettings settings;
    BlockEncoder encoder(settings, progress, kept);
    encoder.encode({token_source, source, data.size(), dictionary}, sink);
    EXPECT_EQ(sink.bytes, fresh.stream);
    EXPECT_EQ(encoder.window_export(), fresh.window);
  }
}

TEST(BlockEncoderTest, SectionsBuiltOnThreadsWriteTheSameStreamInTheSamePieces) {
  // Several full blocks with all four sections, at three settings.
  std::mt19937 rng(8);
  Bytes data(400000);
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 'a' + rng() % 6);
  VectorSink tokens;
  codec::TokenWriter writer(tokens);
  for (int records = 0; records < 40000; ++records) {
    writer.literals(rng() % 6);
    writer.match(rng() % 4 == 0 ? 3 + rng() % 400 : 3 + rng() % 8);
  }
  writer.finish();
  EngineSettings old_format;
  apply_preset_0(old_format);
  EngineSettings word_size;
  word_size.format.word_size = 40;
  for (const EngineSettings& settings : {EngineSettings{}, old_format, word_size}) {
    struct Run {
      codec::test_streams::RecordingSink sink;
      CollectingProgress progress;
    } runs[2];
    const std::atomic<bool> on{true};
    for (int parallel = 0; parallel < 2; ++parallel) {
      MemorySource token_source(tokens.bytes);
      MemorySource source(data);
      BlockEncoder encoder(settings, runs[parallel].progress,
                           {.parallel_sections = parallel ? &on : nullptr});
      encoder.encode({token_source, source, data.size()}, runs[parallel].sink);
    }
    EXPECT_GE(runs[0].progress.printed.size(), 4u);
    EXPECT_EQ(runs[1].progress.printed, runs[0].progress.printed);
    EXPECT_EQ(runs[1].sink.writes, runs[0].sink.writes);
    EXPECT_EQ(runs[1].sink.bytes, runs[0].sink.bytes);
  }
}

TEST(BlockEncoderTest, EmptyDataWritesNothing) {
  Encoded encoded = encode({}, token_file({0}));
  EXPECT_TRUE(encoded.stream.empty());
  EXPECT_EQ(encoded.progress, "");
}

}  // namespace
}  // namespace zop::encoder
