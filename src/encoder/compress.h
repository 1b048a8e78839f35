// One entry held in memory, compressed by the passes exactly as the add
// command compresses a file (with settings.compress_only, the tokenising
// and the final pass only). For tests, benchmarks and fuzzers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encoder/engine_settings.h"
#include "encoder/pass_driver.h"
#include "encoder/progress.h"

namespace zop::encoder {

struct CompressedEntry {
  // What the add command would keep. kStored: no stream is shorter than
  // the data (the archive holds the data itself).
  Kept kept = Kept::kStored;
  // The kept stream, the final or the trial one; with kStored, the final
  // stream all the same (empty when nothing was encoded).
  std::vector<uint8_t> stream;
  // The history the next entry of a solid chain starts from: the window the
  // kept stream left, or the dictionary given when the entry is stored.
  std::vector<uint8_t> history;
};

// `dictionary`: the preset dictionary or the previous solid entry's history.
CompressedEntry compress_entry(std::span<const uint8_t> data, const EngineSettings& settings,
                               std::span<const uint8_t> dictionary = {},
                               ProgressOutput* progress = nullptr);

// A solid chain: every entry after the first starts from the history the
// previous one left; the first starts from `dictionary`.
std::vector<CompressedEntry> compress_solid_chain(const std::vector<std::vector<uint8_t>>& files,
                                                  const EngineSettings& settings,
                                                  std::span<const uint8_t> dictionary = {});

}  // namespace zop::encoder
