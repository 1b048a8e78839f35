/*
 * Turns an alphabet's code lengths into a tree of child links. A counting sort puts the coded
 * symbols in canonical order, then the tree grows one depth at a time from the internal nodes of
 * the depth above, until a depth has leaves only. Symbols of length 0 or above kMaxCodeLength get
 * no leaf.
 */
#include "codec/decoding_tree.h"

namespace zop::codec {

bool DecodingTree::build(const uint8_t* lengths, int alphabet_size) {
  // Symbols sorted by length, then by index.
  std::array<uint16_t, kMaxCodeLength + 2> first{};
  std::array<uint16_t, kMaxCodeLength + 1> length_count{};
  for (int symbol = 0; symbol < alphabet_size; ++symbol) {
    if (lengths[symbol] != 0 && lengths[symbol] <= kMaxCodeLength) ++length_count[lengths[symbol]];
  }
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    first[length + 1] = static_cast<uint16_t>(first[length] + length_count[length]);
  }
  std::array<uint8_t, kByteAlphabetSize> sorted{};
  std::array<uint16_t, kMaxCodeLength + 2> fill = first;
  for (int symbol = 0; symbol < alphabet_size; ++symbol) {
    int length = lengths[symbol];
    if (length != 0 && length <= kMaxCodeLength) sorted[fill[length]++] = static_cast<uint8_t>(symbol);
  }

  level_begin[0] = 0;
  internal_count = 1;
  int parents_begin = 0;
  int parents = 1;
  for (int depth = 1; depth <= kMaxCodeLength; ++depth) {
    int slots = 2 * parents;
    // With lengths 1, 2, 2, depth 1 has 2 slots, 1 leaf and 1 internal node; depth 2 has 2 slots
    // and 2 leaves, so the tree closes with max_length 2.
    int leaves = length_count[depth] < slots ? length_count[depth] : slots;
    int internals = slots - leaves;
    if (internal_count + internals > kMaxInternalNodes) return false;
    level_begin[depth] = static_cast<uint16_t>(internal_count);
    for (int slot = 0; slot < slots; ++slot) {
      int16_t& target = child[2 * (parents_begin + slot / 2) + (slot & 1)];
      target = slot < leaves ? static_cast<int16_t>(~sorted[first[depth] + slot])
                             : static_cast<int16_t>(internal_count++);
    }
    if (internals == 0) {
      max_length = depth;
      return true;
    }
    parents_begin = level_begin[depth];
    parents = internals;
  }
  return false;
}

}  // namespace zop::codec
