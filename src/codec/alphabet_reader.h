// Reading an alphabet section: K symbols of an alphabet of N = 32 or 256.
// Either the flat code for all of them, or a piece list: flat pieces (their
// tree section follows at once), runs of one symbol, and table pieces that
// open a group coded with a new length table, joined by the continued pieces
// after them. After the list every group sends its length table (against the
// table before it) and one tree section for all of its pieces' symbols. The
// last group's table becomes the alphabet's table.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/alphabet_params.h"
#include "codec/bit_reader.h"
#include "codec/decoding_tree.h"
#include "codec/literal_pieces.h"
#include "codec/tree_section_reader.h"
#include "codec/work_area.h"

namespace zop::codec {

// What the analysis decode records while a section is read.
struct SectionCosts {
  uint8_t* code_lengths = nullptr;  // per symbol, at the symbols' offsets
  LiteralPieces* pieces = nullptr;  // literal alphabet only
};

class AlphabetReader {
 public:
  AlphabetReader();

  // Reads a section of `count` symbols (at most TreeSectionReader::kMaxSymbols)
  // into `out`. `lengths` is the alphabet's persistent length table. Returns
  // false when the stream is broken.
  bool read(BitReader& input, const AlphabetParams& alphabet, uint8_t* lengths, uint32_t count,
            int threshold, uint8_t* out, const SectionCosts* costs);

 private:
  struct Range {
    uint32_t start;
    uint32_t count;
  };
  bool read_flat(BitReader& input, const AlphabetParams& alphabet, uint32_t start, uint32_t count,
                 int threshold, uint8_t* out, const SectionCosts* costs);
  bool read_group(BitReader& input, const AlphabetParams& alphabet, size_t group,
                  const uint8_t* previous, uint8_t* lengths, int threshold, uint8_t* out,
                  const SectionCosts* costs);

  TreeSectionReader trees_;
  DecodingTree flat_token_tree_;
  DecodingTree flat_byte_tree_;
  DecodingTree group_tree_;
  std::vector<Range> ranges_;          // table and continued pieces, list order
  std::vector<uint32_t> group_begin_;  // first range of every group, then the end
  WorkArea<uint8_t> group_symbols_;
};

}  // namespace zop::codec
