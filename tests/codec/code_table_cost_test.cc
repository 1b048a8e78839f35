#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/table_cost.h"

namespace zop::codec {
namespace {

DeltaHistogram histogram(std::initializer_list<std::pair<int, uint16_t>> entries) {
  DeltaHistogram h{};
  for (auto [value, count] : entries) h[value] = count;
  return h;
}

struct CostCase {
  const char* name;
  DeltaHistogram histogram;
  bool against_previous;
  uint16_t cost;
  uint8_t flags;
  uint8_t special_value;
};

void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

class TableCostTest : public ::testing::TestWithParam<CostCase> {};

TEST_P(TableCostTest, ChoosesTheCheapestFormWithItsTieRules) {
  const CostCase& c = GetParam();
  TableCost cost = table_cost(kTokenAlphabet, c.histogram, c.against_previous);
  EXPECT_EQ(cost.cost, c.cost);
  EXPECT_EQ(cost.flags, c.flags);
  if (c.flags & kTableDefaultOrEscape) {
    EXPECT_EQ(cost.special_value, c.special_value);
  }
}

// Token alphabet: index width 5, count width 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableCostTest,
    ::testing::Values(
        // A single used value is form B with its value set only.
        CostCase{"single_value_new_lengths", histogram({{5, 32}}), false, 22, kTableFormB, 0},
        CostCase{"single_value_identical_table", histogram({{0, 9}}), true, 22, kTableFormB, 0},
        // Lengths 1, 2, 2: default 0 costs 5 + 1 + 3 x 6 = 24; default 2
        // costs 5 + 5 + 1 + 1 x 6 = 17 (visiting 0, then 1); form B 25.
        CostCase{"form_a_with_default", histogram({{1, 1}, {2, 2}}), false, 17,
                 kTableDefaultOrEscape, 2},
        // Deltas visited from 11: 21, 0, 1. Default 0 costs 5 + 11 + 2 x 6 =
        // 28; the most frequent value is 0 itself (33); form B 65; escape 48.
        CostCase{"form_a_visits_from_11", histogram({{0, 20}, {1, 1}, {21, 1}}), true, 28, 0, 0},
        // The same histogram against a zero base visits 0, 1, ..., 21:
        // default 0 costs 5 + 20 + 12 = 37.
        CostCase{"form_a_visits_from_0", histogram({{0, 20}, {1, 1}, {21, 1}}), false, 37, 0, 0},
        // Form B (22 + 9) ties with default 14 (5 + 5 + 3 + 3 x 6) and wins.
        CostCase{"form_b_wins_tie_with_form_a", histogram({{14, 6}, {15, 3}}), true, 31,
                 kTableFormB, 0},
        // Form B 22 + 6x2 + 7x2 + 5x1 = 53; escape 16: 22 + 2 + 7 + 11 x (1 + 1) = 53.
        CostCase{"escape_wins_tie_with_form_b", histogram({{3, 6}, {16, 7}, {20, 5}}), false, 53,
                 kTableFormB | kTableDefaultOrEscape, 16},
        // Escape: the smallest of the most frequent values. Form B costs
        // 22 + 5 x 3 + 9 x 3 + 9 x 2 = 82; escape 7 costs 22 + 3 + 9 + the
        // codes of 1, 2, 3, 4 (3 bits), 6, 9 (2 bits) 32 + 14 flags = 80.
        CostCase{"escape_smallest_most_frequent",
                 histogram({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 9}, {9, 9}}), false, 80,
                 kTableFormB | kTableDefaultOrEscape, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableCostTest, FormAListedCountMustFitItsField) {
  // 64 symbols with delta 1 and 65 with delta 0 on the byte alphabet: form A
  // would list 64 entries, more than a 6-bit count holds, so form B it is.
  DeltaHistogram h = histogram({{0, 65}, {1, 64}});
  TableCost cost = table_cost(kByteAlphabet, h, false);
  EXPECT_EQ(cost.flags, kTableFormB);
  EXPECT_EQ(cost.cost, 22 + 129);
}

std::vector<uint8_t> zeros(int n) { return std::vector<uint8_t>(n, 0); }

TEST(TablePieceTest, TotalCostAddsHeaderCountUsedSymbolsAndCodedBits) {
  std::vector<uint16_t> counts(32, 0);
  for (int i = 0; i < 6; ++i) counts[i] = std::vector<uint16_t>{16, 8, 4, 2, 1, 1}[i];
  // Lengths 1, 2, 3, 4, 5, 5. Against zero: form B 22 + 3 + 3 + 2 + 2 + 2 + 2
  // = 36 (form A with default 5 costs 38). Against an all-zero previous
  // table the same form B costs the same, and P = 0 wins the tie.
  TablePiece piece = evaluate_table_piece(kTokenAlphabet, counts, zeros(32), 40);
  EXPECT_EQ(piece.flags, kTableFormB);
  EXPECT_EQ(piece.start, 0);
  EXPECT_EQ(piece.processed, 6);
  EXPECT_EQ(piece.coded_bits, 62u);
  // 36 + 6 + NUM(40) 6 bits + 4 x 6 used + 62.
  EXPECT_EQ(piece.cost, 36u + 6 + 6 + 24 + 62);
  EXPECT_EQ(piece.form_value(), kTableFormB + 1);
  EXPECT_EQ((std::vector<uint8_t>(piece.lengths.begin(), piece.lengths.begin() + 7)),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 5, 0}));
}

TEST(TablePieceTest, IdenticalPreviousTableIsTheSingleValueFormB) {
  std::vector<uint16_t> counts(32, 0);
  for (int i = 0; i < 6; ++i) counts[i] = std::vector<uint16_t>{16, 8, 4, 2, 1, 1}[i];
  std::vector<uint8_t> previous = zeros(32);
  for (int i = 0; i < 6; ++i) previous[i] = static_cast<uint8_t>(i == 5 ? 5 : i + 1);
  TablePiece piece = evaluate_table_piece(kTokenAlphabet, counts, previous, 65536);
  EXPECT_EQ(piece.flags, kTableAgainstPrevious | kTableFormB);
  // 22 + 6 + NUM(65536) 16 bits + 24 + 62.
  EXPECT_EQ(piece.cost, 22u + 6 + 16 + 24 + 62);
}

TEST(TablePieceTest, RotationStartsAfterTheLaterOfTwoEquallyLongZeroRuns) {
  // Used symbols 0, 11, 22 and 31 (lengths 2): zero runs 1..10 and 12..21 are
  // the longest; the later one counts, so processing starts at 22 and takes
  // 32 - 10 symbols (22 + 5 rotation bits is less than 32).
  std::vector<uint16_t> counts(32, 0);
  for (int symbol : {0, 11, 22, 31}) counts[symbol] = 1;
  TablePiece piece = evaluate_table_piece(kTokenAlphabet, counts, zeros(32), 4);
  EXPECT_EQ(piece.start, 22);
  EXPECT_EQ(piece.processed, 22);
  EXPECT_EQ(piece.flags, kTableRotation);
  // Form A default 0: 5 + (values 1, 2) - 1 + 4 x 6 = 30; then 6 + NUM(4) 2
  // bits + 5 rotation bits + 4 x 4 used + 8 coded bits.
  EXPECT_EQ(piece.cost, 30u + 6 + 2 + 5 + 16 + 8);
}

TEST(TablePieceTest, NoRotationWhenItDoesNotShortenTheTable) {
  std::vector<uint16_t> counts(32, 0);
  for (int symbol : {3, 14, 25}) counts[symbol] = symbol == 3 ? 2 : 1;
  TablePiece piece = evaluate_table_piece(kTokenAlphabet, counts, zeros(32), 3);
  EXPECT_EQ(piece.start, 0);
  EXPECT_EQ(piece.processed, 26);
  EXPECT_FALSE(piece.flags & kTableRotation);
}

TEST(TablePieceTest, GroupsWithoutTwoUsedSymbolsAreUnusable) {
  std::vector<uint16_t> counts(256, 0);
  TablePiece none = evaluate_table_piece(kByteAlphabet, counts, zeros(256), 100);
  EXPECT_EQ(none.cost, 16711680u);
  EXPECT_EQ(none.form_value(), 3);
  EXPECT_FALSE(none.usable());
  counts[200] = 100;
  TablePiece one = evaluate_table_piece(kByteAlphabet, counts, zeros(256), 100);
  EXPECT_FALSE(one.usable());
  counts[7] = 1;
  EXPECT_TRUE(evaluate_table_piece(kByteAlphabet, counts, zeros(256), 100).usable());
}

// The rotation and both histograms as first described: a walk around the
// table, modulo its size.
TablePiece plain_piece(const AlphabetParams& alphabet, const LengthTable& lengths, int used,
                       uint32_t coded_bits, const std::vector<uint8_t>& previous,
                       uint32_t remaining) {
  const int n = alphabet.size;
  int run_start = 0;
  int run_length = 0;
  int last_used = 0;
  for (int symbol = 0; symbol < n; ++symbol) {
    if (lengths[symbol] != 0) {
      last_used = symbol;
      continue;
    }
    if (lengths[(symbol + n - 1) % n] == 0) continue;
    int length = 0;
    while (lengths[(symbol + length) % n] == 0) ++length;
    if (length >= run_length) {
      run_start = symbol;
      run_length = length;
    }
  }
  TablePiece piece;
  piece.lengths = lengths;
  piece.coded_bits = coded_bits;
  const bool rotated = n - run_length + alphabet.index_width < last_used + 1;
  piece.start = static_cast<uint16_t>(rotated ? (run_start + run_length) % n : 0);
  piece.processed = static_cast<uint16_t>(rotated ? n - run_length : last_used + 1);
  DeltaHistogram new_lengths{};
  DeltaHistogram deltas{};
  for (int i = 0; i < piece.processed; ++i) {
    const int symbol = (piece.start + i) % n;
    ++new_lengths[lengths[symbol]];
    ++deltas[(lengths[symbol] + 22 - previous[symbol] % 22) % 22];
  }
  TableCost chosen = table_cost(alphabet, new_lengths, false);
  TableCost against = table_cost(alphabet, deltas, true);
  if (against.cost < chosen.cost) {
    chosen = against;
    chosen.flags |= kTableAgainstPrevious;
  }
  if (rotated) chosen.flags |= kTableRotation;
  piece.flags = chosen.flags;
  piece.special_value = chosen.special_value;
  piece.cost = chosen.cost + 6 + static_cast<uint32_t>(bounded_number_width(remaining)) +
               (rotated ? alphabet.index_width : 0) + 4 * static_cast<uint32_t>(used) + coded_bits;
  return piece;
}

TEST(TablePieceTest, RotationAndFormAsByAPlainWalkAroundTheTable) {
  std::mt19937 random(21);
  for (const AlphabetParams& alphabet : {kTokenAlphabet, kByteAlphabet}) {
    const int n = alphabet.size;
    for (int round = 0; round < 3000; ++round) {
      // Used symbols thin or dense, often none at either end, runs of equal
      // length to test the tie.
      LengthTable lengths{};
      const int density = 1 + static_cast<int>(random() % 8);
      const int low = static_cast<int>(random() % 3 == 0 ? random() % n : 0);
      const int high = static_cast<int>(random() % 3 == 0 ? random() % n : n);
      const int period = round % 5 == 0 ? 2 + static_cast<int>(random() % 6) : 0;
      int used = 0;
      for (int s = 0; s < n; ++s) {
        const bool on = period ? s % period == 0 : static_cast<int>(random() % 8) < density;
        if (!on || s < low || s >= high) continue;
        lengths[s] = static_cast<uint8_t>(1 + random() % 21);
        ++used;
      }
      if (used < 2) continue;
      std::vector<uint8_t> previous(n);
      for (uint8_t& length : previous) {
        // Now and then a value no length takes, read modulo 22.
        length = static_cast<uint8_t>(random() % 2 ? 0 : random() % (round % 16 == 0 ? 256 : 22));
      }
      const uint32_t remaining = 1 + random() % 70000;
      const uint32_t coded_bits = random() % 5000;
      const TablePiece piece =
          evaluate_table_lengths(alphabet, lengths, used, coded_bits, previous, remaining);
      const TablePiece expected =
          plain_piece(alphabet, lengths, used, coded_bits, previous, remaining);
      ASSERT_EQ(piece.start, expected.start) << "round " << round;
      ASSERT_EQ(piece.processed, expected.processed) << "round " << round;
      ASSERT_EQ(piece.flags, expected.flags) << "round " << round;
      ASSERT_EQ(piece.special_value, expected.special_value) << "round " << round;
      ASSERT_EQ(piece.cost, expected.cost) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace zop::codec
