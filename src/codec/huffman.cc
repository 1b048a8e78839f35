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
#include <bit>
#include <iterator>
#include <vector>

#include "codec/stream_format.h"

namespace zop::codec {
namespace {

struct Entry {
  uint32_t weight;
  int node;
};

// Inserts `entry` into the sorted `list[begin, end)` after every entry of
// equal or smaller weight, by binary search with power-of-two steps.
void insert_merged(std::vector<Entry>& list, size_t begin, Entry entry) {
  size_t end = list.size();
  size_t position = begin;  // entries before `position` are known to weigh <= entry
  size_t step = std::bit_floor(end - begin + 1);
  for (; step > 0; step >>= 1) {
    if (position + step <= end && list[position + step - 1].weight <= entry.weight) {
      position += step;
    }
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), entry);
}

// The construction without a limit; returns the longest length.
int merge_lengths(std::span<const uint16_t> counts, std::span<uint8_t> lengths,
                  std::vector<int>& by_count, uint32_t& merged_weights) {
  const int n = static_cast<int>(counts.size());
  for (int symbol = n - 1; symbol >= 0; --symbol) {
    if (counts[symbol] != 0) by_count.push_back(symbol);
  }
  // Ascending count; the descending index order of equal counts is kept.
  std::stable_sort(by_count.begin(), by_count.end(),
                   [&](int a, int b) { return counts[a] < counts[b]; });
  merged_weights = 0;
  if (by_count.size() < 2) return 0;

  // Nodes 0..n-1 are the symbols, merged nodes follow.
  std::vector<int> parent(n + by_count.size(), -1);
  std::vector<Entry> list;
  list.reserve(by_count.size() + 1);
  for (int symbol : by_count) list.push_back({counts[symbol], symbol});

  int next_node = n;
  size_t head = 0;
  while (list.size() - head > 1) {
    Entry merged{list[head].weight + list[head + 1].weight, next_node++};
    parent[list[head].node] = merged.node;
    parent[list[head + 1].node] = merged.node;
    merged_weights += merged.weight;
    head += 2;
    insert_merged(list, head, merged);
  }

  // Merged nodes are created after their children, so depths follow from the
  // root downward in reverse creation order.
  std::vector<int> depth(parent.size(), 0);
  for (int node = next_node - 2; node >= 0; --node) {
    if (parent[node] >= 0) depth[node] = depth[parent[node]] + 1;
  }
  int longest = 0;
  for (int symbol : by_count) {
    longest = std::max(longest, depth[symbol]);
    lengths[symbol] = static_cast<uint8_t>(std::min(depth[symbol], 255));
  }
  return longest;
}

// Package-merge: the cheapest lengths of at most kMaxCodeLength bits.
// `by_count` lists the used symbols from the lightest on.
void limit_lengths(std::span<const uint16_t> counts, const std::vector<int>& by_count,
                   std::span<uint8_t> lengths) {
  struct Item {
    uint64_t weight;
    int symbol;  // -1 for a package
    int first;   // a package's two items, in `pool`
    int second;
  };
  std::vector<Item> pool;
  std::vector<int> leaves;
  for (int symbol : by_count) {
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
  for (int symbol : by_count) lengths[symbol] = 0;
  std::vector<int> stack(merged.begin(), merged.begin() + (2 * by_count.size() - 2));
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
  std::vector<int> by_count;
  uint32_t merged_weights = 0;
  if (merge_lengths(counts, lengths, by_count, merged_weights) <= kMaxCodeLength) {
    return merged_weights;
  }
  limit_lengths(counts, by_count, lengths);
  uint32_t bits = 0;
  for (int symbol : by_count) bits += uint32_t{counts[symbol]} * lengths[symbol];
  return bits;
}

}  // namespace zop::codec
