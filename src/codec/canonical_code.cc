// Canonical codes: lengths 1, 2, ... in turn, symbols ascending within a
// length; the first code is all zeros and every next one is the previous
// plus one unit of the current length (left-aligned in 32 bits, so the unit
// halves as the length grows).
//
// The node array is laid out as the reader's construction lays it out: an
// internal node, then its whole left subtree, then its right subtree.
#include "codec/canonical_code.h"

#include <vector>

#include "codec/stream_format.h"

namespace zop::codec {
namespace {

struct Leaf {
  uint32_t code;
  int length;
  int symbol;
};

// Lays out the subtree of the leaves [first, last) (in code order) that
// share their first `depth` bits.
void lay_out(const std::vector<Leaf>& leaves, size_t first, size_t last, int depth,
             std::vector<CanonicalCode::Node>& nodes) {
  if (last - first == 1 && leaves[first].length == depth) {
    nodes.push_back({true, static_cast<uint16_t>(leaves[first].symbol), 0});
    return;
  }
  size_t self = nodes.size();
  nodes.push_back({});
  size_t split = first;
  while (split < last && ((leaves[split].code >> (31 - depth)) & 1) == 0) ++split;
  lay_out(leaves, first, split, depth + 1, nodes);
  nodes[self].right = static_cast<uint32_t>(nodes.size());
  lay_out(leaves, split, last, depth + 1, nodes);
}

}  // namespace

bool build_canonical_code(const AlphabetParams& alphabet, std::span<const uint8_t> lengths,
                          CanonicalCode& code) {
  code = CanonicalCode{};
  std::vector<Leaf> leaves;
  uint64_t next = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    for (int symbol = 0; symbol < alphabet.size; ++symbol) {
      if (lengths[symbol] != length) continue;
      if (next >= (uint64_t{1} << 32)) return false;  // more codes than room
      code.codes[symbol] = static_cast<uint32_t>(next);
      code.lengths[symbol] = static_cast<uint8_t>(length);
      code.max_length = length;
      leaves.push_back({static_cast<uint32_t>(next), length, symbol});
      next += uint64_t{1} << (32 - length);
    }
  }
  for (int symbol = 0; symbol < alphabet.size; ++symbol) {
    if (lengths[symbol] > kMaxCodeLength) return false;
  }
  if (next != (uint64_t{1} << 32) || leaves.size() < 2) return false;

  code.nodes.reserve(2 * leaves.size() - 1);
  lay_out(leaves, 0, leaves.size(), 0, code.nodes);

  // Breadth-first: a node's children are queued left, then right.
  std::vector<uint32_t> queue{0};
  for (size_t i = 0; i < queue.size(); ++i) {
    const CanonicalCode::Node& node = code.nodes[queue[i]];
    if (node.leaf) continue;
    code.internal_order.push_back(queue[i]);
    queue.push_back(queue[i] + 1);
    queue.push_back(node.right);
  }
  return true;
}

}  // namespace zop::codec
