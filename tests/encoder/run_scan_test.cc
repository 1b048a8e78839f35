#include "encoder/run_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace zop::encoder {
namespace {

using Runs = std::vector<std::pair<uint32_t, uint32_t>>;  // (top, length)

Runs fast_scan(const std::vector<uint8_t>& bytes, uint32_t top, uint32_t count, uint8_t b,
               uint32_t enough) {
  Runs runs;
  scan_runs_backward(bytes.data(), top, count, b, enough, [&](uint32_t run_top, uint32_t length) {
    runs.push_back({run_top, length});
  });
  return runs;
}

// The rule itself: every byte from the top down, each run measured whole.
Runs plain_scan(const std::vector<uint8_t>& bytes, uint32_t top, uint32_t count, uint8_t b,
                uint32_t enough) {
  Runs runs;
  uint32_t best = 2;
  uint32_t k = 0;
  while (k < count) {
    if (bytes[top - k] != b) {
      ++k;
      continue;
    }
    const uint32_t run_top = top - k;
    uint32_t length = 0;
    while (k < count && bytes[top - k] == b) {
      ++length;
      ++k;
    }
    if (length > best) {
      runs.push_back({run_top, length});
      if (length >= enough) break;
      best = length;
    }
  }
  return runs;
}

TEST(RunScan, ReportsEachLongerRunFromTheTopDown) {
  //                                   index: 0123456789012345678901
  const std::string text = "bbbbbbxbbbbxbbxbxbbbxa";
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  // From index 20 down: the run of 3 at 17..19, the run of 4 at 7..10, the
  // run of 6 at 0..5; the runs of 1 and 2 between are not longer.
  EXPECT_EQ(fast_scan(bytes, 20, 21, 'b', 100), (Runs{{19, 3}, {10, 4}, {5, 6}}));
  // A run of `enough` bytes ends the scan.
  EXPECT_EQ(fast_scan(bytes, 20, 21, 'b', 4), (Runs{{19, 3}, {10, 4}}));
  // The lowest byte read cuts the last run short: 2..5 is a run of 4, not
  // longer than the one before.
  EXPECT_EQ(fast_scan(bytes, 20, 19, 'b', 100), (Runs{{19, 3}, {10, 4}}));
  EXPECT_EQ(fast_scan(bytes, 20, 20, 'b', 100), (Runs{{19, 3}, {10, 4}, {5, 5}}));
  EXPECT_EQ(fast_scan(bytes, 20, 0, 'b', 100), Runs{});
}

// Generated ranges from sparse to dense in b, with runs of every length up
// to a few dozen, scanned from every top down to index 0 and to a few
// indexes above it.
TEST(RunScan, AgreesWithTheByteByByteScan) {
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (uint32_t density : {2u, 8u, 30u, 70u, 95u}) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<uint8_t> bytes;
      while (bytes.size() < 300) {
        const bool run = next() % 100 < density;
        const uint32_t length = 1 + (next() % 5 == 0 ? next() % 40 : next() % 4);
        bytes.insert(bytes.end(), length, run ? 7 : static_cast<uint8_t>(next() % 3));
      }
      const uint32_t enough = 3 + next() % 30;
      for (uint32_t top = 0; top + 1 < bytes.size(); ++top) {
        if (bytes[top + 1] == 7) continue;
        for (uint32_t count : {top + 1, top, (top + 1) / 2, next() % (top + 2)}) {
          ASSERT_EQ(fast_scan(bytes, top, count, 7, enough),
                    plain_scan(bytes, top, count, 7, enough))
              << "density " << density << " trial " << trial << " top " << top << " count "
              << count;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zop::encoder
