#include <gtest/gtest.h>

#include <string>
#include <utility>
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

// Streams over many symbols of a deep byte code, and of one as shallow as
// can be (two symbols: the root only), against the stream of every node
// built from each symbol's own walk down the tree; the root's stream ends
// inside a 64-bit word and at one's end.
TEST(CanonicalCodeTest, NodeStreamsHoldEachCodeBitAtItsNodeInSymbolOrder) {
  // Symbols 0..11 of lengths 1..12, 12..23 of 19, the rest of 20: complete.
  LengthTable deep{};
  for (int symbol = 0; symbol < kByteAlphabetSize; ++symbol) {
    deep[symbol] = static_cast<uint8_t>(symbol < 12 ? symbol + 1 : symbol < 24 ? 19 : 20);
  }
  for (const auto& [lengths, count] :
       {std::pair{deep, 5000}, std::pair{deep, 4096}, std::pair{table({1, 1}), 5000}}) {
    CanonicalCode code;
    ASSERT_TRUE(build_canonical_code(kByteAlphabet, lengths, code));
    std::vector<uint8_t> symbols;
    uint32_t state = 7;
    for (int k = 0; k < count; ++k) {
      state = state * 1664525u + 1013904223u;
      uint8_t symbol = static_cast<uint8_t>(state >> 24);
      while (code.lengths[symbol] == 0) ++symbol;
      symbols.push_back(symbol);
    }
    std::vector<std::string> by_node(code.nodes.size());
    for (uint8_t symbol : symbols) {
      uint32_t node = 0;
      for (int depth = 0; depth < code.lengths[symbol]; ++depth) {
        const bool right = (code.codes[symbol] >> (31 - depth)) & 1;
        by_node[node] += right ? '1' : '0';
        node = right ? code.nodes[node].right : node + 1;
      }
    }
    std::string expected;
    std::vector<uint32_t> lengths_expected;
    for (uint32_t node : code.internal_order) {
      expected += by_node[node];
      lengths_expected.push_back(static_cast<uint32_t>(by_node[node].size()));
    }
    const BitStringList list = build_node_streams(code, symbols);
    EXPECT_EQ(list.lengths, lengths_expected);
    EXPECT_EQ(testing::to_string(list.bits), expected);
  }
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
