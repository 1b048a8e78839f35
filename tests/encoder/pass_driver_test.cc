// The passes over one entry through a memory pass store: which files they
// write and read in which order, what they print, what the entry keeps, and
// the history a solid chain goes on from.
#include "encoder/pass_driver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/memory_io.h"
#include "encoder/compress.h"
#include "encoder/pass_store.h"
#include "encoder/round_trip_fixture.h"
#include "encoder/tokeniser_fixture.h"

namespace zop::encoder {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::letters_and_noise;

// What the archive holds for the entry, decoded by `decoder`.
Bytes decode_kept(const CompressedEntry& entry, const Bytes& data,
                  const codec::FormatSettings& format, codec::Decoder& decoder) {
  return testing::decode(entry.kept == Kept::kStored ? data : entry.stream, data.size(), format,
                         decoder);
}

// A memory store that also logs every call: "+T" create, "<1" open, "-0"
// close, for the token file (T) and the first (1) and second (0) trial.
class LoggingStore final : public PassStore {
 public:
  codec::ByteSink& create(PassFile file) override {
    log += " +" + name(file);
    return memory.create(file);
  }
  codec::ByteSource& open(PassFile file) override {
    log += " <" + name(file);
    return memory.open(file);
  }
  void close(PassFile file) override {
    log += " -" + name(file);
    memory.close(file);
  }
  static std::string name(PassFile file) {
    return file == PassFile::kTokens ? "T" : file == PassFile::kFirstTrial ? "1" : "0";
  }
  MemoryPassStore memory;
  std::string log;
};

class PrintedProgress final : public ProgressOutput {
 public:
  void print(std::string_view text) override { printed += text; }
  std::string printed;
};

struct PassRun {
  std::string store_log;
  std::string printed;
  uint64_t trial_lengths[2] = {0, 0};
  uint64_t final_length = 0;
  Kept kept = Kept::kStored;
};

PassRun run_passes(const Bytes& data, const EngineSettings& settings) {
  LoggingStore store;
  PrintedProgress progress;
  PassDriver driver(settings, store, progress);
  codec::MemorySource source(data);
  const PassInput input{source, data.size()};
  PassRun run;
  if (driver.run_trials(input)) {
    store.log += " |";
    codec::VectorSink out;
    run.final_length = driver.run_final(input, out);
    EXPECT_EQ(run.final_length, out.bytes.size());
  }
  run.kept = driver.choose(run.final_length);
  run.trial_lengths[0] = store.memory.bytes(PassFile::kFirstTrial).size();
  run.trial_lengths[1] = store.memory.bytes(PassFile::kSecondTrial).size();
  run.store_log = store.log;
  run.printed = progress.printed;
  return run;
}

TEST(PassDriver, FilesOfThePassesInTheOrderTheWorkFilesSee) {
  const Bytes data = letters_and_noise(7, 20000);
  EngineSettings settings;
  settings.no_progress = true;
  const std::string optimised =
      " +T -T"          // tokenising pass
      " +1 <T -T -1"    // first optimisation pass
      " <1 +T -1 -T"    // its analysis decode
      " +0 <T -T -0"    // second optimisation pass
      " <? +T -? -T |"  // the analysis decode of the shorter trial
      " <T -T";         // final pass
  PassRun run = run_passes(data, settings);
  // One block per pass, so one "." each; each trial length with its ";".
  const uint64_t first = run.trial_lengths[0];
  const uint64_t second = run.trial_lengths[1];
  EXPECT_EQ(run.printed, "." + std::to_string(first) + ";." + std::to_string(second) + ";.");
  // The second decode reads the shorter trial, the first when both are equal.
  std::string expected = optimised;
  for (char& c : expected) {
    if (c == '?') c = second < first ? '0' : '1';
  }
  EXPECT_EQ(run.store_log, expected);

  settings.compress_only = true;
  run = run_passes(data, settings);
  EXPECT_EQ(run.store_log, " +T -T | <T -T");
  EXPECT_EQ(run.printed, ".");
  EXPECT_EQ(run.kept, Kept::kFinal);
}

TEST(PassDriver, NothingToEncodeRunsNoPassAndIsStored) {
  EngineSettings store_only;
  store_only.store_only = true;
  for (const auto& [data, settings] :
       {std::pair{Bytes{}, EngineSettings()}, std::pair{letters_and_noise(1, 500), store_only}}) {
    const PassRun run = run_passes(data, settings);
    EXPECT_EQ(run.store_log, "");
    EXPECT_EQ(run.printed, "");
    EXPECT_EQ(run.kept, Kept::kStored);
  }
}

TEST(PassDriver, DataNoStreamBeatsIsStoredAndLeavesTheHistoryAsItWas) {
  const Bytes dictionary = letters_and_noise(3, 4000);
  const CompressedEntry entry =
      compress_entry(testing::unrepeated_bytes(5000, 11), EngineSettings(), dictionary);
  EXPECT_EQ(entry.kept, Kept::kStored);
  EXPECT_GE(entry.stream.size(), 5000u);
  EXPECT_EQ(entry.history, dictionary);
}

// The first file keeps its trial stream, whose window differs from the
// final pass's at -hc3 (longer matches stay out of the window); the second
// file repeats the first, so it is coded against that window.
TEST(PassDriver, SolidChainGoesOnFromTheWindowOfTheKeptTrialStream) {
  const Bytes file = letters_and_noise(69, 3000);
  const std::vector<Bytes> files = {file, file};
  EngineSettings settings;
  settings.format.word_size = 3;
  const std::vector<CompressedEntry> entries = compress_solid_chain(files, settings);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kept, Kept::kTrial);
  EXPECT_NE(entries[1].kept, Kept::kStored);
  codec::Decoder decoder;
  decoder.set_solid(true);
  EXPECT_EQ(decode_kept(entries[0], files[0], settings.format, decoder), files[0]);
  EXPECT_EQ(decode_kept(entries[1], files[1], settings.format, decoder), files[1]);
}

}  // namespace
}  // namespace zop::encoder
