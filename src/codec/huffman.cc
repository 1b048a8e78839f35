// Code lengths by repeated merging of the two lightest entries.
//
// Algorithm: the used symbols are listed by ascending count, equal counts by
// descending symbol index. The first two entries are merged into one of
// their summed weight, which goes in after every entry of equal or smaller
// weight; this repeats until one entry is left. A symbol's length is the
// number of merges above it, and the merged weights add up to the bits the
// group takes.
//
// A group of up to 65536 symbols with Fibonacci-like counts can need lengths
// of 22 or 23, which a length table cannot carry. Only then are the lengths
// rebuilt as the cheapest code of at most 21 bits (package-merge); a code
// that fits at once is left exactly as built.
#include "codec/huffman.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <vector>

#include "codec/stream_format.h"

namespace zop::codec {
namespace {

constexpr int kMaxSymbols = 256;
constexpr int kMaxNodes = 2 * kMaxSymbols;
// Fewer used symbols than this are sorted by insertion.
constexpr int kInsertionSortLimit = 24;

struct SymbolList {
  std::array<uint16_t, kMaxSymbols> symbols;
  int size = 0;
  std::span<const uint16_t> view() const { return {symbols.data(), static_cast<size_t>(size)}; }
};

// The construction without a limit; returns the longest length. `by_count`
// receives the used symbols from the lightest on.
//
// Merged weights arise in ascending order, so the sorted list is kept as two
// queues: the symbols not yet merged and the merged entries in order of
// creation. An entry inserted after every entry of equal or smaller weight
// means: on equal weights the symbol comes first, then the older merged
// entry.
int merge_lengths(std::span<const uint16_t> counts, std::span<uint8_t> lengths,
                  SymbolList& by_count, uint32_t& merged_weights) {
  const int n = std::min(static_cast<int>(counts.size()), kMaxSymbols);
  // Ascending count, equal counts by descending symbol index: the used
  // symbols from the highest down, each as its count above its index, then
  // sorted stably by count, in one or two digits of at most 8 bits that
  // together cover the largest count.
  using Entries = std::array<uint32_t, kMaxSymbols>;
  constexpr int kCountShift = 16;
  Entries from_high;
  int used = 0;
  uint32_t all_counts = 0;  // the counts or-ed: as wide as the largest
  for (int symbol = n - 1; symbol >= 0; --symbol) {
    if (counts[symbol] != 0) {
      from_high[used++] = uint32_t{counts[symbol]} << kCountShift | static_cast<uint32_t>(symbol);
      all_counts |= counts[symbol];
    }
  }
  by_count.size = used;
  const auto sort_by_digit = [&](const Entries& from, Entries& to, int shift, int width) {
    shift += kCountShift;
    const uint32_t mask = (1u << width) - 1;
    std::array<uint16_t, 257> start{};
    for (int i = 0; i < used; ++i) ++start[((from[i] >> shift) & mask) + 1];
    for (uint32_t d = 1; d <= mask; ++d) start[d] = static_cast<uint16_t>(start[d] + start[d - 1]);
    for (int i = 0; i < used; ++i) to[start[(from[i] >> shift) & mask]++] = from[i];
  };
  const int width = std::bit_width(all_counts);
  Entries sorted;
  if (used <= kInsertionSortLimit) {
    sorted = from_high;
    for (int i = 1; i < used; ++i) {
      const uint32_t entry = sorted[i];
      int j = i;
      for (; j > 0 && (sorted[j - 1] >> kCountShift) > (entry >> kCountShift); --j) {
        sorted[j] = sorted[j - 1];
      }
      sorted[j] = entry;
    }
  } else if (width <= 8) {
    sort_by_digit(from_high, sorted, 0, width);
  } else {
    Entries by_low_digit;
    sort_by_digit(from_high, by_low_digit, 0, width / 2);
    sort_by_digit(by_low_digit, sorted, width / 2, width - width / 2);
  }
  for (int i = 0; i < used; ++i) by_count.symbols[i] = static_cast<uint16_t>(sorted[i]);
  merged_weights = 0;
  if (used < 2) return 0;

  // Nodes 0..used-1 are the symbols in list order, merged nodes follow. Each
  // queue ends in a weight no entry reaches, so that the lighter front
  // entry is taken without asking whether a queue is empty (the counts
  // total below 2^24).
  constexpr uint32_t kBeyond = 0xFFFFFFFF;
  std::array<uint32_t, kMaxSymbols + 1> leaf;
  std::array<uint32_t, kMaxSymbols> inner;
  std::array<int, kMaxNodes> parent;
  for (int i = 0; i < used; ++i) leaf[i] = sorted[i] >> kCountShift;
  leaf[used] = kBeyond;
  inner[0] = kBeyond;
  int next_leaf = 0;
  int next_inner = 0;
  auto take = [&](uint32_t& weight) {
    if (leaf[next_leaf] <= inner[next_inner]) {
      weight = leaf[next_leaf];
      return next_leaf++;
    }
    weight = inner[next_inner];
    return used + next_inner++;
  };
  for (int k = 0; k + 1 < used; ++k) {
    uint32_t first_weight;
    uint32_t second_weight;
    const int a = take(first_weight);
    const int b = take(second_weight);
    inner[k] = first_weight + second_weight;
    inner[k + 1] = kBeyond;
    parent[a] = parent[b] = used + k;
    merged_weights += inner[k];
  }
  const int created = 2 * used - 1;

  // Merged nodes are created after their children, so depths follow from the
  // root downward in reverse creation order.
  std::array<int, kMaxNodes> depth;
  depth[created - 1] = 0;
  int longest = 0;
  for (int node = created - 2; node >= 0; --node) {
    depth[node] = depth[parent[node]] + 1;
    if (node < used) {
      longest = std::max(longest, depth[node]);
      lengths[by_count.symbols[node]] = static_cast<uint8_t>(std::min(depth[node], 255));
    }
  }
  return longest;
}

// Package-merge: the cheapest lengths of at most kMaxCodeLength bits.
// `by_count` lists the used symbols from the lightest on.
void limit_lengths(std::span<const uint16_t> counts, const SymbolList& by_count,
                   std::span<uint8_t> lengths) {
  struct Item {
    uint64_t weight;
    int symbol;  // -1 for a package
    int first;   // a package's two items, in `pool`
    int second;
  };
  std::vector<Item> pool;
  std::vector<int> leaves;
  for (int symbol : by_count.view()) {
    leaves.push_back(static_cast<int>(pool.size()));
    pool.push_back({counts[symbol], symbol, -1, -1});
  }
  std::vector<int> packages;
  std::vector<int> merged;
  for (int level = kMaxCodeLength; level >= 1; --level) {
    merged.clear();
    std::merge(leaves.begin(), leaves.end(), packages.begin(), packages.end(),
               std::back_inserter(merged),
               [&](int a, int b) { return pool[a].weight < pool[b].weight; });
    if (level == 1) break;
    packages.clear();
    for (size_t i = 0; i + 1 < merged.size(); i += 2) {
      packages.push_back(static_cast<int>(pool.size()));
      pool.push_back(
          {pool[merged[i]].weight + pool[merged[i + 1]].weight, -1, merged[i], merged[i + 1]});
    }
  }
  // A symbol's length is the number of times it occurs in the first 2n - 2
  // items of the top level.
  for (int symbol : by_count.view()) lengths[symbol] = 0;
  std::vector<int> stack(merged.begin(), merged.begin() + (2 * by_count.size - 2));
  while (!stack.empty()) {
    const Item& item = pool[stack.back()];
    stack.pop_back();
    if (item.symbol >= 0) {
      ++lengths[item.symbol];
    } else {
      stack.push_back(item.first);
      stack.push_back(item.second);
    }
  }
}

}  // namespace

uint32_t build_code_lengths(std::span<const uint16_t> counts, std::span<uint8_t> lengths) {
  std::fill(lengths.begin(), lengths.end(), uint8_t{0});
  SymbolList by_count;
  uint32_t merged_weights = 0;
  if (merge_lengths(counts, lengths, by_count, merged_weights) <= kMaxCodeLength) {
    return merged_weights;
  }
  limit_lengths(counts, by_count, lengths);
  uint32_t bits = 0;
  for (int symbol : by_count.view()) bits += uint32_t{counts[symbol]} * lengths[symbol];
  return bits;
}

}  // namespace zop::codec
