// L and V as a user runs them: archives from the fixture builder in a
// sandbox, the listing compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/listing_format.h"
#include "format/archive_format.h"
#include "startup/help_text.h"
#include "support/archive_builder.h"
#include "support/cli_harness.h"

namespace zop::fixtures {
namespace {

using format::kFlagArchive;
using format::kFlagCurrentPath;

// The banner, the column header and the dashes are taken from the program's own text, so rewording
// them there does not break these tests. The messages written out below are compared literally.
const std::string kBanner(startup::banner_text());
// File names in messages are padded with blanks to 13 columns: the 7 characters of ARC.ZOP are
// followed by 6 blanks.
const std::string kProcessing = "\r\nProcessing archive: ARC.ZOP      \r\n";
// No line end is added after this one, unlike the dashes below: the first path or entry line
// follows it directly.
const std::string kHeader = catalogue::listing_column_header();
const std::string kDashes = std::string(catalogue::kListingDashes) + "\r\n";
// The normal exit's empty message.
const std::string kEnd = "\r\n";
// For entries that belong to a path or drive group. The flag is separate from the prefix, so an
// entry can carry it without a path of its own.
constexpr uint8_t kInSub = kFlagArchive | kFlagCurrentPath;

// The CRC-32 column of the data's checksum: low half first.
std::string crc_column(std::string_view data) {
  uint32_t value = entry_checksum(data);
  char text[9];
  // Each half fits four digits, so eight digits and the terminator fill the buffer. A checksum of
  // 0x89ABCDEF comes out as "cdef89ab".
  std::snprintf(text, sizeof text, "%04x%04x", value & 0xFFFF, value >> 16);
  return text;
}

// Uses the program's own formatter, so a comparison built on it proves which entries are listed
// and in what order, not how the columns look. The columns are pinned by the tests that spell
// their lines out.
std::string line(const TestEntry& entry) { return catalogue::entry_line(entry.header()); }

// What a list command prints for the given lines between its header and
// its dash line, with the totals line given.
std::string listing(const std::string& lines, const std::string& totals) {
  // The totals are passed without their line end but with the blank that closes the line. The
  // result ends in the two bytes of kEnd, and tests that expect a damage report insert it just
  // before them.
  return kBanner + kProcessing + kHeader + lines + kDashes + totals + "\r\n" + kEnd;
}

// Each call has a sandbox of its own, so no list file from one run can reach the next. A test
// whose runs must share files creates the sandbox itself.
CliResult run_on(const std::string& archive, std::vector<std::string> arguments,
                 std::string input = {}) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", archive);
  return sandbox.run(std::move(arguments), std::move(input));
}

TEST(ListCommand, ListsEveryColumnPathLinesAndTotalsByteForByte) {
  // The flags cover the attribute letters: 0x20 shows A, 0x04 S, 0x02 H and 0x80 the P before
  // them. The last letter is W for README.TXT, whose lowest bit is set, and R for the others.
  std::string archive = build_archive({
      entry("README.TXT").data("hello, world").flags(0x23).checksum(0x89ABCDEF),
      entry("A.C").path("SUB\\").flags(0xA0).data("abc").date(dos_date(1999, 12, 31)),
      entry("MAKEFILE")
          .flags(0x86)
          .time(dos_time(23, 59, 58))
          .original_length(1000)
          .data(std::string(512, 'x')),
      entry("LAST").flags(0x00).original_length(70000),
  });
  CliResult result = run_on(archive, {"v", "arc"});
  EXPECT_EQ(result.output,
            kBanner + kProcessing + kHeader +
                "README.TXT           12         12 1.000 03-04-05 12:34:56 cdef89ab     A-HW\r\n"
                "SUB\\\r\n"
                "A.C                   3          3 1.000 99-12-31 12:34:56 " +
                crc_column("abc") +
                " P   A--R\r\n"
                "MAKEFILE           1000        512 0.512 03-04-05 23:59:58 " +
                crc_column(std::string(512, 'x')) + " P   -SHR\r\n" +
                "LAST              70000          0 0.000 03-04-05 12:34:56 " + crc_column("") +
                "     ---R\r\n" + kDashes + "4 file(s)         71015        527 0.007 \r\n" + kEnd);
  EXPECT_EQ(result.exit_status, 0);
}

TEST(ListCommand, ConcatenatedArchivesListAsOne) {
  TestEntry x = entry("X.C").path("SUB\\").flags(kInSub).data("1");
  TestEntry y = entry("Y.C").data("22");
  TestEntry z = entry("Z.C").path("SUB\\").flags(kInSub).data("333");
  std::string first = build_archive({x});
  std::string second = build_archive({y, z});
  CliResult result = run_on(first + second, {"v", "arc"});
  EXPECT_EQ(result.output, listing("SUB\\\r\n" + line(x) + line(y) + "SUB\\\r\n" + line(z),
                                   "3 file(s)             6          6 1.000 "));
  EXPECT_EQ(result.exit_status, 0);
}

TEST(ListCommand, AnEmptyFileIsAnEmptyArchiveWithNothingToDo) {
  CliResult result = run_on("", {"l", "arc"});
  // Without a selected entry there is no column header, dash line or totals, and the closing empty
  // line is missing too.
  EXPECT_EQ(result.output, kBanner + kProcessing + "\r\nNothing to do!\r\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.files.size(), 1u);  // no list file was left behind
}

TEST(ListCommand, AMissingArchiveIsTheOpenErrorAndAbortsAtTheEndOfInput) {
  CliSandbox sandbox;
  CliResult result = sandbox.run({"l", "arc"});
  // The run has no input, so the question meets the end of input and takes it as Abort. The
  // processing notice is absent because the archive must be open before it is printed.
  EXPECT_EQ(result.output, kBanner +
                               "\r\nCan't open as source ARC.ZOP      \r\n"
                               "Retry, Ignore or Abort? \r\n\r\n");
  EXPECT_EQ(result.exit_status, 2);
}

TEST(ListCommand, AHeaderCutShortEndsTheRunWithTheReadError) {
  std::string archive = build_archive({entry("A.C").data("abc"), entry("B.C").data("de")});
  // Taking 2 bytes removes B.C's data, and the next 5 come off the end of its header.
  archive.resize(archive.size() - 2 - 5);  // B.C's header loses its last 5 bytes
  CliResult result = run_on(archive, {"l", "arc"});
  // A.C is intact but not listed: the error ends the run before the column header is printed. The
  // message comes without a question.
  EXPECT_EQ(result.output,
            kBanner + kProcessing + "\r\nCan't read next record from ARC.ZOP      \r\n\r\n");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.files.size(), 1u);
}

// Damage is never silent: the walk's early end is reported, with status 1,
// unless only padding follows (zeros and 0x1A, as disks and transfers leave).
TEST(ListCommand, DataCutShortStillListsTheLastEntryAndSaysSo) {
  TestEntry a = entry("A.C").data("abc");
  TestEntry b = entry("B.C").data("defgh");
  std::string archive = build_archive({a, b});
  // Leaves 2 of the 5 data bytes of B.C, hence the 3 missing bytes in the report.
  archive.resize(archive.size() - 3);
  CliResult result = run_on(archive, {"l", "arc"});
  // The totals come from the headers, so B.C still counts with its full 5 bytes: 3 + 5 = 8.
  std::string expected = listing(line(a) + line(b), "2 file(s)             8          8 1.000 ");
  expected.insert(expected.size() - 2,
                  "\r\nThe last entry lacks 3 bytes: the archive is cut short or damaged "
                  "(-hr reads on past damage)\r\n");
  EXPECT_EQ(result.output, expected);
  EXPECT_EQ(result.exit_status, 1);
}

TEST(ListCommand, AnEntrySizeBelowTheHeaderEndsTheArchiveQuietlyOnlyBeforePadding) {
  TestEntry a = entry("A.C").data("abc");
  const std::string listed = listing(line(a), "1 file(s)             3          3 1.000 ");
  struct Case {
    std::string after;  // the bytes after the first entry
    std::string report;
  };
  // Neither entry has data, so these are two headers of 28 bytes, the 56 of the report. C.C is
  // sound, but the walk stops at B.C and counts everything from there as unread.
  const std::string damaged = build_archive({entry("B.C").entry_size(10), entry("C.C")});
  // The 28 zeros are exactly one header with an entry size of 0. In the last case the "x" lies
  // beyond the first 28 bytes, so the whole rest has to be examined, and all 40 + 1 + 9 = 50 bytes
  // are reported, not just those from the "x" on.
  const std::vector<Case> cases = {
      {damaged,
       "\r\n56 bytes after the last entry were not read: the archive is damaged (-hr reads on "
       "past damage)\r\n"},
      {std::string(28, '\0'), ""},
      {std::string(100, '\0') + std::string(50, '\x1a'), ""},
      {std::string(40, '\0') + "x" + std::string(9, '\0'),
       "\r\n50 bytes after the last entry were not read: the archive is damaged (-hr reads on "
       "past damage)\r\n"},
  };
  for (const Case& c : cases) {
    CliResult result = run_on(build_archive({a}) + c.after, {"l", "arc"});
    std::string expected = listed;
    expected.insert(expected.size() - 2, c.report);
    // The length of the tail identifies the case in a failure: 56, 28, 150 or 50.
    EXPECT_EQ(result.output, expected) << c.after.size();
    EXPECT_EQ(result.exit_status, c.report.empty() ? 0 : 1);
  }
}

TEST(ListCommand, AnEntryTwiceInTheArchiveIsListedOnceUnlessMinusQ) {
  // Different lengths show which of the two was kept: 3 bytes in the totals mean the first, 8 mean
  // both.
  TestEntry first = entry("A.C").data("old");
  TestEntry second = entry("A.C").data("newer");
  std::string archive = build_archive({first, second});
  EXPECT_EQ(run_on(archive, {"l", "arc"}).output,
            listing(line(first), "1 file(s)             3          3 1.000 "));
  EXPECT_EQ(run_on(archive, {"l", "-q", "arc"}).output,
            listing(line(first) + line(second), "2 file(s)             8          8 1.000 "));
  // Two specifications selecting the same entry give one line too.
  EXPECT_EQ(run_on(archive, {"l", "arc", "A.C", "*.*"}).output,
            listing(line(first), "1 file(s)             3          3 1.000 "));
}

TEST(ListCommand, SkipTwoTakeThreeListsTheThirdToFifthCandidates) {
  std::vector<TestEntry> entries;
  std::string archive;
  for (char c = '1'; c <= '6'; ++c) {
    entries.push_back(entry(std::string(1, c) + ".C").data(std::string(1, c)));
    archive += entries.back().bytes();
  }
  // 1.C and 2.C are skipped, 3.C to 5.C are taken, and 6.C shows that the count also ends the
  // selection.
  CliResult result = run_on(archive, {"l", "-hs2", "-ht3", "arc"});
  EXPECT_EQ(result.output, listing(line(entries[2]) + line(entries[3]) + line(entries[4]),
                                   "3 file(s)             3          3 1.000 "));
}

TEST(ListCommand, PrefixRecognitionAtItsBorders) {
  // A 13-byte component is a path only in its 8.3 form, with the dot 9th.
  TestEntry full = entry("IN.C").path("ABCDEFGH.EXT\\").flags(kInSub).data("a");
  // A time whose low byte is a backslash, 13th from the header's start, is
  // still part of the header.
  TestEntry backslash_time = entry("T.C").time(0x615C).data("b");
  // Shows that the walk is still in step: had either border been misjudged, this header would be
  // read from the wrong offset.
  TestEntry after = entry("AFTER.C").data("c");
  std::string archive = build_archive({full, backslash_time, after});
  CliResult result = run_on(archive, {"v", "arc"});
  EXPECT_EQ(result.output,
            listing("ABCDEFGH.EXT\\\r\n" + line(full) + line(backslash_time) + line(after),
                    "3 file(s)             3          3 1.000 "));
  // 0x615C holds 12 in the hour bits, 10 in the minute bits and 28 in the two-second bits, so
  // 12:10:56 proves the backslash byte was read as part of the time.
  EXPECT_NE(line(backslash_time).find(" 12:10:56 "), std::string::npos);
}

TEST(ListCommand, AnEntryWithoutPathInsideAGroupKeepsTheGroupsPath) {
  TestEntry a = entry("A.C").path("SUB\\").flags(kInSub).data("a");
  TestEntry base = entry("B.C").data("bb");
  TestEntry c = entry("C.C").flags(kInSub).data("ccc");  // no prefix of its own
  std::string archive = build_archive({a, base, c});
  EXPECT_EQ(run_on(archive, {"l", "arc", "SUB\\*.*"}).output,
            listing("SUB\\\r\n" + line(a) + line(c), "2 file(s)             4          4 1.000 "));
  // Without recursion the base entry is all that "*.*" selects.
  EXPECT_EQ(run_on(archive, {"l", "arc"}).output,
            listing(line(base), "1 file(s)             2          2 1.000 "));
}

TEST(ListCommand, DrivePrefixesAreShownOnThePathLines) {
  TestEntry a = entry("A.C").drive(3).path("\\DOC\\").flags(kInSub).data("a");
  TestEntry b = entry("B.C").drive(4).flags(kInSub).data("b");
  CliResult result = run_on(build_archive({a, b}), {"v", "arc"});
  // Drives are numbered from 1 for A, so 3 is C: and 4 is D:. An entry with a drive and no path
  // still gets a line of its own.
  EXPECT_EQ(result.output, listing("C:\\DOC\\\r\n" + line(a) + "D:\r\n" + line(b),
                                   "2 file(s)             2          2 1.000 "));
  // -n leaves the paths out of the path lines, not the drives.
  EXPECT_EQ(run_on(build_archive({a, b}), {"v", "-n", "arc"}).output,
            listing("C:\r\n" + line(a) + "D:\r\n" + line(b),
                    "2 file(s)             2          2 1.000 "));
}

TEST(ListCommand, ExclusionsRemoveOnlyWhatWasSelectedBeforeThem) {
  TestEntry a = entry("A.C").data("a");
  TestEntry b = entry("B.C").data("b");
  std::string archive = build_archive({a, b});
  // Specifications apply from left to right. Here "*.*" has selected both entries before A.C is
  // taken out; in the next run nothing is selected yet when the exclusion is met, so it removes
  // nothing.
  EXPECT_EQ(run_on(archive, {"l", "arc", "*.*", "-x", "A.C"}).output,
            listing(line(b), "1 file(s)             1          1 1.000 "));
  EXPECT_EQ(run_on(archive, {"l", "arc", "-x", "A.C", "*.*"}).output,
            listing(line(a) + line(b), "2 file(s)             2          2 1.000 "));
  // Only exclusions: the implicit "*.*" comes after them.
  EXPECT_EQ(run_on(archive, {"l", "arc", "-x", "A.C"}).output,
            listing(line(a) + line(b), "2 file(s)             2          2 1.000 "));
}

TEST(ListCommand, TheKeptListFileFeedsTheNextRunNamesWithoutExtensionIncluded) {
  TestEntry makefile = entry("MAKEFILE").data("all:");
  TestEntry sub = entry("X.C").path("SUB\\").flags(kInSub).data("x");
  // Matches neither specification. If the second run ignored its list file, this entry would turn
  // up in the listing.
  TestEntry other = entry("OTHER.TXT").data("o");
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", build_archive({makefile, sub, other}));
  CliResult first = sandbox.run({"v", "-fSEL.LST", "arc", "MAKEFILE", "SUB\\"});
  EXPECT_EQ(first.output, listing(line(makefile) + "SUB\\\r\n" + line(sub),
                                  "2 file(s)             5          5 1.000 "));
  ASSERT_EQ(first.files.count("sel.lst"), 1u);
  // Each line is the name, four mark columns, blank here, and CR LF. A name without extension is
  // written with its dot, and the second run must still match it to MAKEFILE.
  EXPECT_EQ(first.files["sel.lst"], "MAKEFILE.    \r\nSUB\\X.C    \r\n");

  // L selects no subdirectories by default, so X.C is found only because the list file names it
  // with its path.
  CliResult second = sandbox.run({"l", "arc", "-uSEL.LST"});
  // The list file is opened when the specifications are read, after the notice.
  EXPECT_EQ(second.output, kBanner + kProcessing + "  Using list file SEL.LST      \r\n" + kHeader +
                               line(makefile) + "SUB\\\r\n" + line(sub) + kDashes +
                               "2 file(s)             5          5 1.000 \r\n" + kEnd);
  EXPECT_EQ(second.exit_status, 0);
  // The default list file is deleted at the end.
  EXPECT_EQ(second.files.count("zopnames.lst"), 0u);
}

TEST(ListCommand, TheSearchAttributesDecideWhichEntriesAreListed) {
  TestEntry plain = entry("PLAIN.C").data("p");
  TestEntry hidden = entry("HIDDEN.C").flags(0x22).data("h");
  // Has no data, so listing it raises the count to 3 while the totals stay at 2 bytes.
  TestEntry label = entry("DISK1").flags(0x08);
  std::string archive = build_archive({plain, hidden, label});
  EXPECT_EQ(run_on(archive, {"l", "arc"}).output,
            listing(line(plain) + line(hidden), "2 file(s)             2          2 1.000 "));
  EXPECT_EQ(run_on(archive, {"l", "-wh", "arc"}).output,
            listing(line(plain), "1 file(s)             1          1 1.000 "));
  EXPECT_EQ(run_on(archive, {"l", "-w&x", "arc"}).output,
            listing(line(plain) + line(hidden) + line(label),
                    "3 file(s)             2          2 1.000 "));
}

TEST(ListCommand, ADamagedEntrysRatioIsShownAsTheLargestTheFieldHolds) {
  TestEntry damaged = entry("BIG.C").original_length(1).data(std::string(20, 'z'));
  CliResult result = run_on(build_archive({damaged}), {"l", "arc"});
  // The true ratio, 20 / 1, does not fit the field. The line is spelled out because line() would
  // get the expected ratio from the formatter being tested.
  EXPECT_EQ(result.output, listing("BIG.C                 1         20 9.999 03-04-05 12:34:56 " +
                                       crc_column(std::string(20, 'z')) + "     A--R\r\n",
                                   "1 file(s)             1         20 9.999 "));
  // An impossible ratio is shown but not counted as damage: the entry's data is complete, so the
  // status stays 0.
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
}  // namespace zop::fixtures
