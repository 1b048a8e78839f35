// The passes of one entry compressed with the optimisation passes, at once
// (pass_driver.cc says why not without them): the tokenising pass on the
// caller's thread (its parse on another), the first optimisation pass
// encoding the token file as it grows, the analysis decoding each block of
// that trial stream as soon as it is written (blockwise_analysis.h), the second
// optimisation pass over the analysis's token file, and, before the shorter
// trial is known, the second analysis and the final pass of the choice the
// trial streams written so far point to (branch_gate.h: the other waits, and
// goes on only if the expectation turns); each on a thread of its own,
// handing the next one its bytes in memory.
// Once the tokenising pass has read the whole source, the encodings write
// each block while they gather the next, building its sections on threads
// of their own.
// What the passes print is kept and printed in the order of the passes one
// after another, and the final pass's stream goes to the caller's sink
// piece by piece between its progress dots exactly as it would have: the
// output and the stream are those of the passes one after another.
//
// Only the tokenising pass reads the caller's source; the later passes read
// its bytes as it took them.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "codec/byte_io.h"
#include "encoder/branch_gate.h"
#include "encoder/engine_settings.h"
#include "encoder/progress.h"
#include "encoder/shared_bytes.h"

namespace zop::encoder {

struct PassInput;

// The entries of at least kOverlapLeast bytes and at most kOverlapLimit go
// through the passes at once: a shorter one is a block or two, whose passes
// follow one another anyway; a longer one would be held about ten times in
// memory.
inline constexpr uint64_t kOverlapLeast = 64u << 10;
inline constexpr uint64_t kOverlapLimit = 8u << 20;
// The threads the passes at once ask for: they keep about two processors
// busy on average.
inline constexpr unsigned kOverlapThreads = 4;

class OverlappedPasses {
 public:
  // `expectation`: which continuation of the trials runs while the second
  // trial stream is written (branch_gate.h).
  OverlappedPasses(const EngineSettings& settings, ProgressOutput& progress,
                   BranchGate::Expectation expectation = BranchGate::Expectation::kFromSizes);
  // Abandons the passes still at work and waits for their threads.
  ~OverlappedPasses();
  OverlappedPasses(const OverlappedPasses&) = delete;
  OverlappedPasses& operator=(const OverlappedPasses&) = delete;

  // As PassDriver::run_trials (the strong method aside).
  bool run_trials(const PassInput& input, codec::ByteSink* source_tap);

  struct Trial {
    bool first = true;  // the first optimisation pass's stream
    uint64_t length = 0;
    std::vector<uint8_t> window;  // solid input: the window the stream left
    const std::vector<uint8_t>* stream = nullptr;
  };
  // After run_trials() returned true: the trial stream.
  Trial& trial() { return *kept_; }
  // After run_trials() returned true: the final pass into `out`; its length.
  uint64_t run_final(codec::ByteSink& out, std::vector<uint8_t>& window);

 private:
  struct Encoding {
    PassRecording recording;
    Trial trial;
  };
  struct Final {
    PassRecording recording;
    uint64_t length = 0;
    std::vector<uint8_t> window;
  };
  using Task = std::future<void>;

  // A pass on a thread of its own; a failure other than being abandoned
  // abandons every pass and is thrown by wait().
  template <class Work>
  Task start(Work work);
  void wait(Task& task);
  // The trial stream `trial` (0 the first) into trials_[trial].
  Task encode(SharedBytes& tokens, Encoding& encoding, int trial);
  Task analyse(TrialStream& stream, int8_t charge, SharedBytes& tokens, bool& decoded);
  Task encode_final(SharedBytes& tokens, Final& final);
  void cancel();

  const EngineSettings& settings_;
  ProgressOutput& progress_;
  bool solid_ = false;
  uint64_t length_ = 0;
  std::vector<uint8_t> dictionary_;
  // The bytes the passes hand each other: the source, the token files, the
  // trial streams; per possible choice, the second analysis's token file.
  SharedBytes source_;
  SharedBytes tokens_;
  TrialStream trials_[2];
  SharedBytes first_tokens_;
  SharedBytes choice_tokens_[2];
  // Hands each choice's second analysis its trial stream while that choice
  // is expected to be taken.
  BranchGate gate_;
  Encoding first_;
  Encoding second_;
  Final finals_[2];
  bool decoded_[3] = {false, false, false};
  // The tokenising pass has read the whole source and is near its end: the
  // later passes are what the entry waits for, and the blocks they write
  // from now on go out while the next is gathered, their sections built on
  // threads of their own.
  std::atomic<bool> source_read_{false};
  Trial* kept_ = nullptr;
  size_t final_task_ = 0;
  std::mutex failure_mutex_;
  std::exception_ptr failure_;
  // Last: their threads end before the bytes they use go.
  std::vector<Task> tasks_;
};

}  // namespace zop::encoder
