/*
 * Checks the two passes of a listing: selection writes a list file with the entries that the
 * specifications choose, then the archive is walked again and its entries are matched to those
 * lines. selected() shows the list file itself, while listed_names() reduces a finished listing to
 * its names. The last tests call the matching directly with list lines written by hand. Both
 * passes must agree on names, paths and drives, and the full-drive setting must be the same for
 * the reader and for the matching.
 */
#include "catalogue/archive_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_fixtures.h"

namespace zop::catalogue {
namespace {

using fixtures::build_archive;
using fixtures::entry;

// The list file that selection writes.
std::string selected(std::string_view archive, const std::vector<FileSpecification>& specs,
                     const ListOptions& options = {}) {
  // The reader gets its mode from the same option as the selection, so both treat drive prefixes
  // alike. An entry's line in the result is path and name, four blanks and a line end.
  MemoryArchiveSource source(archive);
  ArchiveReader reader(source, options.selection.full_drive_info);
  SelectionList list(options.list);
  EXPECT_EQ(select_from_archive(reader, specs, options.selection, list), WalkResult::kDone);
  return list.file_bytes();
}

// Only the names of a listing's entry lines, one per line.
std::string listed_names(const std::string& listing) {
  // Starts after the column header and stops at the row of dashes before the totals. Only lines of
  // exactly 76 characters count as entries; others are passed over. Each name is followed by one
  // blank, so two entries give "ONE TWO ".
  std::string names;
  size_t at = listing_column_header().size();
  while (at < listing.size() && listing.compare(at, 12, "------------") != 0) {
    size_t end = listing.find("\r\n", at);
    std::string line = listing.substr(at, end - at);
    if (line.size() == 76) names += line.substr(0, line.find(' ')) + " ";
    at = end + 2;
  }
  return names;
}

// One entry directly in SUB\, one a level deeper, one without path and one in another directory,
// so each recursion setting selects a different set.
const std::string kSubArchive = build_archive({
    entry("X.C").path("SUB\\").flags(0xA0),
    entry("Y.C").path("SUB\\DEEP\\").flags(0xA0),
    entry("Z.C").flags(0x20),
    entry("T.EXE").path("BIN\\").flags(0xA0),
});

TEST(SelectFromArchive, RecursionSettingsDecideWhichPathsASpecificationReaches) {
  ListOptions plain;
  plain.selection.full_drive_info = false;
  EXPECT_EQ(selected(kSubArchive, {spec("SUB\\*.*")}, plain), "SUB\\X.C    \r\n");
  EXPECT_EQ(selected(kSubArchive, {spec("*.C")}, plain), "Z.C    \r\n");
  ListOptions r;
  r.selection.recurse_base = true;
  EXPECT_EQ(selected(kSubArchive, {spec("SUB\\*.*")}, r), "SUB\\X.C    \r\n");
  EXPECT_EQ(selected(kSubArchive, {spec("*.C")}, r),
            "SUB\\X.C    \r\nSUB\\DEEP\\Y.C    \r\nZ.C    \r\n");
  ListOptions s;
  s.selection.recurse_specified = true;
  EXPECT_EQ(selected(kSubArchive, {spec("SUB\\")}, s), "SUB\\X.C    \r\nSUB\\DEEP\\Y.C    \r\n");
  EXPECT_EQ(selected(kSubArchive, {spec("\\BIN\\*.EXE")}, s), "");
}

TEST(SelectFromArchive, SpecificationsAreTriedInOrderForEveryEntry) {
  ListOptions q;
  q.list.keep_doubled_names = true;
  // Two inclusions selecting one entry give two lines with -q.
  EXPECT_EQ(selected(kSubArchive, {spec("Z.C"), spec("*.C")}, q), "Z.C    \r\nZ.C    \r\n");
  // An exclusion after an inclusion removes its line; one before it does not.
  EXPECT_EQ(selected(kSubArchive, {spec("*.*"), spec("Z.C", SpecificationKind::kExclusion)}), "");
  // For Z.C the exclusion comes first and finds no line to remove, then *.* adds one. The other
  // entries have paths, which *.* doesn't reach without recursion.
  EXPECT_EQ(selected(kSubArchive, {spec("Z.C", SpecificationKind::kExclusion), spec("*.*")}),
            "Z.C    \r\n");
}

// Drive 3 is C:. In full-path mode D:*.* selects nothing, since A.C is on C: and B.C has no drive.
// Otherwise the stored drive is ignored and the specification's D: is put on both lines.
TEST(SelectFromArchive, LinesCarryTheEntryDriveInFullPathModeAndTheSpecificationsOtherwise) {
  std::string archive =
      build_archive({entry("A.C").drive(3).path("\\DOC\\").flags(0xA0), entry("B.C").flags(0x20)});
  ListOptions full;
  full.selection.full_drive_info = true;
  full.selection.recurse_base = true;
  EXPECT_EQ(selected(archive, {spec("*.*")}, full), "C:\\DOC\\A.C    \r\nB.C    \r\n");
  EXPECT_EQ(selected(archive, {spec("D:*.*")}, full), "");
  ListOptions plain;
  plain.selection.full_drive_info = false;
  plain.selection.recurse_base = true;
  EXPECT_EQ(selected(archive, {spec("D:*.*")}, plain), "D:\\DOC\\A.C    \r\nD:B.C    \r\n");
}

// An entry is selected when the mask covers its attributes. Mask 0x25 lacks bit 0x02, so
// HIDDEN.SYS with 0x22 drops out; 0x2F adds 0x08 and lets LABEL in. A name without extension is
// written with its dot, as "LABEL.".
TEST(SelectFromArchive, SkipsEntriesWithAttributesOutsideTheSearchMask) {
  std::string archive = build_archive(
      {entry("LABEL").flags(0x08), entry("HIDDEN.SYS").flags(0x22), entry("PLAIN.C").flags(0x20)});
  EXPECT_EQ(selected(archive, {spec("*.*")}), "HIDDEN.SYS    \r\nPLAIN.C    \r\n");
  ListOptions wh;
  wh.selection.search_attributes = 0x25;
  EXPECT_EQ(selected(archive, {spec("*.*")}, wh), "PLAIN.C    \r\n");
  ListOptions labels;
  labels.selection.search_attributes = 0x2F;
  EXPECT_EQ(selected(archive, {spec("*.*")}, labels),
            "LABEL.    \r\nHIDDEN.SYS    \r\nPLAIN.C    \r\n");
}

// Each line takes 12 + 4 + 2 = 18 bytes. After 3633 lines the list holds 65394 bytes, still below
// the capacity of 65408, so one more is added; at 65412 it is full and the remaining entries are
// left out. Doubled names must be kept, because all 3700 entries are alike.
TEST(SelectFromArchive, StopsSilentlyWhenTheListIsFull) {
  std::string archive;
  for (int i = 0; i < 3700; ++i) archive += entry("ABCDEFGH.EXT").bytes();
  ListOptions q;
  q.list.keep_doubled_names = true;
  q.list.capacity = 0xFF80;
  EXPECT_EQ(selected(archive, {spec("*.*")}, q).size(), 3634u * 18u);
}

TEST(ListWalk, AnEmptyArchiveHasNothingToDo) {
  EXPECT_EQ(list_archive("", {spec("*.*")}), kNothingToDo);
}

// The archive is one 28-byte header, and 27 bytes of it are kept.
TEST(ListWalk, ATruncatedHeaderIsTheReadErrorEvenDuringSelection) {
  std::string archive = build_archive({entry("A.C")});
  EXPECT_EQ(list_archive(archive.substr(0, 27), {spec("*.*")}), kReadError);
}

// The sizes tell the two SAME.C entries apart: "first" has 5 bytes, "second" 6. A single line is
// used up by the first entry, so the later one isn't listed; with doubled names kept, each entry
// has its own line.
TEST(ListWalk, EntriesOfTheSamePathAndNameListOnceAndTwiceWithQ) {
  std::string archive = build_archive(
      {entry("SAME.C").data("first"), entry("OTHER.C"), entry("SAME.C").data("second")});
  std::string once = list_archive(archive, {spec("*.*")});
  EXPECT_EQ(listed_names(once), "SAME.C OTHER.C ");
  EXPECT_NE(once.find("SAME.C                5"), std::string::npos);
  ListOptions q;
  q.list.keep_doubled_names = true;
  std::string twice = list_archive(archive, {spec("*.*")}, q);
  EXPECT_EQ(listed_names(twice), "SAME.C OTHER.C SAME.C ");
  EXPECT_NE(twice.find("SAME.C                6"), std::string::npos);
}

// The first two selected names are dropped and the next three kept, so "6" is left out by the take
// limit.
TEST(ListWalk, SkipTwoTakeThreeListsTheThirdToFifthEntries) {
  std::string archive =
      build_archive({entry("1"), entry("2"), entry("3"), entry("4"), entry("5"), entry("6")});
  ListOptions options;
  options.list.skip_names = 2;
  options.list.take_names = 3;
  EXPECT_EQ(listed_names(list_archive(archive, {spec("*.*")}, options)), "3 4 5 ");
}

// The list file writes MAKEFILE as "MAKEFILE.", and the second pass must still pair that line with
// the entry. "*" without a dot selects just the names that have no extension, so MAKEFILE.BAK is
// missing from the second result.
TEST(ListWalk, NamesWithoutExtensionMatchTheirEntriesAgain) {
  std::string archive = build_archive({entry("MAKEFILE").data("all:"), entry("MAKEFILE.BAK"),
                                       entry("README").path("SRC\\").flags(0xA0)});
  ListOptions r;
  r.selection.recurse_base = true;
  EXPECT_EQ(listed_names(list_archive(archive, {spec("*.*")}, r)), "MAKEFILE MAKEFILE.BAK README ");
  EXPECT_EQ(listed_names(list_archive(archive, {spec("*")}, r)), "MAKEFILE README ");
}

TEST(ListWalk, ASubGroupInterruptedByABaseEntryKeepsItsPath) {
  std::string archive = build_archive({entry("ONE.C").path("SUB\\").flags(0xA0),
                                       entry("BASE.C").flags(0x20), entry("TWO.C").flags(0xA0)});
  EXPECT_EQ(selected(archive, {spec("SUB\\")}), "SUB\\ONE.C    \r\nSUB\\TWO.C    \r\n");
  EXPECT_EQ(listed_names(list_archive(archive, {spec("SUB\\")})), "ONE.C TWO.C ");
}

TEST(ListWalk, ConcatenatedArchivesListAsOne) {
  std::string first = build_archive({entry("ONE").path("A\\").flags(0xA0)});
  std::string second = build_archive({entry("TWO")});
  ListOptions r;
  r.selection.recurse_base = true;
  std::string listing = list_archive(first + second, {spec("*.*")}, r);
  EXPECT_EQ(listed_names(listing), "ONE TWO ");
  EXPECT_NE(listing.find("\r\n2 file(s)"), std::string::npos);
}

// Five of the ten data bytes are missing, but the listed sizes come from the header, so both still
// show 10.
TEST(ListWalk, ACutInsideTheLastEntrysDataListsThatEntryAndEndsNormally) {
  std::string archive = build_archive({entry("ONE"), entry("TWO").data("0123456789")});
  std::string listing = list_archive(archive.substr(0, archive.size() - 5), {spec("*.*")});
  EXPECT_EQ(listed_names(listing), "ONE TWO ");
  EXPECT_NE(listing.find("TWO                  10         10 1.000"), std::string::npos);
}

// The one line names C, so A and B are passed over. The second call finds no line left and reports
// none.
TEST(NextSelectedEntry, PassesOverEntriesWhoseLinesAreMissing) {
  std::string archive = build_archive({entry("A"), entry("B"), entry("C")});
  MemoryArchiveSource source(archive);
  ArchiveReader reader(source, true);
  MemoryListFileSource list_file("C.    \r\n");
  ListFileReader lines(list_file);
  ASSERT_EQ(next_selected_entry(reader, lines, true), NextSelected::kEntry);
  EXPECT_EQ(list_name(reader.header().name), "C.");
  EXPECT_EQ(next_selected_entry(reader, lines, true), NextSelected::kNone);
}

// The search only moves forward. The line for B uses up the archive to its end, so the line for A
// is never matched: list lines have to stand in archive order.
TEST(NextSelectedEntry, ALineWithoutMatchEndsAtTheArchiveEnd) {
  std::string archive = build_archive({entry("A"), entry("B")});
  MemoryArchiveSource source(archive);
  ArchiveReader reader(source, true);
  MemoryListFileSource list_file("B.    \r\nA.    \r\n");
  ListFileReader lines(list_file);
  ASSERT_EQ(next_selected_entry(reader, lines, true), NextSelected::kEntry);
  EXPECT_EQ(next_selected_entry(reader, lines, true), NextSelected::kNone);
}

TEST(LineMatchesEntry, FollowsTheDriveRuleOfEachMode) {
  std::string archive =
      build_archive({entry("A.C").drive(3).path("\\D\\").flags(0xA0), entry("B.C").flags(0x20)});
  MemoryArchiveSource source(archive);
  ArchiveReader full(source, true);
  ASSERT_EQ(full.read_next_entry(), ReadResult::kEntry);
  EXPECT_TRUE(line_matches_entry(parse_list_line("C:\\D\\A.C    \r\n"), full, true));
  EXPECT_TRUE(line_matches_entry(parse_list_line("\\D\\A.C    \r\n"), full, true));
  EXPECT_FALSE(line_matches_entry(parse_list_line("D:\\D\\A.C    \r\n"), full, true));
  EXPECT_FALSE(line_matches_entry(parse_list_line("C:A.C    \r\n"), full, true));
  ASSERT_EQ(full.read_next_entry(), ReadResult::kEntry);
  // An entry without flag 0x80 has no path and no drive.
  EXPECT_TRUE(line_matches_entry(parse_list_line("B.C    \r\n"), full, true));
  // B.C has no drive, so a line with C: fails in full-path mode. In the other mode the drive of
  // the line isn't compared and the same line matches.
  EXPECT_FALSE(line_matches_entry(parse_list_line("C:B.C    \r\n"), full, true));
  EXPECT_TRUE(line_matches_entry(parse_list_line("C:B.C    \r\n"), full, false));
}

}  // namespace
}  // namespace zop::catalogue
