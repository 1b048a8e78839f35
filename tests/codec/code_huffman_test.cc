#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "codec/huffman.h"

namespace zop::codec {
namespace {

struct LengthsCase {
  const char* name;
  std::vector<uint16_t> counts;
  std::vector<uint8_t> lengths;
  uint32_t bits;
};

void PrintTo(const LengthsCase& c, std::ostream* os) { *os << c.name; }

class HuffmanLengthsTest : public ::testing::TestWithParam<LengthsCase> {};

TEST_P(HuffmanLengthsTest, BuildsTheLengthsOfTheTieOrder) {
  const LengthsCase& c = GetParam();
  std::vector<uint8_t> lengths(c.counts.size(), 99);
  EXPECT_EQ(build_code_lengths(c.counts, lengths), c.bits);
  EXPECT_EQ(lengths, c.lengths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HuffmanLengthsTest,
    ::testing::Values(
        // Equal counts: the larger index is merged first and gets the longer code.
        LengthsCase{"equal_counts_larger_index_longer", {1, 1, 1}, {1, 2, 2}, 5},
        LengthsCase{"equal_counts_again", {0, 3, 3, 3, 0}, {0, 1, 2, 2, 0}, 15},
        // The merged weight 2 goes after the symbols of count 2; inserted
        // before them it would give lengths 1, 2, 3, 3.
        LengthsCase{"merged_after_equal_weights", {2, 2, 1, 1}, {2, 2, 2, 2}, 12},
        LengthsCase{"powers_of_two", {16, 8, 4, 2, 1, 1}, {1, 2, 3, 4, 5, 5}, 62},
        // A single used symbol cannot make a table: length 0.
        LengthsCase{"single_symbol", {0, 7, 0}, {0, 0, 0}, 0},
        LengthsCase{"nothing_used", {0, 0}, {0, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<uint16_t> fibonacci_counts(int symbols) {
  std::vector<uint16_t> counts{1, 1};
  while (static_cast<int>(counts.size()) < symbols) {
    counts.push_back(static_cast<uint16_t>(counts[counts.size() - 1] + counts[counts.size() - 2]));
  }
  return counts;
}

uint64_t kraft_sum(const std::vector<uint8_t>& lengths) {
  uint64_t sum = 0;
  for (uint8_t length : lengths) {
    if (length != 0) sum += uint64_t{1} << (32 - length);
  }
  return sum;
}

uint32_t coded_bits(const std::vector<uint16_t>& counts, const std::vector<uint8_t>& lengths) {
  uint32_t bits = 0;
  for (size_t i = 0; i < counts.size(); ++i) bits += uint32_t{counts[i]} * lengths[i];
  return bits;
}

TEST(HuffmanTest, FibonacciCountsThatFitKeepTheirChainOfLengths) {
  // 22 Fibonacci counts give the chain 1, 2, ..., 21, 21: exactly the limit.
  std::vector<uint16_t> counts = fibonacci_counts(22);
  std::vector<uint8_t> lengths(counts.size());
  uint32_t bits = build_code_lengths(counts, lengths);
  for (int i = 2; i < 22; ++i) EXPECT_EQ(lengths[i], 22 - i) << i;
  EXPECT_EQ(lengths[0], 21);
  EXPECT_EQ(lengths[1], 21);
  EXPECT_EQ(bits, coded_bits(counts, lengths));
}

TEST(HuffmanTest, FibonacciCountsBeyondTheLimitStayAtOrBelow21AndComplete) {
  for (int symbols : {23, 24}) {
    std::vector<uint16_t> counts = fibonacci_counts(symbols);
    // Spread over a byte alphabet with unused symbols between them.
    std::vector<uint16_t> spread(256, 0);
    for (int i = 0; i < symbols; ++i) spread[i * 10] = counts[i];
    std::vector<uint8_t> lengths(256);
    uint32_t bits = build_code_lengths(spread, lengths);
    int longest = 0;
    for (uint8_t length : lengths) longest = std::max<int>(longest, length);
    EXPECT_EQ(longest, 21) << symbols;
    EXPECT_EQ(kraft_sum(lengths), uint64_t{1} << 32) << symbols;
    EXPECT_EQ(bits, coded_bits(spread, lengths)) << symbols;
    // A heavier symbol never gets a longer code.
    for (int i = 1; i < symbols; ++i) EXPECT_LE(lengths[i * 10], lengths[(i - 1) * 10]);
  }
}

// The bits of an optimal code, whatever its tie order.
uint32_t optimal_bits(const std::vector<uint16_t>& counts) {
  std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<>> heap;
  for (uint16_t count : counts) {
    if (count != 0) heap.push(count);
  }
  uint32_t bits = 0;
  while (heap.size() > 1) {
    uint32_t a = heap.top();
    heap.pop();
    uint32_t b = heap.top();
    heap.pop();
    bits += a + b;
    heap.push(a + b);
  }
  return bits;
}

TEST(HuffmanTest, ManySymbolsWithTiesGetAnOptimalCodeInTheTieOrder) {
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    // Few, byte-sized and 16-bit counts, with many equal ones.
    const int used = round % 3 == 0 ? 10 : 30 + static_cast<int>(rng() % 227);
    // Counts apart in their low byte, in their high byte or in both.
    const uint32_t step = round % 2 == 0 ? 50 : 12800;
    std::vector<uint16_t> counts(256, 0);
    for (int i = 0; i < used; ++i) {
      counts[rng() % 256] = static_cast<uint16_t>(1 + rng() % 4 + rng() % 4 * step);
    }
    std::vector<uint8_t> lengths(256);
    uint32_t bits = build_code_lengths(counts, lengths);
    ASSERT_EQ(bits, optimal_bits(counts)) << "round " << round;
    EXPECT_EQ(bits, coded_bits(counts, lengths)) << "round " << round;
    for (int a = 0; a < 256; ++a) {
      for (int b = a + 1; b < 256; ++b) {
        if (counts[a] == 0 || counts[b] == 0) continue;
        // A heavier symbol never gets a longer code; of equal counts the
        // larger index never gets a shorter one.
        if (counts[a] >= counts[b]) {
          EXPECT_LE(lengths[a], lengths[b]) << a << " " << b;
        } else {
          EXPECT_GE(lengths[a], lengths[b]) << a << " " << b;
        }
      }
    }
  }
}

// The construction as first described, on a plain list: the used symbols by
// ascending count (equal counts by descending index); the first two entries
// merge, and the merged entry goes in after every entry of equal or smaller
// weight.
std::vector<uint8_t> plain_lengths(const std::vector<uint16_t>& counts) {
  struct Entry {
    uint32_t weight;
    std::vector<int> symbols;
  };
  std::vector<Entry> list;
  for (int symbol = static_cast<int>(counts.size()) - 1; symbol >= 0; --symbol) {
    if (counts[symbol] != 0) list.push_back({counts[symbol], {symbol}});
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const Entry& a, const Entry& b) { return a.weight < b.weight; });
  std::vector<uint8_t> lengths(counts.size(), 0);
  while (list.size() > 1) {
    Entry merged{list[0].weight + list[1].weight, list[0].symbols};
    merged.symbols.insert(merged.symbols.end(), list[1].symbols.begin(), list[1].symbols.end());
    for (int symbol : merged.symbols) ++lengths[symbol];
    list.erase(list.begin(), list.begin() + 2);
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const Entry& e) { return e.weight > merged.weight; });
    list.insert(at, merged);
  }
  return lengths;
}

TEST(HuffmanTest, LengthsAreThoseOfThePlainListConstruction) {
  std::mt19937 rng(9);
  for (int round = 0; round < 400; ++round) {
    // Counts of every width from 1 to 16 bits, few or many symbols, with
    // many equal counts among small ones.
    const int width = 1 + round % 16;
    const int used = 2 + static_cast<int>(rng() % (round % 4 == 0 ? 30 : 255));
    std::vector<uint16_t> counts(256, 0);
    for (int i = 0; i < used; ++i) {
      const uint32_t count = rng() % 3 == 0 ? 1 + rng() % 3 : rng() & ((1u << width) - 1);
      counts[rng() % 256] = static_cast<uint16_t>(std::max<uint32_t>(count, 1));
    }
    std::vector<uint8_t> lengths(256);
    build_code_lengths(counts, lengths);
    const std::vector<uint8_t> expected = plain_lengths(counts);
    if (*std::max_element(expected.begin(), expected.end()) > 21) continue;  // limited instead
    ASSERT_EQ(lengths, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace zop::codec
