/*
 * Checks the decoder against streams assembled from lists of fields rather than against stored
 * samples. A test fills the tokens, symbols, extra values and literals of its blocks, stream_of
 * packs them into bytes, and decode runs the decoder from memory into a sink that records the
 * output and the size of each write. The expected bytes come from a separate route, copy_back or
 * WindowModel. An entry whose stored size equals its original length is copied instead of decoded,
 * so several tests first assert that the two differ. A Decoder passed to decode keeps its window
 * between calls, which the dictionary and solid tests depend on.
 */
#include "codec/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "stream_writer.h"
#include "codec/memory_io.h"
#include "test_io.h"

namespace zop::codec {
namespace {

using test_streams::BlockFields;
using test_streams::bytes_of;
using test_streams::FieldWriter;
using test_streams::RecordingSink;

// While a block has tokens left, a literal of this value marks the place where the next token
// takes effect. Once the tokens are used up it is the plain byte 0x0F.
constexpr uint8_t M = 0x0F;  // the marker

// When extra_bits is 0 the symbol says everything, and add_match then queues no extra value at
// all, not even a zero.
struct Coded {
  uint8_t symbol;
  uint32_t extra;
  int extra_bits;
};

// A distance value d (distance - 1) or a long value g as the encoder sends it.
Coded value_code(uint32_t v, bool old_format, bool is_distance) {
  // Below this limit the value is its own symbol. The old format sends 64 to 79 directly as 0x40
  // to 0x4F; in the new one, distance symbols in that range can be relative to an earlier
  // distance, as 0x4A and 0x4B are below.
  uint32_t direct = old_format ? 80 : 64;
  (void)is_distance;
  if (v < direct) return {static_cast<uint8_t>(v), 0, 0};
  // The offset makes x exactly 32 at the first value that is not direct (64 - 32, or 80 - 48), so
  // clz never gets 0 and the class c starts at 1.
  uint32_t x = v - (old_format ? 48 : 32);
  int top = 31 - __builtin_clz(x);
  int c = top - 4;
  // After the shift x >> c lies in 16..31, which gives 16 symbols per class, and the low c bits
  // become the extra value. For distance 100 in the new format, v = 99, x = 67, c = 2: the symbol
  // is 0x60 and the extra value 3 in two bits.
  return {static_cast<uint8_t>(0x40 + 16 * c + (x >> c) - 16), x & ((1u << c) - 1), c};
}

// A match of `length` at `distance` bytes back, appended to a block.
void add_match(BlockFields& block, uint32_t length, uint32_t distance, bool old_format = false) {
  // The length must be at least 3, because token 0 is an escape and token 1 announces a long
  // match. The marker literal is not added here; the caller places it if the literal stream still
  // has to show where the match goes.
  if (length <= 32) {
    block.tokens.push_back(static_cast<uint8_t>(length - 1));
  } else {
    block.tokens.push_back(1);
    // Lengths from 33 up are sent as length - 33, so 300 becomes 267. The extra value of the
    // length has to be queued before that of the distance, as extra_values is one list for both.
    Coded g = value_code(length - 33, old_format, false);
    block.long_symbols.push_back(g.symbol);
    if (g.extra_bits) block.extra_values.push_back(g.extra);
  }
  Coded d = value_code(distance - 1, old_format, true);
  block.distance_symbols.push_back(d.symbol);
  if (d.extra_bits) block.extra_values.push_back(d.extra);
}

// Copies one byte at a time and looks up the source again after each append, so a distance shorter
// than the length repeats the new bytes: "ab" with distance 2 and length 3 becomes "ababa". The
// distance must be between 1 and the current size.
void copy_back(std::vector<uint8_t>& out, size_t distance, size_t length) {
  for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
}

// Blocks follow one another in a single bit stream with no count in front. The original length
// goes to every block, since it bounds the numbers in the header.
std::vector<uint8_t> stream_of(const std::vector<BlockFields>& blocks, uint32_t original_length,
                               const FormatSettings& format = {}) {
  FieldWriter out;
  for (const BlockFields& block : blocks) {
    test_streams::write_block(out, block, original_length, format);
  }
  return out.bytes();
}

// Literal bytes that avoid the marker value.
std::vector<uint8_t> varied_bytes(size_t count) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < count; ++i) {
    // The i / 251 term shifts the pattern as it goes on, so it does not simply repeat every 256
    // bytes. At i = 185 the sum is 1295, whose low byte is 0x0F, and 0x10 is stored in its place.
    uint8_t b = static_cast<uint8_t>(i * 7 + i / 251);
    out.push_back(b == M ? 0x10 : b);
  }
  return out;
}

// writes holds the size of each write in order, for the tests that check how the output is cut up
// and not just its content.
struct Decoded {
  DecodeResult result;
  std::vector<uint8_t> bytes;
  std::vector<size_t> writes;
};

// The stored length is taken from the vector itself, so padding or trimming a stream can also
// change whether it is decoded or copied.
Decoded decode(Decoder& decoder, const std::vector<uint8_t>& stored, uint32_t original_length,
               const FormatSettings& format = {}) {
  MemorySource source(stored);
  RecordingSink sink;
  EntryLengths lengths{static_cast<uint32_t>(stored.size()), original_length};
  DecodeResult result = decoder.decode_entry(source, lengths, format, sink);
  return {result, sink.bytes, sink.writes};
}

// Starts with a fresh Decoder, so no window, dictionary or setting is carried over from an earlier
// call.
Decoded decode(const std::vector<uint8_t>& stored, uint32_t original_length,
               const FormatSettings& format = {}) {
  Decoder decoder;
  return decode(decoder, stored, original_length, format);
}

TEST(Decoder, OneByteEntryTakesNoBitsForBAndOneForQ) {
  // Q = NUM(2) "0" (no tokens), flat literal section "0", raw node streams
  // "0", then 'A' along its eight tree levels.
  std::vector<uint8_t> stored = stream_of({{.literals = {'A'}}}, 1);
  // Eleven bits are used: three zeros, then 'A' as 01000001, and five zero bits fill the second
  // byte.
  EXPECT_EQ(stored, (std::vector<uint8_t>{0x08, 0x20}));
  Decoded d = decode(stored, 1);
  EXPECT_EQ(d.result, DecodeResult::kOk);
  EXPECT_EQ(d.bytes, bytes_of("A"));
}

// Blocks and expected bytes are functions, so they are built when the test runs and not when the
// cases are listed.
struct StreamCase {
  std::string name;
  std::function<std::vector<BlockFields>()> blocks;
  std::function<std::vector<uint8_t>()> expected;
  FormatSettings format{};
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// a raw dump of the object.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamCases : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamCases, DecodeToTheBytesTheFieldsDescribe) {
  const StreamCase& c = GetParam();
  std::vector<uint8_t> expected = c.expected();
  std::vector<uint8_t> stored =
      stream_of(c.blocks(), static_cast<uint32_t>(expected.size()), c.format);
  ASSERT_NE(stored.size(), expected.size()) << "would take the copy path";
  Decoded d = decode(stored, static_cast<uint32_t>(expected.size()), c.format);
  EXPECT_EQ(d.result, DecodeResult::kOk);
  // The sizes must match before std::mismatch runs, because it walks the expected bytes over the
  // full length of the decoded ones. Comparing the position with the size then reports the index
  // of the first wrong byte, not two whole vectors.
  ASSERT_EQ(d.bytes.size(), expected.size());
  auto differ = std::mismatch(d.bytes.begin(), d.bytes.end(), expected.begin());
  EXPECT_EQ(differ.first - d.bytes.begin(), static_cast<ptrdiff_t>(expected.size()))
      << "first difference";
}

std::vector<StreamCase> stream_cases() {
  std::vector<StreamCase> cases;
  cases.push_back({"MarkerWithoutTokensIsTheByte0x0F",
                   [] {
                     return std::vector<BlockFields>{{.literals = {'a', M, 'b'}}};
                   },
                   [] {
                     // The text is split because a hex escape takes as many hex digits as follow,
                     // and 'b' is one of them.
                     return bytes_of(
                         "a\x0F"
                         "b");
                   }});
  cases.push_back({"EscapeOutputsTheAliasAndMovesIt",
                   [] {
                     // Escape 1: X (0x0F) out, X = 'Y'. The run "Yb" then means
                     // 0x0F b. Escape 2: 'Y' out, X = 'Z'. The tail is not
                     // translated.
                     BlockFields b{.literals = {'a', M, 'Y', 'b', M, 'Y', M},
                                   .tokens = {0, 0},
                                   .extra_values = {'Y', 'Z'}};
                     return std::vector<BlockFields>{b};
                   },
                   [] {
                     return bytes_of(
                         "a\x0F\x0F"
                         "bYY\x0F");
                   }});
  cases.push_back(
      {"AliasStaysAcrossBlocks",
       [] {
         BlockFields first{.literals = {'a', M, 'q', M, 'x'},
                           .tokens = {0, 2},
                           .distance_symbols = {0},
                           .extra_values = {'q'}};
         // The alias is still 'q' from the first block, so the 'q' before the marker decodes to
         // 0x0F. The one after the last token is in the tail and stays 'q'.
         BlockFields second{.literals = {'q', 'r', M, 'q'}, .tokens = {2}, .distance_symbols = {1}};
         return std::vector<BlockFields>{first, second};
       },
       [] {
         std::vector<uint8_t> out = bytes_of("a\x0F\x0F");
         copy_back(out, 1, 3);
         out.push_back('x');
         out.push_back(M);
         out.push_back('r');
         copy_back(out, 2, 3);
         out.push_back('q');
         return out;
       }});
  cases.push_back(
      {"TokensPastTheLiteralStreamTakeNoMarker",
       [] {
         // The literals run out before the first token, so both matches simply follow "ab" one
         // after the other.
         BlockFields b{.literals = {'a', 'b'}, .tokens = {2, 2}, .distance_symbols = {1, 1}};
         return std::vector<BlockFields>{b};
       },
       [] {
         std::vector<uint8_t> out = bytes_of("ab");
         copy_back(out, 2, 3);
         copy_back(out, 2, 3);
         return out;
       }});
  cases.push_back({"MarkersOfLaterTokensAreSkipped",
                   [] {
                     // The first marker places the first match and the second one the next, with
                     // no literals between them. Neither may show up in the output, which goes
                     // straight on to 'c'.
                     BlockFields b{.literals = {'a', 'b', M, M, 'c'},
                                   .tokens = {2, 2},
                                   .distance_symbols = {1, 1}};
                     return std::vector<BlockFields>{b};
                   },
                   [] {
                     std::vector<uint8_t> out = bytes_of("ab");
                     copy_back(out, 2, 3);
                     copy_back(out, 2, 3);
                     out.push_back('c');
                     return out;
                   }});
  cases.push_back({"DistanceSymbolsDirectRelativeAndClassCoded",
                   [] {
                     BlockFields b{.literals = varied_bytes(300)};
                     b.literals.insert(b.literals.end(), {M, M, M, M});
                     b.tokens = {2, 2, 2, 2};
                     // 0x4B repeats 256 at the first match, 0x4A is one less,
                     // 0x50 with extra bit 1 is d = 65, 0x00 is d = 0.
                     b.distance_symbols = {0x4B, 0x4A, 0x50, 0x00};
                     b.extra_values = {1};
                     return std::vector<BlockFields>{b};
                   },
                   [] {
                     std::vector<uint8_t> out = varied_bytes(300);
                     // Distances are one more than the coded d, so d = 256, 255, 65 and 0 give
                     // 257, 256, 66 and 1.
                     copy_back(out, 257, 3);
                     copy_back(out, 256, 3);
                     copy_back(out, 66, 3);
                     copy_back(out, 1, 3);
                     return out;
                   }});
  cases.push_back({"LongMatchesDirectAndClassCoded",
                   [] {
                     BlockFields b{.literals = bytes_of("xyz")};
                     b.tokens = {1, 1, 1};
                     // g = 5, g = 65 sent directly as 0x41 and class-coded.
                     b.long_symbols = {0x05, 0x41, 0x50};
                     b.distance_symbols = {2, 2, 2};
                     b.extra_values = {1};
                     return std::vector<BlockFields>{b};
                   },
                   [] {
                     std::vector<uint8_t> out = bytes_of("xyz");
                     // Long lengths are 33 + g, so g = 5 gives 38 and g = 65 gives 98. Both
                     // codings of 65 must yield the same length.
                     copy_back(out, 3, 38);
                     copy_back(out, 3, 98);
                     copy_back(out, 3, 98);
                     return out;
                   }});
  cases.push_back({"ClassPlanesOfBothModelsInOrder",
                   [] {
                     BlockFields b{.literals = varied_bytes(3000)};
                     b.literals.push_back(M);
                     add_match(b, 300, 2000);  // long class 3, distance class 6
                     add_match(b, 40, 100);    // long value direct, distance class 2
                     add_match(b, 4, 2999);    // distance class 7
                     // The escape outputs the current alias, still 0x0F here, and makes 'E' the
                     // new one. Its new alias travels among the extra values, between those of the
                     // matches around it, so the queue has to stay in token order.
                     b.tokens.push_back(0);    // an escape (distance class 8)
                     b.extra_values.push_back('E');
                     add_match(b, 5, 1500);
                     b.literals.insert(b.literals.end(), {M, M, M, M, 'E'});
                     return std::vector<BlockFields>{b};
                   },
                   [] {
                     std::vector<uint8_t> out = varied_bytes(3000);
                     copy_back(out, 2000, 300);
                     copy_back(out, 100, 40);
                     copy_back(out, 2999, 4);
                     out.push_back(M);
                     copy_back(out, 1500, 5);
                     out.push_back('E');  // the tail is not translated
                     return out;
                   }});
  cases.push_back({"OldFormatDirectTo79AndSharedPlanes",
                   [] {
                     BlockFields b{.literals = varied_bytes(3000)};
                     // One marker is enough: it is the last literal, and the three matches after
                     // the first find the literal stream used up.
                     b.literals.push_back(M);
                     add_match(b, 3, 65, true);      // d = 64: the single symbol 0x40
                     add_match(b, 3, 200, true);     // class 3
                     add_match(b, 300, 1800, true);  // long class 3, distance class 6
                     add_match(b, 3, 120, true);     // class 2 again
                     return std::vector<BlockFields>{b};
                   },
                   [] {
                     std::vector<uint8_t> out = varied_bytes(3000);
                     copy_back(out, 65, 3);
                     copy_back(out, 200, 3);
                     copy_back(out, 1800, 300);
                     copy_back(out, 120, 3);
                     return out;
                   },
                   FormatSettings{.engine_hz = 6, .old_format = true}});
  return cases;
}

// GoogleTest requires these names to be unique and made of letters and digits, hence case names
// without spaces.
INSTANTIATE_TEST_SUITE_P(Decoder, StreamCases, testing::ValuesIn(stream_cases()),
                         [](const auto& info) { return info.param.name; });

// Distance 65 is where the two formats part: v = 64 is below the old limit of 80 but not below the
// new one of 64.
TEST(Decoder, OldFormatSendsDistance65AsTheSymbol0x40) {
  Coded old_code = value_code(64, true, true);
  Coded new_code = value_code(64, false, true);
  EXPECT_EQ(old_code.symbol, 0x40);
  EXPECT_EQ(old_code.extra_bits, 0);
  EXPECT_EQ(new_code.symbol, 0x50);  // class 1 with extra bit 0
  EXPECT_EQ(new_code.extra_bits, 1);
}

TEST(Decoder, SharedPlanesOfClassesTwoAndFiveAreFiveLong) {
  // Distance classes 2 and 5 in the old format: five shared planes, the
  // first two with both values. Written by hand, raw.
  BlockFields b{.literals = varied_bytes(3000)};
  b.literals.push_back(M);
  add_match(b, 3, 150, true);   // x = 101: class 2, extra 01
  add_match(b, 3, 1000, true);  // x = 951: class 5, extra 10111
  // For x = 101 the class is 2 and 101 >> 2 = 25, giving 0x40 + 32 + 9 = 0x69. For x = 951 the
  // class is 5 and 951 >> 5 = 29, giving 0x40 + 80 + 13 = 0x9D.
  ASSERT_EQ(b.distance_symbols, (std::vector<uint8_t>{0x69, 0x9D}));
  FieldWriter w;
  test_streams::write_planes(w, b, true, nullptr);
  // Mode bit 0; plane 0: 0 1; plane 1: 1 0; planes 2..4: 1, 1, 1.
  EXPECT_EQ(w.bytes(), (std::vector<uint8_t>{0x37}));
  std::vector<uint8_t> expected = varied_bytes(3000);
  copy_back(expected, 150, 3);
  copy_back(expected, 1000, 3);
  FormatSettings old{.engine_hz = 6, .old_format = true};
  Decoded d = decode(stream_of({b}, static_cast<uint32_t>(expected.size()), old),
                     static_cast<uint32_t>(expected.size()), old);
  EXPECT_EQ(d.bytes, expected);
}

TEST(Decoder, PlanesAndNodeStreamsThroughThePairSplitCoding) {
  BlockFields b{.literals = varied_bytes(2000)};
  b.literals.push_back(M);
  for (int i = 0; i < 40; ++i) add_match(b, 3 + i % 5, 100 + 37 * i);
  // Together with the marker already there this makes 40, one for each match, all at the end of
  // the literals.
  b.literals.insert(b.literals.end(), 39, M);
  std::vector<uint8_t> expected = varied_bytes(2000);
  for (int i = 0; i < 40; ++i) copy_back(expected, 100 + 37 * i, 3 + i % 5);
  const uint32_t n = static_cast<uint32_t>(expected.size());

  for (bool nested : {false, true}) {
    test_streams::SplitChoice split{.threshold = 6, .mode = 1, .split_nested = nested};
    FieldWriter w;
    // The fields are written by hand here because stream_of takes no split choice. The order is
    // fixed: literal count, token count plus one, tokens, distance symbols, planes, literals.
    // There is no section for long lengths, as the matches are 3 to 7 bytes long.
    w.num(static_cast<uint32_t>(b.literals.size()), n);
    w.num(41, static_cast<uint32_t>(b.literals.size()) + 1);
    test_streams::flat_section(w, 32, b.tokens, &split);
    test_streams::flat_section(w, 256, b.distance_symbols, &split);
    test_streams::write_planes(w, b, false, &split);
    test_streams::flat_section(w, 256, b.literals, &split);
    Decoded d = decode(w.bytes(), n, FormatSettings{.engine_hz = 6});
    EXPECT_EQ(d.result, DecodeResult::kOk);
    EXPECT_EQ(d.bytes, expected) << "nested strings split: " << nested;
  }
}

TEST(Decoder, WordSizeRuleAtItsBoundary) {
  // A 65532-byte dictionary gives history at the first output byte. With
  // word_size 10 a match of 10 bytes from 32768 + 5 back stays out of the
  // window: the next match (distance 1) still sees the dictionary's last
  // byte. One byte shorter, or one byte farther, enters the window.
  std::vector<uint8_t> dictionary = varied_bytes(65532);
  struct Boundary {
    uint32_t length, distance;
    bool kept_out;
  };
  // The limit on the distance is 32768 + length / 2, so 32773 for 10 bytes. The second case misses
  // the minimum length of 10 and the third misses the distance by one.
  for (Boundary c :
       {Boundary{10, 32773, true}, Boundary{9, 32773, false}, Boundary{10, 32774, false}}) {
    BlockFields b{.literals = {M, M}};
    add_match(b, c.length, c.distance);
    add_match(b, 3, 1);
    // History as the window holds it: the dictionary ends at the last byte.
    std::vector<uint8_t> history = dictionary;
    std::vector<uint8_t> expected;
    for (uint32_t i = 0; i < c.length; ++i) {
      // When history grows with each byte, counting back from its end moves the source along by
      // itself. A match kept out leaves history as it was, so i has to move the source instead.
      expected.push_back(history[history.size() - c.distance + (c.kept_out ? i : 0)]);
      if (!c.kept_out) history.push_back(history[history.size() - c.distance]);
    }
    for (int i = 0; i < 3; ++i) {
      // This is where the cases differ: after a match kept out, the last byte is still the
      // dictionary's 0xE2. After the 10-byte match from 32774 back, it is the last byte of that
      // match.
      expected.push_back(history.back());
      history.push_back(history.back());
    }
    FormatSettings format{.word_size = 10};
    Decoder decoder;
    decoder.set_dictionary(dictionary.data(), dictionary.size());
    uint32_t n = static_cast<uint32_t>(expected.size());
    Decoded d = decode(decoder, stream_of({b}, n, format), n, format);
    EXPECT_EQ(d.bytes, expected) << c.length << " bytes from " << c.distance;
  }
}

TEST(Decoder, DictionaryPreloadReaches65532Back) {
  std::vector<uint8_t> dictionary = varied_bytes(70000);  // only 65532 are used
  BlockFields b{.literals = {M}};
  add_match(b, 3, 65532);
  Decoder decoder;
  decoder.set_dictionary(dictionary.data(), dictionary.size());
  Decoded d = decode(decoder, stream_of({b}, 3), 3);
  // The match reaches the start of the dictionary, which shows that of 70000 bytes the first 65532
  // are loaded, not the last.
  EXPECT_EQ(d.bytes, (std::vector<uint8_t>{dictionary[0], dictionary[1], dictionary[2]}));
}

TEST(Decoder, WindowCarriesOverToTheNextEntryAndSolidDropsThePreload) {
  std::vector<uint8_t> dictionary = bytes_of("DICT");
  BlockFields first{.literals = bytes_of("hello")};
  BlockFields second{.literals = {M}};
  add_match(second, 8, 5);  // from window position 0 on
  for (bool solid : {true, false}) {
    Decoder decoder;
    decoder.set_dictionary(dictionary.data(), dictionary.size());
    decoder.set_solid(solid);
    EXPECT_EQ(decode(decoder, stream_of({first}, 5), 5).bytes, bytes_of("hello"));
    std::vector<uint8_t> stream = stream_of({second}, 8);
    // A stream of exactly 8 bytes would be copied out instead of decoded.
    ASSERT_NE(stream.size(), 8u);
    Decoded d = decode(decoder, stream, 8);
    // Without solid the preload comes back: position 0 again, "DICT" ending
    // at the last byte, the byte before it never written.
    EXPECT_EQ(d.bytes, solid ? bytes_of("hellohel")
                             : (std::vector<uint8_t>{0, 'D', 'I', 'C', 'T', 0, 'D', 'I'}))
        << "solid " << solid;
  }
}

// A full half is written as soon as it is complete, and the rest follows at the end: 32769 bytes
// give writes of 32768 and 1, while exactly 32768 give no empty second write.
TEST(Decoder, OutputLeavesInHalvesOf32KiB) {
  for (uint32_t total : {32768u, 32769u}) {
    BlockFields b{.literals = {'a'}};
    add_match(b, total - 1, 1);
    Decoded d = decode(stream_of({b}, total), total);
    EXPECT_EQ(d.bytes, std::vector<uint8_t>(total, 'a'));
    std::vector<size_t> writes = {32768};
    if (total > 32768) writes.push_back(total - 32768);
    EXPECT_EQ(d.writes, writes);
  }
}

// The window as the expected bytes need it: matches copy byte by byte from
// the ring, and one kept out of the window leaves it as it was.
struct WindowModel {
  // The ring starts as zeros, so a match that reaches positions not yet written expects zero bytes
  // from the decoder.
  std::vector<uint8_t> ring = std::vector<uint8_t>(65536);
  uint32_t position = 0;
  std::vector<uint8_t> out;

  // The run must not contain 0x0F, which would be read as a marker when tokens follow.
  void put(BlockFields& block, const std::vector<uint8_t>& run) {
    for (uint8_t b : run) {
      block.literals.push_back(b);
      ring[position] = b;
      position = (position + 1) & 0xFFFF;
      out.push_back(b);
    }
  }
  void match(BlockFields& block, uint32_t length, uint32_t distance, uint32_t word_size) {
    add_match(block, length, distance);
    block.literals.push_back(M);
    // This repeats the decoder's rule: a match at least word_size long and not too far back goes
    // to the output without entering the ring. The position then stays put, so later distances do
    // not count those bytes.
    const bool kept_out = length >= word_size && distance <= 32768 + length / 2;
    const uint32_t from = (position - distance) & 0xFFFF;
    for (uint32_t i = 0; i < length; ++i) {
      // A match kept out cannot read its own output from the ring, so the offset wraps at the
      // distance: 300 bytes from 5 back repeat the same five bytes 60 times.
      uint8_t b = ring[(from + (kept_out ? i % distance : i)) & 0xFFFF];
      if (!kept_out) {
        ring[position] = b;
        position = (position + 1) & 0xFFFF;
      }
      out.push_back(b);
    }
  }
};

TEST(Decoder, PiecesAcrossTheWindowsEndAndAroundMatchesKeptOutOfIt) {
  // A solid second entry starts at window position 40000 and runs past the
  // window's end: matches from just behind, from ahead in the ring (before
  // and after the end), with short periods, kept out of the window
  // (word_size 200), and from the oldest bytes right after a copy, each
  // after a literal run.
  const FormatSettings format{.word_size = 200};
  Decoder decoder;
  decoder.set_solid(true);
  WindowModel model;
  BlockFields first;
  model.put(first, varied_bytes(40000));
  Decoded one = decode(decoder, stream_of({first}, 40000, format), 40000, format);
  ASSERT_EQ(one.bytes, model.out);
  // The ring and position carry on into the second entry as in the solid decoder, but the expected
  // output starts afresh.
  model.out.clear();

  BlockFields b;
  std::vector<uint8_t> runs = varied_bytes(7000);
  std::reverse(runs.begin(), runs.end());
  size_t next_run = 0;
  auto match = [&](uint32_t length, uint32_t distance) {
    // As each call also skips one byte, next_run goes 0, 1, 3, 7, 10, 11 and so on, which gives
    // runs of 0, 1, 3 and 2 literals over and over.
    size_t run = next_run % 5;  // 0..4 literals before each match
    model.put(b, {runs.begin() + next_run, runs.begin() + next_run + run});
    next_run += run + 1;
    model.match(b, length, distance, format.word_size);
  };
  match(32, 39000);
  match(300, 5);  // kept out
  // 60000 back in a ring of 65536 is the same place as 5536 ahead. At 150 bytes these stay below
  // word_size and enter the window, and the 440 of them carry the position past its end.
  for (int i = 0; i < 440; ++i) match(150, 60000);
  match(250, 100);  // kept out, in a piece that wrapped
  match(20, 3);
  match(25, 10);
  match(40, 17);
  match(3, 65530);  // the oldest bytes, just past the copy before
  match(50, 16);
  match(4, 65528);
  const uint32_t n = static_cast<uint32_t>(model.out.size());
  Decoded two = decode(decoder, stream_of({b}, n, format), n, format);
  EXPECT_EQ(two.result, DecodeResult::kOk);
  ASSERT_EQ(two.bytes.size(), model.out.size());
  auto differ = std::mismatch(two.bytes.begin(), two.bytes.end(), model.out.begin());
  EXPECT_EQ(differ.first - two.bytes.begin(), static_cast<ptrdiff_t>(n)) << "first difference";
  // The cuts follow the bytes put out, not the window position, so matches kept out count too.
  // Here n is 67397, which leaves 1861 for the last write.
  EXPECT_EQ(two.writes, (std::vector<size_t>{32768, 32768, n - 65536}));
}

TEST(Decoder, SeveralBlocksUntilTheLastBitIsInTheLastByte) {
  BlockFields first{.literals = varied_bytes(100)};
  BlockFields second{.literals = {M}};
  // The distance of 100 reaches back over the block boundary to the first byte of the first block.
  add_match(second, 50, 100);
  std::vector<uint8_t> expected = varied_bytes(100);
  copy_back(expected, 100, 50);
  Decoded d = decode(stream_of({first, second}, 150), 150);
  EXPECT_EQ(d.result, DecodeResult::kOk);
  EXPECT_EQ(d.bytes, expected);
}

// Copying takes the odd part first and then whole pieces of 65536: 65537 bytes leave as 1 and
// 65536, and an exact multiple has no remainder write.
TEST(Decoder, StoredEntriesAreCopiedRemainderFirst) {
  for (uint32_t size : {65536u, 65537u, 5u}) {
    std::vector<uint8_t> stored = varied_bytes(size);
    Decoded d = decode(stored, size);
    EXPECT_EQ(d.bytes, stored);
    std::vector<size_t> writes;
    if (size % 65536) writes.push_back(size % 65536);
    if (size >= 65536) writes.push_back(65536);
    EXPECT_EQ(d.writes, writes);
  }
}

TEST(Decoder, EqualLengthsMeanCopyEvenForAValidStreamAndStoreOnlyAlwaysCopies) {
  BlockFields b{.literals = bytes_of("ab")};
  add_match(b, 14, 2);
  std::vector<uint8_t> stream = stream_of({b}, 16);
  ASSERT_LT(stream.size(), 16u);
  std::vector<uint8_t> padded = stream;
  // Padding to 16 bytes makes the stored size equal to the original length, so the very stream
  // that could be decoded must come out unchanged.
  padded.resize(16);
  EXPECT_EQ(decode(padded, 16).bytes, padded);
  Decoder decoder;
  decoder.set_store_only(true);
  EXPECT_EQ(decode(decoder, stream, 16).bytes, stream);
}

TEST(Decoder, EmptyEntriesAndUnreadableStreamsWriteNothing) {
  EXPECT_EQ(decode({}, 0).writes.size(), 0u);
  Decoder decoder;
  MemorySource empty(std::span<const uint8_t>{});
  RecordingSink sink;
  // The lengths differ and promise 5 stored bytes, but the source has none at all. That counts as
  // kOk with no output, unlike a stream that breaks off partway, which is kBroken.
  EXPECT_EQ(decoder.decode_entry(empty, {5, 9}, {}, sink), DecodeResult::kOk);
  EXPECT_TRUE(sink.writes.empty());
}

struct BrokenCase {
  std::string name;
  std::function<std::vector<uint8_t>()> stored;
  uint32_t original_length;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenStreams : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenStreams, AreReportedBroken) {
  const BrokenCase& c = GetParam();
  std::vector<uint8_t> stored = c.stored();
  ASSERT_NE(stored.size(), c.original_length) << "would take the copy path";
  EXPECT_EQ(decode(stored, c.original_length).result, DecodeResult::kBroken);
}

std::vector<BrokenCase> broken_cases() {
  std::vector<BrokenCase> cases;
  cases.push_back({"InputEndsWhileBitsAreNeeded",
                   [] {
                     std::vector<uint8_t> s = stream_of({{.literals = varied_bytes(20)}}, 20);
                     s.pop_back();
                     return s;
                   },
                   20});
  cases.push_back({"ContinuedPieceBeforeAnyTablePiece",
                   [] {
                     FieldWriter w;
                     w.num(4, 4);   // B
                     w.num(1, 5);   // Q: no tokens
                     w.bit(1);      // piece list
                     w.bits(1, 2);  // type 1
                     w.num(4, 4);
                     // Zero bits follow so that the stream does not end right after the piece
                     // header.
                     w.bits(0, 24);
                     return w.bytes();
                   },
                   4});
  cases.push_back({"LengthTableNeverCompletes",
                   [] {
                     FieldWriter w;
                     w.num(4, 4);
                     w.num(1, 5);
                     w.bit(1);
                     w.bits(3, 2);  // table piece for all four symbols
                     w.num(4, 4);
                     w.bit(0);                    // P = 0
                     w.bits(4, 3);                // form B
                     // 256 codes of 9 bits fill 256 / 512, half of the code space, so the table
                     // stays incomplete.
                     w.bits(1u << (21 - 9), 22);  // the single delta 9: 256 codes of 9 bits
                     w.bits(0, 16);
                     return w.bytes();
                   },
                   4});
  cases.push_back({"MoreBytesThanTheOriginalLength",
                   [] {
                     BlockFields b{.literals = {'a'}};
                     // One literal and 30 copied bytes make 31, while the entry is declared as 20.
                     add_match(b, 30, 1);
                     return stream_of({b}, 20);
                   },
                   20});
  cases.push_back(
      {"OriginalLengthZeroWithAStream", [] { return stream_of({{.literals = {'a'}}}, 0); }, 0});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Decoder, BrokenStreams, testing::ValuesIn(broken_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zop::codec
