/*
 * Checks how a selection list formats its lines and which names it keeps. build_line is tested
 * alone first, since add_line compares and stores lines of that form. The list tests then follow
 * inclusions and exclusions through the skip and take counters, the duplicate check and the
 * capacity limit, and compare file_bytes with the exact contents expected. The list keeps its
 * state between calls, so the order of the added names is part of each case.
 */
#include "catalogue/selection_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"

namespace zop::catalogue {
namespace {

using fixtures::dos_name;

SpecificationKind constexpr kIn = SpecificationKind::kInclusion;
SpecificationKind constexpr kOut = SpecificationKind::kExclusion;

// Four mark characters stand between the name and the CR LF. They are blanks by default, and drive
// 0 writes no drive.
TEST(SelectionLine, HoldsDrivePathTrimmedNameDotExtensionMarksAndLineEnd) {
  SelectionList list({});
  EXPECT_EQ(list.build_line(3, "\\DOC\\", dos_name("README.TXT")), "C:\\DOC\\README.TXT    \r\n");
  EXPECT_EQ(list.build_line(0, "", dos_name("A.C")), "A.C    \r\n");
  // Without extension the dot stays.
  EXPECT_EQ(list.build_line(0, "SUB\\", dos_name("MAKEFILE")), "SUB\\MAKEFILE.    \r\n");
}

TEST(SelectionLine, ModifyCommandsStartWithMarksTwoAndFourSet) {
  SelectionList list({.marks = MarkPattern::kModify});
  // A set mark is a tab and a clear one a blank.
  EXPECT_EQ(list.build_line(0, "", dos_name("A.C")), "A.C \t \t\r\n");
}

// Drive 2, path 64, name with dot and extension 12, marks 4 and line end 2 make 84.
TEST(SelectionLine, TheLongestLineIsEightyFourBytes) {
  SelectionList list({});
  std::string path;
  for (int i = 0; i < 4; ++i) path += "DIRNAME1.EXT\\";
  path += "ABCDEFGHIJK\\";
  ASSERT_EQ(path.size(), 64u);
  EXPECT_EQ(list.build_line(26, path, dos_name("FILENAME.EXT")).size(), 84u);
}

// The path is part of the comparison, so A.C without a path is not a duplicate of SUB\A.C.
TEST(SelectionList, DropsADuplicateUnlessDoubledNamesAreKept) {
  SelectionList once({});
  EXPECT_EQ(once.add_line(0, "SUB\\", dos_name("A.C"), kIn), AddResult::kRoom);
  once.add_line(0, "SUB\\", dos_name("A.C"), kIn);
  once.add_line(0, "", dos_name("A.C"), kIn);
  EXPECT_EQ(once.file_bytes(), "SUB\\A.C    \r\nA.C    \r\n");

  SelectionList twice({.keep_doubled_names = true});
  twice.add_line(0, "SUB\\", dos_name("A.C"), kIn);
  twice.add_line(0, "SUB\\", dos_name("A.C"), kIn);
  EXPECT_EQ(twice.file_bytes(), "SUB\\A.C    \r\nSUB\\A.C    \r\n");
  EXPECT_EQ(twice.line_count(), 2u);
}

// Returns the complete contents of the list, not just the new lines, so a second call on the same
// list shows the effect of both.
std::string added(SelectionList& list,
                  const std::vector<std::pair<const char*, SpecificationKind>>& lines) {
  for (const auto& [name, kind] : lines) list.add_line(0, "", dos_name(name), kind);
  return list.file_bytes();
}

TEST(SelectionList, SkipAndTakeCountersPickTheThirdToFifthCandidates) {
  SelectionList list({.skip_names = 2, .take_names = 3});
  EXPECT_EQ(added(list, {{"1", kIn}, {"2", kIn}, {"3", kIn}, {"4", kIn}, {"5", kIn}, {"6", kIn}}),
            "3.    \r\n4.    \r\n5.    \r\n");
}

TEST(SelectionList, SkipAndTakeCountAllCandidatesExclusionsAndDuplicatesToo) {
  // A is skipped, B is the first take and its exclusion the second, which removes B again. C comes
  // too late, so the list ends empty.
  SelectionList list({.skip_names = 1, .take_names = 2});
  // The exclusion uses up the second take.
  EXPECT_EQ(added(list, {{"A", kIn}, {"B", kIn}, {"B", kOut}, {"C", kIn}}), "");
  // A skipped exclusion removes nothing; a duplicate uses up a take.
  SelectionList second({.skip_names = 1, .take_names = 2});
  EXPECT_EQ(added(second, {{"X", kOut}, {"A", kIn}, {"A", kIn}, {"B", kIn}}), "A.    \r\n");
}

TEST(SelectionList, AnExclusionRemovesTheFirstEqualLineOnly) {
  SelectionList list({.keep_doubled_names = true});
  EXPECT_EQ(added(list, {{"A", kIn}, {"B", kIn}, {"A", kIn}, {"A", kOut}}), "B.    \r\nA.    \r\n");
  EXPECT_EQ(list.line_count(), 2u);
  // An exclusion that meets nothing adds nothing; a later inclusion adds again.
  EXPECT_EQ(added(list, {{"C", kOut}, {"A", kOut}, {"A", kIn}}), "B.    \r\nA.    \r\n");
}

TEST(SelectionList, ReportsFullOnceItHoldsItsCapacity) {
  // One memory segment less 128 bytes, as a DOS list had.
  SelectionList list({.keep_doubled_names = true, .capacity = 0xFF80});
  // "ABCDEFGH.EXT" + marks + CR LF = 18 bytes: 3633 lines hold 65,394 bytes.
  for (int i = 0; i < 3633; ++i) {
    ASSERT_EQ(list.add_line(0, "", dos_name("ABCDEFGH.EXT"), kIn), AddResult::kRoom);
  }
  // 65,394 bytes are still below the capacity of 65,408, and one more line makes 65,412. The line
  // that reaches the limit is stored whole and reported as kFull, so the contents may exceed the
  // capacity by part of a line.
  EXPECT_EQ(list.add_line(0, "", dos_name("ABCDEFGH.EXT"), kIn), AddResult::kFull);
  EXPECT_EQ(list.file_bytes().size(), 65412u);
  EXPECT_TRUE(list.full());
}

TEST(SelectionList, GrowsPastOneMemorySegmentAndTakesEveryNameByDefault) {
  constexpr int kNames = 70000;  // 70,000 lines of 11 to 13 bytes: over 800,000 bytes
  const auto line_of = [](int i) { return "SUB\\" + std::to_string(i) + ".C    \r\n"; };
  const auto add = [](SelectionList& list, int i, SpecificationKind kind) {
    return list.add_line(0, "SUB\\", dos_name(std::to_string(i) + ".C"), kind);
  };
  SelectionList list({});
  for (int i = 0; i < kNames; ++i) ASSERT_EQ(add(list, i, kIn), AddResult::kRoom);
  // Every third line out again, then each name a second time: a duplicate
  // is dropped, a removed line comes back at the end.
  for (int i = 0; i < kNames; i += 3) add(list, i, kOut);
  // Two thirds of the names are still present and are dropped as duplicates. The 23,334 removed
  // ones are appended in rising order, which restores the count to 70,000.
  for (int i = 0; i < kNames; ++i) add(list, i, kIn);
  std::string expected;
  for (int i = 0; i < kNames; ++i) {
    if (i % 3 != 0) expected += line_of(i);
  }
  for (int i = 0; i < kNames; i += 3) expected += line_of(i);
  EXPECT_EQ(list.line_count(), static_cast<size_t>(kNames));
  EXPECT_FALSE(list.full());
  // Compared inside EXPECT_TRUE so that a failure does not print both of the very long strings.
  EXPECT_TRUE(list.file_bytes() == expected);
}

}  // namespace
}  // namespace zop::catalogue
