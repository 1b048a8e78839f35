/*
 * Follows the condition options from their text to a decision about a file. parse_conditions turns
 * the letters into a table of ten decisions, evaluate_conditions finds the first condition that
 * holds and does not say proceed, and condition_message words that condition for the user. The
 * tests feed tables of cases through these steps and compare the decisions as short strings of
 * letters.
 */
#include <gtest/gtest.h>

#include "catalogue/condition_table.h"

namespace zop::catalogue {
namespace {

// The ten decisions as letters: p proceed, s skip, q query.
std::string letters_of(const ConditionTable& table) {
  std::string text;
  // The letters come out in the table's own order, so a position in the string is a condition's
  // index.
  for (Decision d : table.decisions) text += d == Decision::kProceed ? 'p' : d == Decision::kSkip ? 's' : 'q';
  return text;
}

TEST(ConditionSyntax, QueryPrefixLettersAndTheirQ) {
  struct Case {
    std::string text;
    std::string table;  // conditions 0 1 O N T A S L D E
    // Characters consumed. "onq-c" uses 3 and stops at the '-'; "1R" uses 1, since R is no
    // condition.
    size_t used;
  } cases[] = {
      {"", "pppppppppp", 0},       {"q", "qqqqqqqqqq", 1},     {"01", "sspppppppp", 2},
      {"0qn", "qppspppppp", 3},    {"1q0", "sqpppppppp", 3},   {"1q", "pqpppppppp", 2},
      {"q1", "qsqqqqqqqq", 2},     {"ONTASLDE", "ppssssssss", 8},
      {"onq-c", "ppsqpppppp", 3},  {"1R", "pspppppppp", 1},    {"0Q1q", "qqpppppppp", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts from a table that queries on condition 1, to show that parsing replaces the old
    // decisions: even the empty text leaves ten p's. A leading q sets all ten to query, and a q
    // behind a letter changes that letter alone, so "q1" gives one s among q's and "0qn" gives q
    // for 0 and s for N.
    ConditionTable table = default_overwrite_conditions();
    EXPECT_EQ(parse_conditions(c.text, table), c.used);
    EXPECT_EQ(letters_of(table), c.table);
  }
}

TEST(ConditionTable, Defaults) {
  EXPECT_EQ(letters_of(default_overwrite_conditions()), "pqpppppppp");
  // One of conditions 0 and 1 holds for any file, so this default skips in either case.
  EXPECT_EQ(letters_of(default_delete_conditions()), "sspppppppp");
}

TEST(ConditionEvaluation, FirstSkipOrQueryInTheFixedOrder) {
  // `older` and `newer` differ only in time, `older` and `shorter` only in length, so a case can
  // vary one fact at a time.
  const FileFacts older{stamp_of(0x3000, 0x1000), 100};
  const FileFacts newer{stamp_of(0x3000, 0x2000), 100};
  const FileFacts shorter{stamp_of(0x3000, 0x1000), 50};
  struct Case {
    std::string options;
    bool exists;
    FileFacts destination;
    FileFacts source;
    Decision decision;
    uint8_t condition;
  } cases[] = {
      {"1q", false, {}, older, Decision::kProceed, kDestinationMissing},
      {"1q", true, older, older, Decision::kQuery, kDestinationExists},
      {"q", false, {}, older, Decision::kQuery, kDestinationMissing},
      {"n", true, older, older, Decision::kSkip, kNewer},  // same date counts as newer
      {"n", true, older, newer, Decision::kProceed, kSameLength},
      {"nq", true, newer, older, Decision::kQuery, kNewer},
      {"o", true, older, newer, Decision::kSkip, kOlder},
      {"t", true, older, newer, Decision::kSkip, kDateDiffers},
      {"a", true, older, older, Decision::kSkip, kSameDate},
      {"s", true, shorter, older, Decision::kSkip, kShorter},
      {"l", true, older, shorter, Decision::kSkip, kLonger},
      {"dq", true, shorter, older, Decision::kQuery, kLengthDiffers},
      {"e", true, older, older, Decision::kSkip, kSameLength},
      {"0", false, {}, older, Decision::kSkip, kDestinationMissing},
      {"01", true, older, older, Decision::kSkip, kDestinationExists},
      {"ts", true, shorter, newer, Decision::kSkip, kDateDiffers},  // T comes before S
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ConditionTable table;
    parse_conditions(c.options, table);
    Evaluation result = evaluate_conditions(table, c.exists, c.destination, c.source);
    EXPECT_EQ(result.decision, c.decision);
    // A proceed result has no deciding condition, so the value in such a row is only a filler.
    if (c.decision != Decision::kProceed) {
      EXPECT_EQ(result.condition, c.condition);
    }
  }
}

TEST(ConditionEvaluation, DatesCompareAsOneNumberWithTheDateHigh) {
  ConditionTable table;
  parse_conditions("o", table);
  // An earlier date with a later time is still older.
  FileFacts destination{stamp_of(0x3000, 0xB000), 1};
  FileFacts source{stamp_of(0x3001, 0x0000), 1};
  EXPECT_EQ(evaluate_conditions(table, true, destination, source).decision, Decision::kSkip);
}

TEST(ConditionMessages, EqualValuesChangeTheNewerAndLongerTexts) {
  // The first facts passed are the destination's, the second the source's, as in
  // evaluate_conditions.
  FileFacts a{100, 10};
  FileFacts b{200, 20};
  EXPECT_EQ(condition_message(kDestinationMissing, a, b), "doesn't exist");
  EXPECT_EQ(condition_message(kNewer, b, a), "was newer");
  EXPECT_EQ(condition_message(kNewer, a, a), "is the same date");
  EXPECT_EQ(condition_message(kLonger, b, a), "was longer");
  EXPECT_EQ(condition_message(kLonger, a, a), "is the same length");
  EXPECT_EQ(condition_message(kLengthDiffers, a, b), "has different length");
}

}  // namespace
}  // namespace zop::catalogue
