// Division candidates: the positions where an alphabet section's symbol
// sequence is cut into stretches before the stretches are given their kinds.
//
// Algorithm. With w = max(1, K / 64), a position p compares the histogram of
// the w symbols up to p (p - w + 1 .. p) with that of the w symbols after it
// (p + 1 .. p + w); the score is twice the sum over symbols of the absolute
// count difference (so it moves by 2 whenever a count on one side moves
// further above the other side's, or back). Where the score starts to fall
// (at p the score is below the one at p - 1, which was not below the one at
// p - 2; position 0 has no predecessor to be below), p is a candidate with
// the peak score. A run of one symbol of at least `run_threshold` symbols
// makes its first position a candidate with score max(4 x run length,
// score) + 1, its inner positions are not examined, and the position right
// after it is a candidate with the larger of the score there and the run's
// score. Several candidacies of one position (a fall, the start of a run,
// the end of the run before) merge into one with the highest score. Position
// 0 is never a candidate. At most `max_candidates` are kept: the first ones
// all, later ones replace the lowest-scoring kept one (the first of equally
// low ones) when strictly higher, except that one fewer than w / 8 positions
// after the candidate taken last competes with that one only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zop::encoder {

struct DivisionCandidate {
  uint32_t position;
  uint32_t score;
};

// The kept candidates, sorted by position (each in 1..K-1, no duplicates).
std::vector<DivisionCandidate> division_candidates(std::span<const uint8_t> symbols,
                                                   int alphabet_size, uint32_t max_candidates,
                                                   uint32_t run_threshold);

}  // namespace zop::encoder
