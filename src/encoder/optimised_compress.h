// The whole compression of one entry held in memory, with the two
// optimisation passes: encode, decode the trial stream back into tokens
// re-judged with the codes it really used, encode again, and keep the
// shortest stream. The add command runs the same passes through its work
// files; this version serves the benchmarks and the fuzzers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encoder/engine_settings.h"
#include "encoder/progress.h"

namespace zop::encoder {

struct OptimisedEntry {
  std::vector<uint8_t> stream;  // the kept stream (final or best trial)
  uint64_t trial_lengths[2] = {0, 0};  // 0 when the passes did not run (-c)
  uint64_t final_length = 0;
  bool trial_kept = false;
  std::vector<uint8_t> window_export;  // the final pass's window, for solid mode
};

// With settings.compress_only the passes are skipped (the final pass works
// from the tokenising pass's token file). Trial lengths are printed as the
// add command prints them ("<length>;").
OptimisedEntry compress_entry_optimised(std::span<const uint8_t> data,
                                        const EngineSettings& settings,
                                        std::span<const uint8_t> dictionary = {},
                                        ProgressOutput* progress = nullptr);

}  // namespace zop::encoder
