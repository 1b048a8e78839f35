// The gate between the trial streams and the two continuations: which
// stream is expected to come out shorter from the blocks written so far,
// and what each continuation is handed before and after the choice.
#include "encoder/branch_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zop::encoder {
namespace {

using Ends = std::vector<TrialBlockEnd>;

struct Expectation {
  std::string name;
  Ends first;
  Ends second;
  int expected;
};

TEST(ExpectedShorter, FromTheSizesWhereTheBlocksOfBothReach) {
  const std::vector<Expectation> cases = {
      {"SecondWithoutBlocks", {{100, 800}}, {}, kNeither},
      {"SameEndsSecondShorter", {{100, 800}, {200, 1600}}, {{100, 790}, {200, 1599}}, 1},
      {"SameEndsFirstShorter", {{100, 800}, {200, 1600}}, {{100, 790}, {200, 1601}}, 0},
      {"SameSizesKeepTheFirst", {{100, 800}}, {{100, 800}}, 0},
      // The first's second block reaches beyond: 1000 + 1000 * 50 / 100 at 150.
      {"FirstInterpolatedLonger", {{100, 1000}, {200, 2000}}, {{150, 1499}}, 1},
      {"FirstInterpolatedSame", {{100, 1000}, {200, 2000}}, {{150, 1500}}, 0},
      // Where the first reaches (100), the second is at 400 + 1000 * 50 / 100.
      {"SecondInterpolated", {{100, 1000}}, {{50, 400}, {150, 1400}}, 1},
      {"SecondInterpolatedLonger", {{100, 1000}}, {{50, 600}, {150, 1600}}, 0},
      // Only the latest common position counts, not the earlier blocks.
      {"TheLeadTurns", {{100, 800}, {200, 1500}}, {{100, 700}, {200, 1501}}, 0},
  };
  for (const Expectation& c : cases) {
    EXPECT_EQ(expected_shorter(c.first, c.second), c.expected) << c.name;
  }
}

// Two trial streams of two blocks each, written and recorded as the
// encoders do, the gate told of each block.
class TwoTrials {
 public:
  explicit TwoTrials(BranchGate::Expectation expectation) : gate(trials, expectation) {}
  void block(int trial, const std::vector<uint8_t>& bytes, TrialBlockEnd end) {
    trials[trial].bytes.append(bytes.data(), bytes.size());
    gate.block_written(trial, end);
  }
  void finish(int trial, uint8_t last) {
    trials[trial].bytes.append(&last, 1);
    trials[trial].bytes.finish();
    trials[trial].block_ends.finish();
  }
  // What the branch has been handed so far (no other thread writes here).
  static size_t handed(SharedBytes& bytes) { return bytes.bytes().size(); }
  TrialStream trials[2];
  BranchGate gate;
};

// The bytes of the branch once its writer has finished.
std::vector<uint8_t> all_of(SharedBytes& bytes) {
  std::vector<uint8_t> got;
  uint8_t piece[16];
  while (const size_t n = bytes.read_at(got.size(), piece, sizeof piece)) {
    got.insert(got.end(), piece, piece + n);
  }
  return got;
}

TEST(BranchGate, HandsBlocksOnlyToTheExpectedBranchAndTheRestOnceDecided) {
  TwoTrials t(BranchGate::Expectation::kFromSizes);
  // Only the first has blocks: neither is expected yet.
  t.block(0, {1, 2, 3}, {100, 24 + 3, 0xE0});
  EXPECT_EQ(TwoTrials::handed(t.gate.branch(0).bytes), 0u);
  // The second is shorter at 100: it is handed its block (the byte the block
  // ends in comes with the record), the first none.
  t.block(1, {7, 8}, {100, 16 + 1, 0x80});
  EXPECT_EQ(TwoTrials::handed(t.gate.branch(0).bytes), 0u);
  EXPECT_EQ(TwoTrials::handed(t.gate.branch(1).bytes), 2u);
  EXPECT_EQ(TwoTrials::handed(t.gate.branch(1).block_ends), 9u);
  // The first leads at 200: it is handed both its blocks, the second waits.
  t.block(0, {4, 5}, {200, 40 + 2, 0xC0});
  t.block(1, {9, 10, 11, 12}, {200, 48 + 5, 0xF8});
  EXPECT_EQ(TwoTrials::handed(t.gate.branch(0).bytes), 5u);
  EXPECT_EQ(TwoTrials::handed(t.gate.branch(0).block_ends), 18u);
  EXPECT_EQ(TwoTrials::handed(t.gate.branch(1).bytes), 2u);
  t.finish(0, 0xEE);
  t.finish(1, 0xFF);
  // Decided for the second after all: it gets the rest, the first is cut off.
  t.gate.decide(1);
  EXPECT_EQ(all_of(t.gate.branch(1).bytes), (std::vector<uint8_t>{7, 8, 9, 10, 11, 12, 0xFF}));
  EXPECT_EQ(all_of(t.gate.branch(1).block_ends).size(), 18u);
  uint8_t byte;
  EXPECT_THROW(t.gate.branch(0).bytes.read_at(5, &byte, 1), PassesCancelled);
  EXPECT_THROW(t.gate.branch(0).block_ends.read_at(18, &byte, 1), PassesCancelled);
}

TEST(BranchGate, TheFirstBranchGoesAtMostOneBlockBeyondTheSecondStream) {
  TwoTrials t(BranchGate::Expectation::kFromSizes);
  t.block(0, {1}, {100, 8, 0});
  t.block(0, {2}, {200, 16, 0});
  t.block(0, {3}, {300, 24, 0});
  // The first is shorter at 100: of its three blocks it is handed two.
  t.block(1, {7, 8}, {100, 16, 0});
  EXPECT_EQ(TwoTrials::handed(t.gate.branch(0).bytes), 2u);
  EXPECT_EQ(TwoTrials::handed(t.gate.branch(1).bytes), 0u);
  // One more block of the second: the third of the first follows.
  t.block(1, {9, 10}, {200, 32, 0});
  EXPECT_EQ(TwoTrials::handed(t.gate.branch(0).bytes), 3u);
  // Once decided it has the rest at once.
  t.finish(0, 0xEE);
  t.finish(1, 0xFF);
  t.gate.decide(0);
  EXPECT_EQ(all_of(t.gate.branch(0).bytes), (std::vector<uint8_t>{1, 2, 3, 0xEE}));
}

TEST(BranchGate, AForcedExpectationHandsOnlyThatBranchAndCancelWakesTheOther) {
  for (const auto& [expectation, expected] :
       {std::pair{BranchGate::Expectation::kAlwaysFirst, 0},
        std::pair{BranchGate::Expectation::kAlwaysSecond, 1}}) {
    TwoTrials t(expectation);
    t.block(0, {1, 2, 3}, {100, 24, 0});
    t.block(1, {7, 8}, {100, 16, 0});
    EXPECT_EQ(TwoTrials::handed(t.gate.branch(expected).bytes), expected == 0 ? 3u : 2u);
    EXPECT_EQ(TwoTrials::handed(t.gate.branch(1 - expected).bytes), 0u);
    // A reader of the paused branch waits for its first byte until the
    // passes are abandoned.
    bool cancelled = false;
    std::thread reader([&] {
      uint8_t byte;
      try {
        t.gate.branch(1 - expected).bytes.read_at(0, &byte, 1);
      } catch (const PassesCancelled&) {
        cancelled = true;
      }
    });
    t.gate.cancel();
    reader.join();
    EXPECT_TRUE(cancelled);
  }
}

}  // namespace
}  // namespace zop::encoder
