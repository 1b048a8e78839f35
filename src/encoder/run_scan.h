// The backward scan of a byte range for runs of one byte, each longer than
// every run found before it.
//
// The scan reads bytes[top], bytes[top - 1], ... down to
// bytes[top - count + 1]. It reports every run of b (its highest index and
// its length, cut at the lowest byte read) that is longer than 2 and than
// every run reported before, highest runs first, and stops after a run of at
// least `enough` bytes. bytes[top + 1] must not be b, so that the first b
// read is the top of its run.
//
// Only runs longer than the best so far (best + 1 bytes or more) matter, and
// every such run whose top is at or below index i holds index i - best (its
// bottom is at most its top - best). So the scan samples one byte in
// best + 1: a sample that is not b rules out every run with its top between
// the sample and the last index looked at; a sample that is b is measured
// up and down to its whole run.
#pragma once

#include <cstdint>

namespace zop::encoder {

// found(top, length) is called for each run reported.
template <class Found>
void scan_runs_backward(const uint8_t* bytes, uint32_t top, uint32_t count, uint8_t b,
                        uint32_t enough, Found found) {
  if (count == 0) return;
  const uint32_t bottom = top - (count - 1);
  uint32_t best = 2;
  // Indexes above `high` have been ruled out; the bytes just above it are
  // not b (or lie beyond `top`).
  uint32_t high = top;
  while (high >= bottom + best) {
    const uint32_t sample = high - best;
    if (bytes[sample] != b) {
      if (sample == bottom) return;
      high = sample - 1;
      continue;
    }
    uint32_t run_top = sample;
    while (run_top < high && bytes[run_top + 1] == b) ++run_top;
    uint32_t run_bottom = sample;
    while (run_bottom > bottom && bytes[run_bottom - 1] == b) --run_bottom;
    const uint32_t length = run_top - run_bottom + 1;
    if (length > best) {
      found(run_top, length);
      if (length >= enough) return;
      best = length;
    }
    if (run_bottom == bottom) return;
    high = run_bottom - 1;
  }
}

}  // namespace zop::encoder
