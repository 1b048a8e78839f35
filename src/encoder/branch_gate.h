// Which of the two continuations of the trials goes on while the second
// trial stream is written. Either continuation analyses a trial stream (the
// first, with the charge lowered, or the second) and encodes the final
// stream from what the analysis finds; only the one of the trial stream
// that comes out shorter is used, and which that is is known only once the
// second trial stream has ended. The gate hands each continuation the
// blocks of its trial stream: every block written so far while that stream
// is expected to come out shorter, none beyond those while it is not, so
// that only the continuation expected to be used does its work (a paused
// one waits for its next block, it does not spin). Once both streams have
// ended, decide() hands the shorter one's continuation the rest and
// abandons the other.
//
// What the continuation that is used finds does not depend on when it was
// handed its blocks: an expectation gone wrong costs time, never bytes.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "encoder/shared_bytes.h"

namespace zop::encoder {

// A trial stream as its encoder writes it, and where each of its blocks ends
// (blockwise_analysis.h), so that an analysis takes a block as soon as it is
// written.
struct TrialStream {
  SharedBytes bytes;
  SharedBytes block_ends;
};

// Where a block of a trial stream ends: at bit `end_bit` of the stream
// (`partial` the bits of the byte it ends in), after the first `source_end`
// bytes of the source.
struct TrialBlockEnd {
  uint64_t source_end = 0;
  uint64_t end_bit = 0;
  uint8_t partial = 0;
};

// Which trial stream is expected to come out shorter (0 the first, 1 the
// second), from the blocks each has written: their sizes in bits at the
// furthest source position the blocks of both reach, a stream's size within
// a block that goes on beyond it counted in proportion to the source bytes;
// the first when both are the same. kNeither while the second has no block:
// the first is then well ahead and says nothing yet.
inline constexpr int kNeither = -1;
int expected_shorter(std::span<const TrialBlockEnd> first, std::span<const TrialBlockEnd> second);

class BranchGate {
 public:
  enum class Expectation : uint8_t {
    kFromSizes,     // expected_shorter()
    kAlwaysFirst,   // as if the first trial stream always led
    kAlwaysSecond,  // as if the second always led
  };
  // `trials`: the two trial streams as their encoders write them.
  BranchGate(TrialStream (&trials)[2], Expectation expectation)
      : trials_(trials), expectation_(expectation) {}

  // What the continuation of trial stream `trial` reads.
  TrialStream& branch(int trial) { return branches_[trial]; }

  // On the encoder's thread, just after the block's bytes and record went to
  // trial stream `trial`.
  void block_written(int trial, const TrialBlockEnd& end);
  // Both trial streams have ended, `shorter` the one kept: its continuation
  // is handed the rest of it, the other's reads throw PassesCancelled.
  void decide(int shorter);
  // Every read and write of the continuations throws PassesCancelled.
  void cancel();

 private:
  // Hands the continuation of `trial` the blocks written of its stream.
  void hand_over(int trial);

  TrialStream (&trials_)[2];
  const Expectation expectation_;
  TrialStream branches_[2];
  std::mutex mutex_;
  std::vector<TrialBlockEnd> ends_[2];
  size_t blocks_handed_[2] = {0, 0};
  uint64_t bytes_handed_[2] = {0, 0};
  bool decided_ = false;
};

}  // namespace zop::encoder
