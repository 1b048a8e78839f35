#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "code_test_reader.h"
#include "codec/bit_string_writer.h"
#include "codec/canonical_code.h"
#include "codec/huffman.h"

namespace zop::codec {
namespace {

using testing::BitCursor;
using testing::VectorSink;

LengthTable table(std::initializer_list<uint8_t> lengths) {
  LengthTable t{};
  std::copy(lengths.begin(), lengths.end(), t.begin());
  return t;
}

TEST(CanonicalCodeTest, ShorterCodesComeFirstAndEqualLengthsRiseWithTheSymbol) {
  CanonicalCode code;
  ASSERT_TRUE(build_canonical_code(kTokenAlphabet, table({2, 1, 3, 3}), code));
  EXPECT_EQ(code.codes[1], 0x00000000u);  // 0
  EXPECT_EQ(code.codes[0], 0x80000000u);  // 10
  EXPECT_EQ(code.codes[2], 0xC0000000u);  // 110
  EXPECT_EQ(code.codes[3], 0xE0000000u);  // 111
  EXPECT_EQ(code.max_length, 3);
  // Node array: root, leaf 1, node 10x, leaf 0, node 11x, leaf 2, leaf 3.
  ASSERT_EQ(code.nodes.size(), 7u);
  EXPECT_EQ(code.nodes[0].right, 2u);
  EXPECT_TRUE(code.nodes[1].leaf);
  EXPECT_EQ(code.nodes[1].symbol, 1);
  EXPECT_EQ(code.nodes[2].right, 4u);
  EXPECT_EQ(code.nodes[3].symbol, 0);
  EXPECT_EQ(code.nodes[4].right, 6u);
  EXPECT_EQ(code.nodes[5].symbol, 2);
  EXPECT_EQ(code.nodes[6].symbol, 3);
  EXPECT_EQ(code.internal_order, (std::vector<uint32_t>{0, 2, 4}));
}

TEST(CanonicalCodeTest, NodeStreamsFollowBreadthFirstOrderNotTheNodeArray) {
  // Codes 00, 010, 011, 100, 101, 110, 111. In the node array the node 01x
  // (index 3) comes before the root's right child (index 6); breadth first
  // it comes after.
  CanonicalCode code;
  ASSERT_TRUE(build_canonical_code(kTokenAlphabet, table({2, 3, 3, 3, 3, 3, 3}), code));
  EXPECT_EQ(code.internal_order, (std::vector<uint32_t>{0, 1, 6, 3, 7, 10}));

  std::vector<uint8_t> symbols{0, 2, 3, 6, 1, 0};
  BitStringList list = build_node_streams(code, symbols);
  // root: 0 0 1 1 0 0 | 0x: 0 1 1 0 | 1x: 0 1 | 01x: 1 0 | 10x: 0 | 11x: 1
  EXPECT_EQ(list.lengths, (std::vector<uint32_t>{6, 4, 2, 2, 1, 1}));
  EXPECT_EQ(testing::to_string(list.bits), testing::fields("001100 0110 01 10 0 1"));
}

TEST(CanonicalCodeTest, RejectsLengthsThatAreNotOneCompleteCode) {
  CanonicalCode code;
  EXPECT_FALSE(build_canonical_code(kTokenAlphabet, table({1}), code));        // one symbol
  EXPECT_FALSE(build_canonical_code(kTokenAlphabet, table({1, 2}), code));     // incomplete
  EXPECT_FALSE(build_canonical_code(kTokenAlphabet, table({1, 1, 1}), code));  // overfull
  EXPECT_FALSE(build_canonical_code(kTokenAlphabet, table({1, 22}), code));    // too long
  EXPECT_TRUE(build_canonical_code(kByteAlphabet, flat_lengths(kByteAlphabet), code));
  EXPECT_EQ(code.internal_order.size(), 255u);
  EXPECT_EQ(code.codes[255], 0xFF000000u);
}

// Tree sections of random symbol sequences read back symbol for symbol, raw
// and pair-split.
TEST(TreeSectionWriterTest, RandomSectionsReadBack) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const AlphabetParams& alphabet = round % 2 ? kByteAlphabet : kTokenAlphabet;
    std::vector<uint8_t> symbols(1 + random() % 3000);
    int spread = 2 + static_cast<int>(random() % (alphabet.size - 1));
    for (uint8_t& s : symbols) {
      // Skewed so that some codes are long and streams have runs.
      uint32_t r = random() % spread;
      s = static_cast<uint8_t>(random() % 2 ? r : r * r % spread);
    }
    std::vector<uint16_t> counts(alphabet.size, 0);
    for (uint8_t s : symbols) ++counts[s];
    LengthTable lengths{};
    build_code_lengths(counts, std::span<uint8_t>(lengths.data(), alphabet.size));
    CanonicalCode code;
    if (!build_canonical_code(alphabet, lengths, code)) {
      lengths = flat_lengths(alphabet);  // a single symbol: send it flat
      ASSERT_TRUE(build_canonical_code(alphabet, lengths, code));
    }
    PairSplitSettings settings{static_cast<uint8_t>(2 + random() % 30),
                               static_cast<uint8_t>(round % 7 == 0 ? 255 : random() % 5)};
    VectorSink sink;
    BitWriter writer(sink);
    writer.put_bits(0, round % 8);
    write_tree_section(writer, code, symbols, settings);
    uint64_t end = writer.bit_position();
    writer.finish();

    BitCursor in(sink.bytes);
    in.bits(round % 8);
    testing::TestTree tree(lengths, alphabet.size);
    ASSERT_EQ(testing::read_tree_section(in, tree, symbols.size(), settings.threshold), symbols)
        << round;
    ASSERT_EQ(in.position(), end) << round;
  }
}

}  // namespace
}  // namespace zop::codec
