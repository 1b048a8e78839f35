// Reading a bit string of known length written with the pair-split coding.
//
// A string of n bits with n below the threshold H is raw. Otherwise a flag
// bit says raw (0) or split (1); a split string has a mode bit and three
// strings, each coded the same way: the pair string (ceil(n/2) bits, 0 = the
// cheap pair), the equal string (one bit per 1 among the first floor(n/2)
// pair bits, 0 = the other equal pair) and the mixed string (one bit per 1
// of the equal string, 1 = 01, 0 = 10). The cheap pair is 00 in mode 0 and
// 11 in mode 1; in the outermost string only, the mode follows two
// consecutive equal pairs of the same kind. An odd string ends with the
// pair string's last bit.
//
// The nested strings are decoded into the area right after the place of the
// rebuilt string, then merged into place.
#pragma once

#include <cstdint>

#include "codec/bit_area.h"
#include "codec/bit_reader.h"

namespace zop::codec {

struct SplitCounts {
  uint32_t ones = 0;
  uint32_t ones_before_last = 0;  // 1 bits excluding the string's last bit
};

// Where a split string's nested strings lie, for the merge that rebuilds it.
struct PairMerge {
  uint32_t position;
  uint32_t pair_at;
  uint32_t equal_at;
  uint32_t mixed_at;
  uint32_t pair_count;
  uint32_t mode;
  bool outermost;
};
// Rebuilds the pairs; the number of 1 bits rebuilt.
using MergePairs = uint32_t (*)(BitArea& area, const PairMerge& merge);
// The merge through tables, which every processor runs. The decoder takes
// a quicker one where the processor has its instructions.
uint32_t merge_pairs_by_tables(BitArea& area, const PairMerge& merge);

class PairSplitDecoder {
 public:
  // Thresholds below 2 would let a one-bit string split forever; they act as 2.
  // `merge`: the merge to use, else the quickest the processor runs.
  PairSplitDecoder(BitReader& input, BitArea& area, int threshold, MergePairs merge = nullptr)
      : input_(input),
        area_(area),
        threshold_(threshold < 2 ? 2u : static_cast<uint32_t>(threshold)),
        merge_pairs_(merge) {}

  // Decodes a string of `length` bits into the area at `position`.
  SplitCounts read(uint32_t position, uint32_t length) {
    return read_string(position, length, true);
  }

  // The furthest (unwrapped) bit position written so far.
  uint64_t high_water() const { return high_water_; }

 private:
  SplitCounts read_string(uint32_t position, uint32_t length, bool outermost);
  SplitCounts read_raw(uint32_t position, uint32_t length);
  void note_end(uint64_t end) {
    if (end > high_water_) high_water_ = end;
  }

  BitReader& input_;
  BitArea& area_;
  uint32_t threshold_;
  uint64_t high_water_ = 0;
  MergePairs merge_pairs_ = nullptr;  // chosen for the processor at the first split string
};

}  // namespace zop::codec
