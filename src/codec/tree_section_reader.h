// Reading a tree section: the node-stream mode bit, the node streams of all
// internal nodes in breadth-first order (raw, or each one pair-split coded),
// and the symbols they spell.
//
// A node's stream holds one bit per symbol passing through it, in symbol
// order. Rather than walking the tree once per symbol, the symbols are
// rebuilt bottom-up, one depth at a time: a node's symbol sequence is its
// children's sequences interleaved by its stream (0 takes the next symbol of
// the left child, 1 of the right). The deepest internal nodes merge two
// leaves; the root's sequence is the section's symbols.
#pragma once

#include <array>
#include <cstdint>

#include "codec/bit_area.h"
#include "codec/bit_reader.h"
#include "codec/decoding_tree.h"
#include "codec/work_area.h"

namespace zop::codec {

struct MergeSource;
// Merges a node's stream bits into its symbols (see tree_section_reader.cc).
using MergeNode = void (*)(const BitArea& stream, uint32_t at, uint32_t count,
                           const MergeSource& left, const MergeSource& right, uint8_t* out);
// The merge byte by byte, which every processor runs. The reader takes a
// quicker one where the processor has its instructions.
void merge_node_plain(const BitArea& stream, uint32_t at, uint32_t count, const MergeSource& left,
                      const MergeSource& right, uint8_t* out);

class TreeSectionReader {
 public:
  // The most symbols one section can deliver: the distance alphabet's one
  // long-length and one distance symbol for each of up to 65535 tokens.
  static constexpr uint32_t kMaxSymbols = 2 * 65536;

  // `merge`: the merge to use, else the quickest the processor runs.
  explicit TreeSectionReader(MergeNode merge = nullptr);

  // Reads the section for `count` symbols (at most kMaxSymbols) coded with
  // `tree`, writing them to `out`. Returns false when the stream is broken:
  // the input ran out, or raw node streams reach too far past the mode bit.
  bool read(BitReader& input, const DecodingTree& tree, uint32_t count, int threshold,
            uint8_t* out);

 private:
  void recount(const DecodingTree& tree, uint32_t count);
  void rebuild_symbols(const DecodingTree& tree, uint8_t* out);

  MergeNode merge_node_;
  BitArea scratch_;
  std::array<WorkArea<uint8_t>, 2> levels_;
  std::array<uint32_t, DecodingTree::kMaxInternalNodes> stream_at_{};
  std::array<uint32_t, DecodingTree::kMaxInternalNodes> count_{};
  std::array<uint32_t, DecodingTree::kMaxInternalNodes> sequence_at_{};
};

}  // namespace zop::codec
