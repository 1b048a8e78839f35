/*
 * Checks how code lengths become a canonical prefix code with its tree, and how a symbol list is
 * then split into one bit string per internal node. build_canonical_code has to succeed first,
 * because build_node_streams works from the code it fills in. Expected values come from small
 * codes worked out by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "code_test_reader.h"
#include "codec/bit_string_writer.h"
#include "codec/canonical_code.h"

namespace zop::codec {
namespace {

// Symbols past the given list keep length 0, which means unused.
LengthTable table(std::initializer_list<uint8_t> lengths) {
  LengthTable t{};
  std::copy(lengths.begin(), lengths.end(), t.begin());
  return t;
}

TEST(CanonicalCodeTest, ShorterCodesComeFirstAndEqualLengthsRiseWithTheSymbol) {
  CanonicalCode code;
  ASSERT_TRUE(build_canonical_code(kTokenAlphabet, table({2, 1, 3, 3}), code));
  // Codes are left-aligned in 32 bits, so 10 is stored as 0x80000000.
  EXPECT_EQ(code.codes[1], 0x00000000u);  // 0
  EXPECT_EQ(code.codes[0], 0x80000000u);  // 10
  EXPECT_EQ(code.codes[2], 0xC0000000u);  // 110
  EXPECT_EQ(code.codes[3], 0xE0000000u);  // 111
  EXPECT_EQ(code.max_length, 3);
  // Node array: root, leaf 1, node 10x, leaf 0, node 11x, leaf 2, leaf 3.
  ASSERT_EQ(code.nodes.size(), 7u);
  // The left child sits right after its parent, as leaf 1 does after the root, so the right child
  // is the one that needs an index.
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

  // Each symbol adds one bit to every internal node on its path: symbol 2, code 011, gives 0 to
  // the root, 1 to 0x and 1 to 01x.
  std::vector<uint8_t> symbols{0, 2, 3, 6, 1, 0};
  BitStringList list = build_node_streams(code, symbols);
  // root: 0 0 1 1 0 0 | 0x: 0 1 1 0 | 1x: 0 1 | 01x: 1 0 | 10x: 0 | 11x: 1
  EXPECT_EQ(list.lengths, (std::vector<uint32_t>{6, 4, 2, 2, 1, 1}));
  EXPECT_EQ(testing::to_string(list.bits), testing::fields("001100 0110 01 10 0 1"));
}

TEST(CanonicalCodeTest, RejectsLengthsThatAreNotOneCompleteCode) {
  CanonicalCode code;
  // In a complete code the terms 2^-length add up to exactly 1; the first three tables give 1/2,
  // 3/4 and 3/2.
  EXPECT_FALSE(build_canonical_code(kTokenAlphabet, table({1}), code));        // one symbol
  EXPECT_FALSE(build_canonical_code(kTokenAlphabet, table({1, 2}), code));     // incomplete
  EXPECT_FALSE(build_canonical_code(kTokenAlphabet, table({1, 1, 1}), code));  // overfull
  EXPECT_FALSE(build_canonical_code(kTokenAlphabet, table({1, 22}), code));    // too long
  EXPECT_TRUE(build_canonical_code(kByteAlphabet, flat_lengths(kByteAlphabet), code));
  EXPECT_EQ(code.internal_order.size(), 255u);
  EXPECT_EQ(code.codes[255], 0xFF000000u);
}

}  // namespace
}  // namespace zop::codec
