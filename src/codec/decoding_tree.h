// The decoding tree of a canonical prefix code, as the node streams see it:
// internal nodes in breadth-first order (the root, then depth 1 from left to
// right, then depth 2, ...). In a canonical code the leaves of every depth
// lie to the left of its internal nodes, so each depth is built from the
// children of the internal nodes above it: first the leaves of that length
// in symbol order, then new internal nodes.
#pragma once

#include <array>
#include <cstdint>

#include "codec/stream_format.h"

namespace zop::codec {

struct DecodingTree {
  static constexpr int kMaxInternalNodes = kByteAlphabetSize - 1;

  // Builds the tree of `lengths` (alphabet_size entries, 0..21). A table
  // whose code overflows (more codes than room) keeps the codes that fit,
  // in canonical order. Returns false when the code is incomplete, that is
  // when a length of 22 would be needed.
  bool build(const uint8_t* lengths, int alphabet_size);

  // child[2 * node + branch]: the index of an internal child, or ~symbol
  // for a leaf. Branch 0 is the left child.
  std::array<int16_t, 2 * kMaxInternalNodes> child{};
  // Internal nodes of depth d are level_begin[d] .. level_begin[d + 1] - 1.
  std::array<uint16_t, kMaxCodeLength + 2> level_begin{};
  int internal_count = 0;
  int max_length = 0;
};

}  // namespace zop::codec
