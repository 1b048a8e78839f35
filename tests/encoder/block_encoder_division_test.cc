// Division candidates and the piece lists planned from them.
#include <gtest/gtest.h>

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
  // w = 3: at 100 the two sides differ completely (score 2 x 6), at 101 the
  // score falls.
  std::vector<uint8_t> symbols = blocks_of({{'a', 100}, {'b', 100}});
  EXPECT_EQ(as_pairs(division_candidates(symbols, 256, 62, 65535)), (Pairs{{101, 12}}));
}

TEST(BlockEncoderDivisionTest, LongRunsMakeCandidatesAtTheirEdges) {
  // w = 14; runs of 300 reach engine_h3 (255): score max(4 x 300, ...) + 1.
  // Position 0 never is a candidate; the end of one run is the start of the next.
  std::vector<uint8_t> symbols = blocks_of({{'a', 300}, {'b', 300}, {'a', 300}});
  EXPECT_EQ(as_pairs(division_candidates(symbols, 256, 62, 255)),
            (Pairs{{300, 1201}, {600, 1201}}));
  // Shorter than engine_h3: only the falls after the peaks.
  EXPECT_EQ(as_pairs(division_candidates(symbols, 256, 62, 301)), (Pairs{{301, 56}, {601, 56}}));
}

TEST(BlockEncoderDivisionTest, OnlyStrictlyHigherScoresReplaceKeptCandidates) {
  std::vector<uint8_t> symbols = blocks_of({{'a', 100}, {'b', 100}, {'c', 100}, {'d', 100}});
  // w = 6: three equal peaks of 24; with room for two, the first two stay.
  EXPECT_EQ(as_pairs(division_candidates(symbols, 256, 2, 65535)), (Pairs{{101, 24}, {201, 24}}));
  // w = 9: a higher third candidate (a long run) replaces the first of the
  // two lowest.
  std::vector<uint8_t> with_run = blocks_of({{'a', 100}, {'b', 100}, {'c', 100}, {'d', 300}});
  EXPECT_EQ(as_pairs(division_candidates(with_run, 256, 2, 255)),
            (Pairs{{201, 36}, {300, 1201}}));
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
  for (const DivisionCandidate& c : division_candidates(symbols, 256, 62, 255)) cuts.push_back(c.position);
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
