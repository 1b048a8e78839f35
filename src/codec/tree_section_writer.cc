// Node streams: every symbol's code is walked through the tree, and each
// internal node it passes receives the branch bit, in symbol order. The
// streams are laid end to end in breadth-first node order.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/bit_string_writer.h"

namespace zop::codec {

namespace {
constexpr uint32_t kNotInternal = UINT32_MAX;
}  // namespace

BitStringList build_node_streams(const CanonicalCode& code, std::span<const uint8_t> symbols) {
  // Per node of the array, its place in breadth-first order.
  std::array<uint32_t, 2 * kByteAlphabetSize - 1> stream_of;
  std::fill_n(stream_of.begin(), code.nodes.size(), kNotInternal);
  for (size_t i = 0; i < code.internal_order.size(); ++i) {
    stream_of[code.internal_order[i]] = static_cast<uint32_t>(i);
  }

  // First pass: the length of every stream.
  BitStringList list;
  const size_t streams = code.internal_order.size();
  list.lengths.assign(streams, 0);
  std::array<uint32_t, kByteAlphabetSize> uses{};
  for (uint8_t symbol : symbols) ++uses[symbol];
  for (int symbol = 0; symbol < kByteAlphabetSize; ++symbol) {
    if (uses[symbol] == 0) continue;
    uint32_t node = 0;
    for (int depth = 0; depth < code.lengths[symbol]; ++depth) {
      list.lengths[stream_of[node]] += uses[symbol];
      node = (code.codes[symbol] >> (31 - depth)) & 1 ? code.nodes[node].right : node + 1;
    }
  }
  if (streams == 0) return list;

  // Second pass, node by node in breadth-first order, so that the streams
  // are written one after another: a node reads the symbols that pass it in
  // their order (the root all of them), writes the bit each takes, and hands
  // each to the list of the child it goes on to. A child's list lies where
  // its stream will lie, shifted by the root's; symbols that reach a leaf go
  // to a scratch list.
  const uint64_t root_length = list.lengths[0];
  std::array<uint64_t, kByteAlphabetSize> start;
  uint64_t total = 0;
  for (size_t i = 0; i < streams; ++i) {
    start[i] = total;
    total += list.lengths[i];
  }
  // The scratch list lies behind the children's lists, in the same array,
  // so that any two list ends can be told apart by their difference.
  std::vector<uint8_t> passing(total - root_length + symbols.size());
  uint8_t* const ended = passing.data() + (total - root_length);
  std::array<uint8_t, kByteAlphabetSize> depth;
  depth[0] = 0;
  list.bits.reserve(total);
  for (size_t i = 0; i < streams; ++i) {
    const uint32_t count = list.lengths[i];
    // No symbol passes this node, nor any below it.
    if (count == 0) continue;
    const uint32_t node = code.internal_order[i];
    const uint8_t* from = i == 0 ? symbols.data() : passing.data() + (start[i] - root_length);
    uint8_t* to[2];
    const uint32_t children[2] = {node + 1, code.nodes[node].right};
    for (int side = 0; side < 2; ++side) {
      const uint32_t child = stream_of[children[side]];
      if (child == kNotInternal) {
        to[side] = ended;
      } else {
        to[side] = passing.data() + (start[child] - root_length);
        depth[child] = static_cast<uint8_t>(depth[i] + 1);
      }
    }
    uint8_t* left = to[0];
    uint8_t* right = to[1];
    const int shift = 31 - depth[i];
    // The bits go out 64 at a time, the last word with the rest. Which list
    // a symbol goes to is worked out without a branch: the bits follow no
    // pattern a branch could be predicted by.
    for (uint32_t k = 0; k < count;) {
      const uint32_t n = std::min<uint32_t>(64, count - k);
      uint64_t word = 0;
      for (const uint32_t end = k + n; k < end; ++k) {
        const uint8_t symbol = from[k];
        const uint32_t bit = (code.codes[symbol] >> shift) & 1;
        word = word << 1 | bit;
        uint8_t* const at = left + ((right - left) & -static_cast<ptrdiff_t>(bit));
        *at = symbol;
        left += 1 - bit;
        right += bit;
      }
      list.bits.push_word(n == 64 ? word : word << (64 - n), static_cast<int>(n));
    }
  }
  return list;
}

void write_tree_section(BitWriter& writer, const CanonicalCode& code,
                        std::span<const uint8_t> symbols, const PairSplitSettings& settings) {
  write_bit_string_list(writer, build_node_streams(code, symbols), settings);
}

}  // namespace zop::codec
