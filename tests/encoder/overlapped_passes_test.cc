// The passes of one entry at once, each on a thread of its own, against the
// same passes one after another: what they print, every piece the final
// pass writes, the choice, the kept trial stream and the history must be
// the same; the pass store is not touched. Failures of the caller's source
// or sink reach the caller, and the driver serves the next entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/memory_io.h"
#include "encoder/pass_driver.h"
#include "encoder/pass_store.h"
#include "encoder/tokeniser_fixture.h"

namespace zop::encoder {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::letters_and_noise;

// Words of a vocabulary of 400 on lines: compresses well, over many blocks.
Bytes prose(uint32_t seed, size_t n) {
  std::mt19937 rng(seed);
  std::vector<std::string> words(400);
  for (std::string& word : words) {
    for (size_t i = 0, length = 2 + rng() % 7; i < length; ++i) word += char('a' + rng() % 26);
  }
  std::string text;
  while (text.size() < n) text += words[rng() % words.size()] + (rng() % 12 == 0 ? "\r\n" : " ");
  text.resize(n);
  return {text.begin(), text.end()};
}

// Lines of a bibliography: here the second trial stream comes out shorter.
Bytes records(uint32_t seed, size_t n) {
  std::mt19937 rng(seed);
  std::string text;
  while (text.size() < n) {
    text += "@article{key" + std::to_string(rng() % 1000) + ", author = {A" +
            std::to_string(rng() % 90) + "}, year = 19" + std::to_string(50 + rng() % 50) + "}\n";
  }
  text.resize(n);
  return {text.begin(), text.end()};
}

// Every call the passes make to the store, by file and kind.
class CountingStore final : public PassStore {
 public:
  codec::ByteSink& create(PassFile file) override {
    ++calls;
    return memory.create(file);
  }
  codec::ByteSource& open(PassFile file) override {
    ++calls;
    return memory.open(file);
  }
  void close(PassFile file) override {
    ++calls;
    memory.close(file);
  }
  MemoryPassStore memory;
  int calls = 0;
};

// Progress and sink writes in the order they came: "." and "123;" as they
// are, a write as "[n]".
class Transcript final : public ProgressOutput, public codec::ByteSink {
 public:
  void print(std::string_view text) override { log += text; }
  void write(const uint8_t* buffer, size_t count) override {
    log += "[" + std::to_string(count) + "]";
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  std::string log;
  Bytes bytes;
};

struct Outcome {
  bool trials = false;
  std::string printed;  // the progress, with the final pass's writes among it
  Bytes final_stream;
  Kept kept = Kept::kStored;
  std::string trial_pieces;
  Bytes trial;
  Bytes history;
  bool operator==(const Outcome&) const = default;
};

Outcome run(PassDriver& driver, Transcript& progress, const Bytes& data, uint64_t length,
            std::span<const uint8_t> dictionary, bool solid) {
  codec::MemorySource source(data);
  const PassInput input{source, length, dictionary, solid};
  Outcome outcome;
  outcome.trials = driver.run_trials(input);
  if (outcome.trials) {
    // The final pass's writes go to the same transcript as the progress.
    struct Both final : codec::ByteSink {
      explicit Both(Transcript& t) : t(t) {}
      void write(const uint8_t* b, size_t n) override { t.write(b, n); }
      Transcript& t;
    } both(progress);
    const uint64_t length_written = driver.run_final(input, both);
    outcome.final_stream = progress.bytes;
    EXPECT_EQ(length_written, outcome.final_stream.size());
    outcome.kept = driver.choose(length_written);
  }
  if (outcome.kept == Kept::kTrial) {
    Transcript trial;
    driver.copy_trial(trial);
    outcome.trial_pieces = trial.log;
    outcome.trial = trial.bytes;
    EXPECT_EQ(trial.bytes.size(), driver.trial_length());
  }
  if (outcome.kept != Kept::kStored && solid) outcome.history = driver.history();
  outcome.printed = progress.log;
  return outcome;
}

struct Case {
  std::string name;
  Bytes data;
  EngineSettings settings;
  Bytes dictionary;
  bool solid = false;
};

std::vector<Case> cases() {
  std::vector<Case> list;
  EngineSettings plain;
  list.push_back({"ProseOfManyBlocks", prose(1, 400000), plain, {}});
  list.push_back({"RecordsKeepTheSecondTrial", records(1, 250000), plain, {}});
  list.push_back({"RandomIsStored", testing::unrepeated_bytes(70000, 3), plain, {}});
  EngineSettings compress_only;
  compress_only.compress_only = true;
  list.push_back({"CompressOnly", prose(2, 200000), compress_only, {}});
  EngineSettings preset_1;
  apply_preset_1(preset_1);
  list.push_back({"Preset1", prose(3, 150000), preset_1, {}});
  EngineSettings method_1;
  apply_method(method_1, '1');
  list.push_back({"Method1", prose(4, 150000), method_1, {}});
  EngineSettings word_size_3;
  word_size_3.format.word_size = 3;
  list.push_back({"WordSize3KeepsTheTrial", letters_and_noise(7, 70000), word_size_3, {}, true});
  list.push_back({"SolidWithDictionary", prose(6, 90000), plain, prose(7, 70000), true});
  list.push_back({"SolidKeepingTheSecondTrial", records(2, 90000), plain, records(3, 30000), true});
  EngineSettings silent;
  silent.no_progress = true;
  list.push_back({"NoProgress", prose(8, 100000), silent, {}});
  return list;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OverlappedPasses : public ::testing::TestWithParam<Case> {};

TEST_P(OverlappedPasses, PrintAndWriteAsThePassesOneAfterAnother) {
  const Case& c = GetParam();
  CountingStore serial_store;
  CountingStore overlapped_store;
  Transcript serial_progress;
  Transcript overlapped_progress;
  PassDriver serial(c.settings, serial_store, serial_progress, 1);
  PassDriver overlapped(c.settings, overlapped_store, overlapped_progress, kOverlapThreads);
  const Outcome expected =
      run(serial, serial_progress, c.data, c.data.size(), c.dictionary, c.solid);
  const Outcome got =
      run(overlapped, overlapped_progress, c.data, c.data.size(), c.dictionary, c.solid);
  EXPECT_EQ(got, expected) << expected.printed << "\n" << got.printed;
  if (c.name.find("KeepsTheTrial") != std::string::npos) {
    EXPECT_EQ(got.kept, Kept::kTrial);
  }
  EXPECT_GT(serial_store.calls, 0);
  // Without the optimisation passes the passes follow one another whatever
  // the threads.
  if (c.settings.compress_only) {
    EXPECT_GT(overlapped_store.calls, 0);
  } else {
    EXPECT_EQ(overlapped_store.calls, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlappedPasses, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// Over the cases, the final pass of either choice is the one used: some
// keep the first trial stream, some the second.
TEST(OverlappedPassesChoice, BothTrialStreamsAreKeptSomewhere) {
  std::set<bool> second_kept;
  for (const Case& c : cases()) {
    if (c.settings.compress_only || c.data.size() < 1000) continue;
    CountingStore store;
    Transcript progress;
    PassDriver driver(c.settings, store, progress, kOverlapThreads);
    const Outcome outcome = run(driver, progress, c.data, c.data.size(), c.dictionary, c.solid);
    // "...<first>;...<second>;" before the final pass's output.
    const std::string& p = outcome.printed;
    const size_t first_end = p.find(';');
    const size_t second_end = p.find(';', first_end + 1);
    ASSERT_NE(second_end, std::string::npos) << c.name;
    auto number_before = [&](size_t end) {
      size_t start = end;
      while (start > 0 && std::isdigit(static_cast<unsigned char>(p[start - 1]))) --start;
      return std::stoull(p.substr(start, end - start));
    };
    second_kept.insert(number_before(second_end) < number_before(first_end));
  }
  EXPECT_EQ(second_kept, (std::set<bool>{false, true}));
}

// The passes at once with the choice that goes on before the shorter trial
// is known forced either way, right or wrong: the output, the final stream
// and the kept trial stream are those of the passes one after another.
TEST(OverlappedPassesChoice, AWrongExpectationGivesTheSameOutputAndStreams) {
  for (const Case& c : cases()) {
    if (c.name != "ProseOfManyBlocks" && c.name != "RecordsKeepTheSecondTrial") continue;
    CountingStore serial_store;
    Transcript serial_progress;
    PassDriver serial(c.settings, serial_store, serial_progress, 1);
    const Outcome expected =
        run(serial, serial_progress, c.data, c.data.size(), c.dictionary, c.solid);
    for (const auto expectation :
         {BranchGate::Expectation::kAlwaysFirst, BranchGate::Expectation::kAlwaysSecond}) {
      Transcript progress;
      encoder::OverlappedPasses passes(c.settings, progress, expectation);
      codec::MemorySource source(c.data);
      ASSERT_TRUE(passes.run_trials({source, c.data.size()}, nullptr)) << c.name;
      const encoder::OverlappedPasses::Trial& kept = passes.trial();
      std::vector<uint8_t> window;
      const uint64_t length = passes.run_final(progress, window);
      EXPECT_EQ(progress.log, expected.printed) << c.name;
      EXPECT_EQ(progress.bytes, expected.final_stream) << c.name;
      EXPECT_EQ(length, expected.final_stream.size()) << c.name;
      EXPECT_EQ(kept.first, c.name == "ProseOfManyBlocks") << c.name;
      if (expected.kept == Kept::kTrial) {
        EXPECT_EQ(*kept.stream, expected.trial) << c.name;
      }
    }
  }
}

// A source that gives its bytes and then throws, as the program's file
// services do for a break or an abort.
class FailingSource final : public codec::SeekableSource {
 public:
  FailingSource(const Bytes& bytes, size_t fail_at) : bytes_(bytes), fail_at_(fail_at) {}
  size_t read(uint8_t* buffer, size_t count) override {
    if (position_ + count > fail_at_) throw std::runtime_error("break");
    std::copy_n(bytes_.data() + position_, count, buffer);
    position_ += count;
    return count;
  }
  uint64_t position() const override { return position_; }
  void seek(uint64_t position) override { position_ = position; }

 private:
  const Bytes& bytes_;
  size_t fail_at_;
  size_t position_ = 0;
};

class FailingSink final : public codec::ByteSink {
 public:
  void write(const uint8_t*, size_t) override { throw std::runtime_error("disk"); }
};

// The source failing while the continuations wait at the gate, with either
// expectation forced: the failure reaches the caller, no pass is left waiting.
TEST(OverlappedPassesFailure, ASourceFailingWhileAChoiceWaitsEndsEveryPass) {
  const Bytes data = prose(12, 400000);
  EngineSettings settings;
  for (const auto expectation :
       {BranchGate::Expectation::kFromSizes, BranchGate::Expectation::kAlwaysFirst,
        BranchGate::Expectation::kAlwaysSecond}) {
    for (const size_t fail_at : {size_t{100000}, size_t{390000}}) {
      Transcript progress;
      encoder::OverlappedPasses passes(settings, progress, expectation);
      FailingSource failing(data, fail_at);
      EXPECT_THROW(passes.run_trials({failing, data.size()}, nullptr), std::runtime_error);
    }
  }
}

TEST(OverlappedPassesFailure, SourceOrSinkThrowingReachesTheCallerAndTheNextEntryIsAsAlone) {
  const Bytes data = prose(9, 300000);
  const Bytes next = prose(10, 100000);
  EngineSettings settings;
  CountingStore store;
  Transcript progress;
  PassDriver driver(settings, store, progress, kOverlapThreads);
  FailingSource failing(data, 150000);
  EXPECT_THROW(driver.run_trials({failing, data.size()}), std::runtime_error);

  codec::MemorySource source(data);
  ASSERT_TRUE(driver.run_trials({source, data.size()}));
  FailingSink sink;
  EXPECT_THROW(driver.run_final({source, data.size()}, sink), std::runtime_error);

  // Trials run, the final pass never asked for: the next entry abandons it.
  ASSERT_TRUE(driver.run_trials({source, data.size()}));

  Transcript alone_progress;
  CountingStore alone_store;
  PassDriver alone(settings, alone_store, alone_progress, kOverlapThreads);
  const Outcome expected = run(alone, alone_progress, next, next.size(), {}, false);
  progress.log.clear();
  progress.bytes.clear();
  const Outcome got = run(driver, progress, next, next.size(), {}, false);
  EXPECT_EQ(got, expected);
}

TEST(OverlappedPassesFailure, ASourceShorterThanItsLengthIsStoredWithTheSameOutput) {
  const Bytes data = prose(11, 200000);
  EngineSettings settings;
  CountingStore serial_store;
  CountingStore overlapped_store;
  Transcript serial_progress;
  Transcript overlapped_progress;
  PassDriver serial(settings, serial_store, serial_progress, 1);
  PassDriver overlapped(settings, overlapped_store, overlapped_progress, kOverlapThreads);
  const Outcome expected = run(serial, serial_progress, data, data.size() + 5, {}, false);
  const Outcome got = run(overlapped, overlapped_progress, data, data.size() + 5, {}, false);
  EXPECT_FALSE(got.trials);
  EXPECT_EQ(got, expected);
  // A driver with no threads to spare, and an entry shorter than
  // kOverlapLeast, go one pass after another.
  CountingStore one_store;
  Transcript one_progress;
  PassDriver one(settings, one_store, one_progress, kOverlapThreads - 1);
  run(one, one_progress, data, data.size(), {}, false);
  EXPECT_GT(one_store.calls, 0);
  const Bytes small(data.begin(), data.begin() + kOverlapLeast - 1);
  run(overlapped, overlapped_progress, small, small.size(), {}, false);
  EXPECT_GT(overlapped_store.calls, 0);
}

}  // namespace
}  // namespace zop::encoder
