// Canonical codes: lengths 1, 2, ... in turn, symbols ascending within a
// length; the first code is all zeros and every next one is the previous
// plus one unit of the current length (left-aligned in 32 bits, so the unit
// halves as the length grows).
//
// The node array is laid out as the reader's construction lays it out: an
// internal node, then its whole left subtree, then its right subtree.
#include "codec/canonical_code.h"

#include <array>
#include <vector>

#include "codec/stream_format.h"

namespace zop::codec {
namespace {

struct Leaf {
  uint32_t code;
  int length;
  int symbol;
};

constexpr size_t kMostNodes = 2 * kByteAlphabetSize - 1;

}  // namespace

bool build_canonical_code(const AlphabetParams& alphabet, std::span<const uint8_t> lengths,
                          CanonicalCode& code) {
  code.codes.fill(0);
  code.lengths.fill(0);
  code.max_length = 0;
  code.nodes.clear();
  code.internal_order.clear();

  // The symbols by length, ascending within a length: the order of their codes.
  std::array<int, kMaxCodeLength + 2> first_of_length{};
  for (int symbol = 0; symbol < alphabet.size; ++symbol) {
    if (lengths[symbol] > kMaxCodeLength) return false;
    if (lengths[symbol] != 0) ++first_of_length[lengths[symbol] + 1];
  }
  for (int length = 1; length <= kMaxCodeLength + 1; ++length) {
    first_of_length[length] += first_of_length[length - 1];
  }
  const int leaf_count = first_of_length[kMaxCodeLength + 1];
  std::array<Leaf, kByteAlphabetSize> leaves;
  for (int symbol = 0; symbol < alphabet.size; ++symbol) {
    if (lengths[symbol] != 0)
      leaves[first_of_length[lengths[symbol]]++] = {0, lengths[symbol], symbol};
  }
  uint64_t next = 0;
  for (int i = 0; i < leaf_count; ++i) {
    Leaf& leaf = leaves[i];
    if (next >= (uint64_t{1} << 32)) return false;  // more codes than room
    leaf.code = static_cast<uint32_t>(next);
    code.codes[leaf.symbol] = leaf.code;
    code.lengths[leaf.symbol] = static_cast<uint8_t>(leaf.length);
    code.max_length = leaf.length;
    next += uint64_t{1} << (32 - leaf.length);
  }
  if (next != (uint64_t{1} << 32) || leaf_count < 2) return false;

  // The node array in the reader's order: a node, its left subtree, then its
  // right subtree. The leaves come in code order; an internal node waits on
  // the stack for its right child until its left subtree is complete.
  code.nodes.reserve(2 * static_cast<size_t>(leaf_count) - 1);
  std::array<uint8_t, kMostNodes> depth_of{};
  std::array<uint32_t, kMaxCodeLength + 1> waiting{};
  int waiting_count = 0;
  int depth = 0;
  for (int i = 0; i < leaf_count; ++i) {
    for (; depth < leaves[i].length; ++depth) {
      const auto node = static_cast<uint32_t>(code.nodes.size());
      depth_of[node] = static_cast<uint8_t>(depth);
      code.nodes.push_back({});
      waiting[waiting_count++] = node;
    }
    code.nodes.push_back({true, static_cast<uint16_t>(leaves[i].symbol), 0});
    if (waiting_count == 0) break;
    const uint32_t parent = waiting[--waiting_count];
    code.nodes[parent].right = static_cast<uint32_t>(code.nodes.size());
    depth = depth_of[parent] + 1;
  }

  // Breadth first is depth by depth, and left to right within a depth, which
  // is the order of the node array.
  std::array<uint32_t, kMaxCodeLength + 1> first_at_depth{};
  for (size_t node = 0; node < code.nodes.size(); ++node) {
    if (!code.nodes[node].leaf) ++first_at_depth[depth_of[node]];
  }
  uint32_t internal = 0;
  for (uint32_t& start : first_at_depth) {
    const uint32_t count = start;
    start = internal;
    internal += count;
  }
  code.internal_order.resize(internal);
  for (size_t node = 0; node < code.nodes.size(); ++node) {
    if (!code.nodes[node].leaf) {
      code.internal_order[first_at_depth[depth_of[node]]++] = static_cast<uint32_t>(node);
    }
  }
  return true;
}

}  // namespace zop::codec
