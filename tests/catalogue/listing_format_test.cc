/*
 * Checks the text of an archive listing, from single lines up to a complete listing. The first
 * half passes entry headers and paths straight to the line functions and compares their results
 * byte for byte. The second half builds small archives in memory and runs list_archive over them,
 * because path lines and totals depend on the entries that came before. Columns have fixed widths
 * and lines end in CR LF, so a change to one column means changing the expected strings as well.
 */
#include "catalogue/listing_format.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue_fixtures.h"

namespace zop::catalogue {
namespace {

using fixtures::dos_date;
using fixtures::dos_time;
using fixtures::entry;
using fixtures::TestEntry;

TEST(ListingHeader, IsTheTitleAndDashLinesAfterALineEnd) {
  EXPECT_EQ(listing_column_header(),
            "\r\n"
            "  Name        Original  Compressed Ratio   Date     Time    CRC-32  PGV Attr\r\n"
            "------------ ---------- ---------- ----- -------- -------- -------- --- ----\r\n");
  // Both constants are 76 characters without their line ends, the width of an entry line, which
  // keeps titles, dashes and values aligned.
  EXPECT_EQ(kListingTitles.size(), 76u);
  EXPECT_EQ(kListingDashes.size(), 76u);
}

struct LineCase {
  const char* what;
  TestEntry entry;
  std::string line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. A failing case then prints its label instead of a dump of the object's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class EntryLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(EntryLine, ShowsEveryColumn) {
  EXPECT_EQ(entry_line(GetParam().entry.header()), GetParam().line);
}

// The compressed column is the entry size less 28: 28 + 512 shows 512, and 512 / 1000 gives the
// ratio 0.512. The checksum appears with its low half first, so 0x2C4C3100 reads 31002c4c. Flag
// 0x80 puts the P in the PGV column and 0x20 the A in the attributes, while the low bits 0x03 turn
// the last two places from -R into HW. DOS times count in steps of two seconds, hence the even
// seconds. A ratio of 0 over 0 prints 0.000, but 5 over 0 gives the ceiling 9.999.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryLine,
    ::testing::Values(
        LineCase{
            "compressed_with_path",
            entry("README.TXT")
                .flags(0xA0)
                .date(dos_date(2003, 4, 5))
                .time(dos_time(12, 34, 56))
                .original_length(1000)
                .entry_size(28 + 512)
                .checksum(0x2C4C3100),
            "README.TXT         1000        512 0.512 03-04-05 12:34:56 31002c4c P   A--R\r\n"},
        LineCase{
            "lengths_only",
            entry("BIG.DAT")
                .flags(0x20)
                .date(dos_date(1999, 12, 31))
                .time(dos_time(23, 59, 58))
                .original_length(70000),
            "BIG.DAT           70000          0 0.000 99-12-31 23:59:58 ad9fa0aa     A--R\r\n"},
        LineCase{
            "empty_file",
            entry("EMPTY").flags(0x00).date(dos_date(1980, 1, 1)).time(dos_time(0, 0, 0)),
            "EMPTY                 0          0 0.000 80-01-01 00:00:00 ad9fa0aa     ---R\r\n"},
        LineCase{
            "read_only_hidden_archive", entry("A.C").flags(0x23).data("abc"),
            "A.C                   3          3 1.000 03-04-05 12:34:56 3100c42c     A-HW\r\n"},
        LineCase{
            "system_garbled_continuation", entry("ABCDEFGH.IJK").flags(0xD4).data("a"),
            "ABCDEFGH.IJK          1          1 1.000 03-04-05 12:34:56 cf00a0aa PGV -S-R\r\n"},
        // Damaged entries: a ratio of ten or more, a compressed size over an
        // original size of 0.
        LineCase{
            "ratio_ten", entry("BAD").original_length(10).entry_size(28 + 100),
            "BAD                  10        100 9.999 03-04-05 12:34:56 ad9fa0aa     A--R\r\n"},
        LineCase{
            "ratio_over_zero", entry("BAD").original_length(0).entry_size(28 + 5),
            "BAD                   0          5 9.999 03-04-05 12:34:56 ad9fa0aa     A--R\r\n"},
        LineCase{
            "ratio_truncated", entry("OK").original_length(3).entry_size(28 + 1),
            "OK                    3          1 0.333 03-04-05 12:34:56 ad9fa0aa     A--R\r\n"},
        // A name of blanks only.
        LineCase{
            "blank_name", entry("").flags(0x20),
            "                      0          0 0.000 03-04-05 12:34:56 ad9fa0aa     A--R\r\n"},
        LineCase{
            "control_bytes_in_name", entry(std::string("A\x01\x7F\xE9.\x1B", 6)).flags(0x20),
            "A??\xE9.?                0          0 0.000 03-04-05 12:34:56 ad9fa0aa     A--R\r\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// Drive 3 prints as C: and drive 0 prints no drive. A control byte in the path becomes a question
// mark, so a CR stored in an archive cannot break the listing line.
TEST(PathLine, ShowsDriveAndPathOrOnlyTheDriveWithoutPaths) {
  EXPECT_EQ(path_line(3, "\\DOC\\", false), "C:\\DOC\\\r\n");
  EXPECT_EQ(path_line(3, "\\DOC\\", true), "C:\r\n");
  EXPECT_EQ(path_line(0, "SUB\\", false), "SUB\\\r\n");
  EXPECT_EQ(path_line(0, "S\rB\\", false), "S?B\\\r\n");
}

// TWO.C stores no path of its own but has flag 0x80, so it belongs to the path already printed and
// gets no second path line. BASE.C lacks the flag, and nothing in the listing marks the return to
// the base.
TEST(ListingWalk, PrintsOnePathLineForAGroupAndNoneForTheBaseEntryAfterIt) {
  std::string archive = fixtures::build_archive({entry("ONE.C").path("SUB\\").flags(0xA0).data("1"),
                                                 entry("TWO.C").flags(0xA0).data("22"),
                                                 entry("BASE.C").flags(0x20).data("333")});
  ListOptions options;
  options.selection.recurse_base = true;
  EXPECT_EQ(list_archive(archive, {spec("*.*")}, options),
            listing_column_header() +
                "SUB\\\r\n"
                "ONE.C                 1          1 1.000 03-04-05 12:34:56 9fd0a0aa P   A--R\r\n"
                "TWO.C                 2          2 1.000 03-04-05 12:34:56 d0d1a099 P   A--R\r\n"
                "BASE.C                3          3 1.000 03-04-05 12:34:56 ccd294d1     A--R\r\n" +
                std::string(kListingDashes) + "\r\n" +
                "3 file(s)             6          6 1.000 \r\n");
}

TEST(ListingWalk, APathLineWaitsForTheNextEntryWithTheFlag) {
  // The prefix stands before an entry without flag 0x80: the path line comes
  // before the next entry that has it.
  std::string archive = fixtures::build_archive(
      {entry("BASE.C").drive(3).path("\\DOC\\").flags(0x20), entry("IN.C").flags(0xA0)});
  ListOptions options;
  options.selection.recurse_base = true;
  std::string listing = list_archive(archive, {spec("*.*")}, options);
  // The 190 bytes are two entry lines of 78, the path line of 9 and the first 25 bytes of the
  // closing dashes, which shows that no further path line follows IN.C.
  EXPECT_EQ(listing.substr(listing_column_header().size(), 190),
            "BASE.C                0          0 0.000 03-04-05 12:34:56 ad9fa0aa     A--R\r\n"
            "C:\\DOC\\\r\n"
            "IN.C                  0          0 0.000 03-04-05 12:34:56 ad9fa0aa P   A--R\r\n"
            "------------ ---------- -");
}

// The original lengths add up to 4294967295 + 3 + 3, which is 5 modulo 2^32. The ratio comes from
// the wrapped total: 6 / 5 = 1.200.
TEST(ListingWalk, TotalsWrapAroundAtThirtyTwoBits) {
  std::string archive =
      fixtures::build_archive({entry("HUGE").original_length(4294967295u), entry("ABC").data("abc"),
                               entry("DEF").data("def")});
  std::string listing = list_archive(archive, {spec("*.*")});
  // The last 45 bytes are the line end of the dashes and the 43 bytes of the totals line.
  EXPECT_EQ(listing.substr(listing.size() - 45),
            "\r\n3 file(s)             5          6 1.200 \r\n");
}

}  // namespace
}  // namespace zop::catalogue
