/*
 * Runs a buffer through the driver's trial passes and then its final pass, keeps the result the
 * driver chooses, and chains entries by handing each one's history to the next as its dictionary.
 */
#include "encoder/compress.h"

#include "codec/memory_io.h"
#include "encoder/pass_store.h"

namespace zop::encoder {

CompressedEntry compress_entry(std::span<const uint8_t> data, const EngineSettings& settings,
                               std::span<const uint8_t> dictionary, ProgressOutput* progress) {
  NoProgressOutput silent;
  MemoryPassStore store;
  PassDriver driver(settings, store, progress != nullptr ? *progress : silent);
  codec::MemorySource source(data);
  const PassInput input{source, data.size(), dictionary, true};
  CompressedEntry entry;
  // On false, `kept` stays kStored and `stream` empty, so the history below falls back to the
  // dictionary.
  if (driver.run_trials(input)) {
    codec::VectorSink stream;
    driver.run_final(input, stream);
    // The choice needs the final stream's length, so the final pass runs even when the trial wins.
    entry.kept = driver.choose(stream.bytes.size());
    if (entry.kept == Kept::kTrial) {
      codec::VectorSink trial;
      driver.copy_trial(trial);
      entry.stream = std::move(trial.bytes);
    } else {
      entry.stream = std::move(stream.bytes);
    }
  }
  if (entry.kept == Kept::kStored) {
    entry.history.assign(dictionary.begin(), dictionary.end());
  } else {
    entry.history = driver.history();
  }
  return entry;
}

std::vector<CompressedEntry> compress_solid_chain(const std::vector<std::vector<uint8_t>>& files,
                                                  const EngineSettings& settings,
                                                  std::span<const uint8_t> dictionary) {
  std::vector<CompressedEntry> entries;
  std::vector<uint8_t> history(dictionary.begin(), dictionary.end());
  for (const std::vector<uint8_t>& file : files) {
    entries.push_back(compress_entry(file, settings, history));
    // Replaced only once the call has returned, because the call reads the old bytes through a
    // span.
    history = entries.back().history;
  }
  return entries;
}

}  // namespace zop::encoder
