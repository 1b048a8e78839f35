// Canonical prefix codes and the decoding tree they imply, built node by
// node the way the reader builds it, so that both sides agree on the
// breadth-first order of the internal nodes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/alphabet_params.h"

namespace zop::codec {

struct CanonicalCode {
  // Per symbol: its code left-aligned in 32 bits and its length (0 = absent).
  std::array<uint32_t, kByteAlphabetSize> codes{};
  LengthTable lengths{};
  int max_length = 0;
  // Node array, root first. An internal node's left child is the next node;
  // `right` holds the index of its right child. A leaf has `leaf` set and
  // its symbol in `symbol`.
  struct Node {
    bool leaf = false;
    uint16_t symbol = 0;
    uint32_t right = 0;
  };
  std::vector<Node> nodes;
  // Indices into `nodes` of the internal nodes in breadth-first order (depth
  // by depth, left to right): the order of the node streams.
  std::vector<uint32_t> internal_order;
};

// Builds the code for `lengths` (N entries, 0..21). Returns false, leaving
// `code` unspecified, when the lengths do not form a complete prefix code
// with at least two symbols.
bool build_canonical_code(const AlphabetParams& alphabet, std::span<const uint8_t> lengths,
                          CanonicalCode& code);

}  // namespace zop::codec
