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
  // the stack for its right child until its left subtree is complete. The
  // internal nodes are noted in that order, with their depths.
  const auto node_count = static_cast<size_t>(2 * leaf_count - 1);
  code.nodes.resize(node_count);
  CanonicalCode::Node* const nodes = code.nodes.data();
  std::array<uint32_t, kByteAlphabetSize> internal_nodes;
  std::array<uint8_t, kByteAlphabetSize> internal_depths;
  std::array<uint32_t, kMaxCodeLength + 1> at_depth{};  // internal nodes at each depth
  uint32_t internal_count = 0;
  std::array<uint32_t, kMaxCodeLength + 1> waiting;
  std::array<uint8_t, kMaxCodeLength + 1> waiting_depth;
  int waiting_count = 0;
  uint32_t node = 0;
  int depth = 0;
  for (int i = 0; i < leaf_count; ++i) {
    for (; depth < leaves[i].length; ++depth, ++node) {
      nodes[node] = {};
      internal_nodes[internal_count] = node;
      internal_depths[internal_count++] = static_cast<uint8_t>(depth);
      ++at_depth[depth];
      waiting[waiting_count] = node;
      waiting_depth[waiting_count++] = static_cast<uint8_t>(depth);
    }
    nodes[node++] = {true, static_cast<uint16_t>(leaves[i].symbol), 0};
    if (waiting_count == 0) break;
    --waiting_count;
    nodes[waiting[waiting_count]].right = node;
    depth = waiting_depth[waiting_count] + 1;
  }

  // Breadth first is depth by depth, and left to right within a depth, which
  // is the order of the node array.
  uint32_t start = 0;
  for (uint32_t& count : at_depth) {
    const uint32_t here = count;
    count = start;
    start += here;
  }
  code.internal_order.resize(internal_count);
  for (uint32_t i = 0; i < internal_count; ++i) {
    code.internal_order[at_depth[internal_depths[i]]++] = internal_nodes[i];
  }
  return true;
}

}  // namespace zop::codec
