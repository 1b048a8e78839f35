// Division candidates and the piece lists planned from them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "codec/code_construction.h"
#include "encoder/division.h"
#include "encoder/section_plan.h"

namespace zop::encoder {
namespace {

std::vector<uint8_t> blocks_of(std::initializer_list<std::pair<uint8_t, int>> blocks) {
  std::vector<uint8_t> symbols;
  for (auto [symbol, count] : blocks) symbols.insert(symbols.end(), count, symbol);
  return symbols;
}

std::vector<std::pair<uint32_t, uint32_t>> as_pairs(const std::vector<DivisionCandidate>& kept) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (const DivisionCandidate& c : kept) pairs.push_back({c.position, c.score});
  return pairs;
}

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

TEST(BlockEncoderDivisionTest, ScoreFallingAfterAPeakMakesACandidate) {
  // w = 3. At 0 the sides hold {a} and {a,a,a} (score 4), at 1 {a,a} and
  // {a,a,a} (2): position 1 is where the score starts to fall. At 99 the
  // sides {a,a,a} and {b,b,b} differ completely (12), at 100 ({a,a,b} against
  // {b,b,b}) the score falls to 8.
  std::vector<uint8_t> symbols = blocks_of({{'a', 100}, {'b', 100}});
  EXPECT_EQ(as_pairs(division_candidates(symbols, 256, 62, 65535)), (Pairs{{1, 4}, {100, 12}}));
}

std::vector<uint8_t> repeated(std::initializer_list<uint8_t> pattern, int times) {
  std::vector<uint8_t> symbols;
  for (int i = 0; i < times; ++i) symbols.insert(symbols.end(), pattern);
  return symbols;
}

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> symbols;
  for (const std::vector<uint8_t>& part : parts)
    symbols.insert(symbols.end(), part.begin(), part.end());
  return symbols;
}

struct DivisionCase {
  const char* name;
  std::vector<uint8_t> symbols;
  uint32_t max_candidates;
  uint32_t run_threshold;
  Pairs kept;
};

void PrintTo(const DivisionCase& c, std::ostream* os) { *os << c.name; }

class DivisionCaseTest : public ::testing::TestWithParam<DivisionCase> {};

TEST_P(DivisionCaseTest, KeepsTheCandidates) {
  const DivisionCase& c = GetParam();
  EXPECT_EQ(as_pairs(division_candidates(c.symbols, 256, c.max_candidates, c.run_threshold)),
            c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DivisionCaseTest,
    ::testing::Values(
        // w = 2. The window up to 63 holds {7,8}, the one after it {9,9}
        // (score 8); at 64 they hold {8,9} and {9,9} (4): the cut falls on the
        // first 9. Inside the pattern the sides never share a symbol (8), so
        // nothing else falls after its peak.
        DivisionCase{"BoundaryAtTheFirstSymbolOfTheNewStretch",
                     joined({repeated({1, 2, 3, 4, 5, 6, 7, 8}, 8), repeated({9}, 64)}),
                     62,
                     65535,
                     {{64, 8}}},
        // w = 2: {a} against {a,a} at 0 (2), {a,a} against {a,a} at 1 (0).
        DivisionCase{
            "PositionOneWhenTheScoreFallsFromTheStart", repeated({'a'}, 128), 62, 65535, {{1, 2}}},
        // The same symbols as one run from position 0: no candidate at 0,
        // its inner positions are not examined, and nothing follows it.
        DivisionCase{"ARunFromTheStartToTheEnd", repeated({'a'}, 128), 62, 128, {}},
        // w = 5, engine_h3 20, two kept. The run of 5 scores 4 x 100 + 1 = 401.
        // Position 160 is both right after it (at least 401) and the start of
        // the run of 6 (121): the higher stays. 190 has 121, 250 (the run of
        // 7) and 290 after it 161; the falls inside the patterns score at
        // most 20.
        DivisionCase{"ARunRightAfterARunKeepsTheFirstRunsScore",
                     joined({repeated({1, 2, 3}, 20), repeated({5}, 100), repeated({6}, 30),
                             repeated({1, 2, 3}, 20), repeated({7}, 40), repeated({1, 2, 3}, 20)}),
                     2,
                     20,
                     {{60, 401}, {160, 401}}},
        // w = 10, engine_h3 2, so that the run of x (320, 321) is shorter
        // than the windows. At 319 the sides {a5 b5} and {x2 c4 d4} share
        // nothing (40), at 320 {a4 b5 x} against {x c5 d4} give 36: the fall
        // at the run's first position has the peak 40, above the run's
        // max(4 x 2, 36) + 1 = 37. At 322, right after the run (37), the
        // score (36) falls again from 40 at 321. Position 1: 18 falling to 16.
        DivisionCase{
            "TheFirstPositionOfARunIsAlsoTestedForAFall",
            joined({repeated({'a', 'b'}, 160), repeated({'x'}, 2), repeated({'c', 'd'}, 159)}),
            62,
            2,
            {{1, 18}, {320, 40}, {322, 40}}}),
    [](const ::testing::TestParamInfo<DivisionCase>& info) {
      return std::string(info.param.name);
    });

TEST(BlockEncoderDivisionTest, LongRunsMakeCandidatesAtTheirEdges) {
  // w = 14; runs of 300 reach engine_h3 (255): score max(4 x 300, ...) + 1.
  // Position 0 never is a candidate; the end of one run is the start of the next.
  std::vector<uint8_t> symbols = blocks_of({{'a', 300}, {'b', 300}, {'a', 300}});
  EXPECT_EQ(as_pairs(division_candidates(symbols, 256, 62, 255)),
            (Pairs{{300, 1201}, {600, 1201}}));
  // Shorter than engine_h3: the falls after the peaks ({a x 14} against
  // {b x 14} at 299 and 599: 56) and at 1 ({a} against {a x 14}: 26).
  EXPECT_EQ(as_pairs(division_candidates(symbols, 256, 62, 301)),
            (Pairs{{1, 26}, {300, 56}, {600, 56}}));
}

TEST(BlockEncoderDivisionTest, OnlyStrictlyHigherScoresReplaceKeptCandidates) {
  std::vector<uint8_t> symbols = blocks_of({{'a', 100}, {'b', 100}, {'c', 100}, {'d', 100}});
  // w = 6: the fall at 1 (10), then three equal peaks of 24; with room for
  // two, the peak at 200 replaces the one at 1 and the one at 300 is not higher.
  EXPECT_EQ(as_pairs(division_candidates(symbols, 256, 2, 65535)), (Pairs{{100, 24}, {200, 24}}));
  // w = 9: kept are 1 (16) and 100 (36); 200 (36) takes the first slot from
  // 1; the long run at 300 (1201) replaces the first of the two equally low,
  // which is now 200.
  std::vector<uint8_t> with_run = blocks_of({{'a', 100}, {'b', 100}, {'c', 100}, {'d', 300}});
  EXPECT_EQ(as_pairs(division_candidates(with_run, 256, 2, 255)), (Pairs{{100, 36}, {300, 1201}}));
}

std::vector<uint8_t> mixed_symbols(int count, int distinct, uint32_t seed) {
  std::vector<uint8_t> symbols;
  uint32_t x = seed;
  for (int i = 0; i < count; ++i) {
    x = x * 1103515245 + 12345;
    symbols.push_back(static_cast<uint8_t>('b' + (x >> 16) % distinct));
  }
  return symbols;
}

codec::LengthTable initial_byte_table() {
  codec::LengthTable table{};
  table.fill(8);
  return table;
}

// Piece lists as (type, start, count, symbol of a run piece or 0, group).
using PieceList = std::vector<std::tuple<int, uint32_t, uint32_t, int, int>>;

PieceList pieces_of(const SectionPlan& plan) {
  PieceList pieces;
  for (const SectionPiece& p : plan.pieces) {
    pieces.emplace_back(p.type, p.start, p.count, p.type == codec::kPieceRun ? p.symbol : 0,
                        p.group);
  }
  return pieces;
}

std::vector<uint8_t> counting(uint8_t first, int count) {
  std::vector<uint8_t> symbols;
  for (int i = 0; i < count; ++i) symbols.push_back(static_cast<uint8_t>(first + i));
  return symbols;
}

struct PlanCase {
  const char* name;
  std::vector<uint8_t> symbols;
  std::vector<uint32_t> cuts;
  PieceList pieces;
  uint64_t cost;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class PlanCaseTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanCaseTest, ChoosesTheKinds) {
  const PlanCase& c = GetParam();
  SectionPlan plan = plan_section(codec::kByteAlphabet, c.symbols, initial_byte_table(), c.cuts);
  EXPECT_FALSE(plan.flat_code);
  EXPECT_EQ(pieces_of(plan), c.pieces);
  EXPECT_EQ(plan.cost, c.cost);
}

constexpr int kFlat = codec::kPieceFlat;
constexpr int kRun = codec::kPieceRun;
constexpr int kTable = codec::kPieceTable;

// Costs in bits, byte alphabet (index width 8, count width 6). A table group
// of two neighbouring symbols gets lengths 1 and 1, a rotation (8 bits) to
// its two symbols and form B with one delta value (22): 22 + 6 + NUM(R) + 8
// + 2 x 4 + n = 44 + NUM(R) + n for n symbols. Four neighbours of lengths 2
// cost 52 + NUM(R) + 2n the same way. A flat stretch costs 8n, plus
// 2 + NUM(R) unless a flat stretch precedes it; a run 8 + 2 + NUM(R).
INSTANTIATE_TEST_SUITE_P(Cases, PlanCaseTest,
                         ::testing::Values(
                             // Three stretches of 40 over {a,b}, then 64 over {c,d}. First: one
                             // group to the end (52 + 8 + 368 = 428) beats flat + the rest.
                             // Second: plan 3, the group [0,80) (44 + 8 + 80) and the rest as
                             // one (52 + 7 + 208): 399, below plan 0's 428; the stretch joins G.
                             // Third: plan 3 again, [0,120) (172) and [120,184) (44 + 6 + 64):
                             // 286. Last: plan 2 at the same 286 starts the new group.
                             PlanCase{"PlanThreeLetsTheGroupGrowFurther",
                                      joined({repeated({'a', 'b'}, 60), repeated({'c', 'd'}, 32)}),
                                      {40, 80, 120},
                                      {{kTable, 0, 120, 0, 0}, {kTable, 120, 64, 0, 1}},
                                      286},
                             // 8 symbols over {a,b}, then 96 over {c,d}. At the first stretch no
                             // group is open: plan 1, flat (64 + 2 + 7) and the rest as a group
                             // (44 + 7 + 96), costs 220; plan 2, one group (lengths c 1, d 2, a 3,
                             // b 3: 168 bits, table form B at 28), 28 + 6 + 7 + 8 + 16 + 168 =
                             // 233. A group of the first stretch alone is no plan here.
                             PlanCase{"WithoutAGroupThereIsNoPlanThreeOrFour",
                                      joined({repeated({'a', 'b'}, 4), repeated({'c', 'd'}, 48)}),
                                      {8},
                                      {{kFlat, 0, 8, 0, -1}, {kTable, 8, 96, 0, 0}},
                                      220},
                             // A run of y, 16 different symbols, one z, 16 more. Groups of
                             // symbols seen once cost more than flat stretches, so: run (8 + 2 +
                             // 7), flat (128 + 2 + 6), z as a run although a flat symbol after a
                             // flat stretch would cost 8 (8 + 2 + 5), flat (128 + 2 + 4): 302.
                             PlanCase{"AStretchOfOneSymbolIsARun",
                                      joined({repeated({'y'}, 64), counting(0x00, 16),
                                              repeated({'z'}, 1), counting(0x10, 16)}),
                                      {64, 80, 81},
                                      {{kRun, 0, 64, 'y', -1},
                                       {kFlat, 64, 16, 0, -1},
                                       {kRun, 80, 1, 'z', -1},
                                       {kFlat, 81, 16, 0, -1}},
                                      302}),
                         [](const ::testing::TestParamInfo<PlanCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(BlockEncoderDivisionTest, AStretchOfOneSymbolGoesAsARunPiece) {
  std::vector<uint8_t> symbols(1000, 'a');
  std::vector<uint8_t> rest = mixed_symbols(1000, 4, 1);
  symbols.insert(symbols.end(), rest.begin(), rest.end());
  std::vector<uint32_t> cuts = {1000};
  SectionPlan plan = plan_section(codec::kByteAlphabet, symbols, initial_byte_table(), cuts);
  ASSERT_FALSE(plan.flat_code);
  ASSERT_EQ(plan.pieces.size(), 2u);
  EXPECT_EQ(plan.pieces[0].type, codec::kPieceRun);
  EXPECT_EQ(plan.pieces[0].symbol, 'a');
  EXPECT_EQ(plan.pieces[0].count, 1000u);
  EXPECT_EQ(plan.pieces[1].type, codec::kPieceTable);
  EXPECT_EQ(plan.pieces[1].count, 1000u);
  ASSERT_EQ(plan.groups.size(), 1u);
  EXPECT_TRUE(plan.groups[0].table.usable());
}

TEST(BlockEncoderDivisionTest, CountsAboveSixteenBitsAreTakenAsTheLargest) {
  // 66,000 a and 10 b in one stretch: one table group of two neighbouring
  // symbols (44 + NUM(R) + coded bits, as in the cases above), its coded
  // bits those of the counts 65,535 and 10.
  std::vector<uint8_t> symbols(66000, 'a');
  symbols.insert(symbols.begin() + 1000, 10, 'b');
  SectionPlan plan = plan_section(codec::kByteAlphabet, symbols, initial_byte_table(), {});
  ASSERT_FALSE(plan.flat_code);
  EXPECT_EQ(pieces_of(plan), (PieceList{{kTable, 0, 66010, 0, 0}}));
  EXPECT_EQ(plan.cost, 44u + codec::bounded_number_width(66010) + 65535 + 10);
}

TEST(BlockEncoderDivisionTest, AGroupOfOneDistinctSymbolIsNeverATable) {
  // Two stretches of the same symbol: no table could hold it.
  std::vector<uint8_t> symbols(5000, 'z');
  std::vector<uint32_t> cuts = {2500};
  SectionPlan plan = plan_section(codec::kByteAlphabet, symbols, initial_byte_table(), cuts);
  ASSERT_FALSE(plan.flat_code);
  EXPECT_TRUE(plan.groups.empty());
  uint32_t covered = 0;
  for (const SectionPiece& piece : plan.pieces) {
    EXPECT_EQ(piece.type, codec::kPieceRun);
    EXPECT_EQ(piece.symbol, 'z');
    covered += piece.count;
  }
  EXPECT_EQ(covered, 5000u);
}

TEST(BlockEncoderDivisionTest, PiecesCoverTheSectionAndContinuationsFollowTheirTable) {
  // Text-like, then noise over all bytes, then text-like again.
  std::vector<uint8_t> symbols = mixed_symbols(3000, 6, 2);
  for (int i = 0; i < 600; ++i) symbols.push_back(static_cast<uint8_t>(i * 97));
  std::vector<uint8_t> tail = mixed_symbols(3000, 6, 3);
  symbols.insert(symbols.end(), tail.begin(), tail.end());
  std::vector<uint32_t> cuts;
  for (const DivisionCandidate& c : division_candidates(symbols, 256, 62, 255))
    cuts.push_back(c.position);
  SectionPlan plan = plan_section(codec::kByteAlphabet, symbols, initial_byte_table(), cuts);
  ASSERT_FALSE(plan.flat_code);
  uint32_t next = 0;
  std::vector<bool> started(plan.groups.size(), false);
  for (const SectionPiece& piece : plan.pieces) {
    EXPECT_EQ(piece.start, next);
    next += piece.count;
    if (piece.type == codec::kPieceTable) started[piece.group] = true;
    if (piece.type == codec::kPieceContinued) {
      EXPECT_TRUE(started[piece.group]);
    }
  }
  EXPECT_EQ(next, symbols.size());
  EXPECT_LT(plan.cost, symbols.size() * 8);
}

}  // namespace
}  // namespace zop::encoder
