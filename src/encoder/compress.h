// The encoder's pipeline for one entry held in memory: the tokenising pass,
// then the block encoder's final pass (the -c path, no optimisation passes).
// For tests, benchmarks and fuzzers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encoder/engine_settings.h"
#include "encoder/progress.h"

namespace zop::encoder {

struct CompressedEntry {
  std::vector<uint8_t> token_file;
  std::vector<uint8_t> stream;
  // The block encoder's window afterwards: the next solid entry's history.
  std::vector<uint8_t> window_export;
};

// `dictionary`: the preset dictionary or the previous solid entry's window.
CompressedEntry compress_entry(std::span<const uint8_t> data, const EngineSettings& settings,
                               std::span<const uint8_t> dictionary = {},
                               ProgressOutput* progress = nullptr);

// A solid chain: every entry after the first starts from the window the
// previous one left; the first starts from `dictionary`.
std::vector<CompressedEntry> compress_solid_chain(const std::vector<std::vector<uint8_t>>& files,
                                                  const EngineSettings& settings,
                                                  std::span<const uint8_t> dictionary = {});

}  // namespace zop::encoder
