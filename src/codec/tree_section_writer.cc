// Node streams: every symbol's code is walked through the tree, and each
// internal node it passes receives the branch bit, in symbol order. The
// streams are laid end to end in breadth-first node order.
#include <vector>

#include "codec/bit_string_writer.h"

namespace zop::codec {

BitStringList build_node_streams(const CanonicalCode& code, std::span<const uint8_t> symbols) {
  // Per node of the array, its place in breadth-first order.
  std::vector<uint32_t> stream_of(code.nodes.size(), 0);
  for (size_t i = 0; i < code.internal_order.size(); ++i) {
    stream_of[code.internal_order[i]] = static_cast<uint32_t>(i);
  }

  // First pass: the length of every stream.
  BitStringList list;
  list.lengths.assign(code.internal_order.size(), 0);
  std::vector<uint32_t> uses(kByteAlphabetSize, 0);
  for (uint8_t symbol : symbols) ++uses[symbol];
  for (int symbol = 0; symbol < kByteAlphabetSize; ++symbol) {
    if (uses[symbol] == 0) continue;
    uint32_t node = 0;
    for (int depth = 0; depth < code.lengths[symbol]; ++depth) {
      list.lengths[stream_of[node]] += uses[symbol];
      node = (code.codes[symbol] >> (31 - depth)) & 1 ? code.nodes[node].right : node + 1;
    }
  }

  // Second pass: every code bit into its node's stream.
  std::vector<uint64_t> next(list.lengths.size(), 0);
  uint64_t total = 0;
  for (size_t i = 0; i < list.lengths.size(); ++i) {
    next[i] = total;
    total += list.lengths[i];
  }
  list.bits.resize(total);
  for (uint8_t symbol : symbols) {
    uint32_t node = 0;
    for (int depth = 0; depth < code.lengths[symbol]; ++depth) {
      bool right = (code.codes[symbol] >> (31 - depth)) & 1;
      if (right) list.bits.set(next[stream_of[node]], true);
      ++next[stream_of[node]];
      node = right ? code.nodes[node].right : node + 1;
    }
  }
  return list;
}

void write_tree_section(BitWriter& writer, const CanonicalCode& code,
                        std::span<const uint8_t> symbols, const PairSplitSettings& settings) {
  write_bit_string_list(writer, build_node_streams(code, symbols), settings);
}

}  // namespace zop::codec
