// The overwrite and delete decisions of A, M, U and F: which files are
// added, which old entries stay where they are, which sources are deleted.
#include <gtest/gtest.h>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"

namespace zop::fixtures {
namespace {

// The two times fall on different days, so the DOS date alone shows which version of a file an
// entry holds.
const std::time_t kOld = utc_time(2020, 5, 6, 7, 8, 10);
const std::time_t kNew = utc_time(2021, 1, 2, 3, 4, 6);

// The first line of a run spells out the units and later lines give bare numbers. One length
// serves as both original and compressed size, which holds only because these tests store with
// -m0.
std::string line(std::string_view name, size_t length, bool first = false) {
  std::string count = std::to_string(length);
  return "Adding " + shown_name("", name) + count + (first ? " bytes original " : " ") + count +
         (first ? " compressed" : "") + "\r\n";
}

// Each entry as "NAME.EXT date".
std::vector<std::string> entries_of(const CliResult& result) {
  // The descriptions keep the archive's order, so comparing the whole vector also checks where
  // each entry stands.
  std::vector<std::string> described;
  for (const ArchivedEntry& entry : read_archive(result.files.at("arc.zop")).entries) {
    described.push_back(entry.name() + " " + std::to_string(entry.header.date) + " " + entry.data);
  }
  return described;
}

std::string described(std::string_view name, std::time_t when, std::string_view data) {
  // Only kOld and kNew are told apart; any other time would be described with kNew's date.
  uint16_t date = when == kOld ? dos_date(2020, 5, 6) : dos_date(2021, 1, 2);
  return std::string(name) + " " + std::to_string(date) + " " + std::string(data);
}

class AddConditions : public ::testing::Test {
 protected:
  // Each test starts from an archive holding A.C, B.C and C.C, all dated kOld, with the three
  // sources still in the sandbox.
  void SetUp() override {
    sandbox.write_file("a.c", "aaa", kOld);
    sandbox.write_file("b.c", "bbb", kOld);
    sandbox.write_file("c.c", "ccc", kOld);
    CliResult made = sandbox.run({"a", "-m0", "arc", "*.c"});
    // A fatal failure in SetUp keeps the test body from running on a missing archive.
    ASSERT_EQ(made.exit_status, 0);
  }
  CliSandbox sandbox;
};

TEST_F(AddConditions, AnsweringYesMovesTheReplacedEntryToTheEnd) {
  sandbox.write_file("a.c", "newer", kNew);
  CliResult result = sandbox.run({"a", "-m0", "arc", "a.c"}, "y\n");
  EXPECT_EQ(result.output, kBanner + updating() + field("A.C") +
                               "already exists in this archive. Overwrite (y/n/a/s/g/q)? \r\n" +
                               line("A.C", 5, true) + file_count(1));
  EXPECT_EQ(result.exit_status, 0);
  // The old A.C is gone from the front, B.C and C.C move up, and the new data comes last.
  EXPECT_EQ(entries_of(result),
            (std::vector<std::string>{described("B       C  ", kOld, "bbb"),
                                      described("C       C  ", kOld, "ccc"),
                                      described("A       C  ", kNew, "newer")}));
}

TEST_F(AddConditions, UpdateKeepsEqualDatesInPlaceAndMovesNewerFilesToTheEnd) {
  sandbox.write_file("b.c", "bravo", kNew);
  sandbox.write_file("d.c", "ddd", kOld);
  CliResult result = sandbox.run({"u", "-m0", "arc", "*.c"});
  // A.C and C.C have equal dates and get no line, yet the count is 4: it covers each file that
  // matched *.c, not just the two added.
  EXPECT_EQ(result.output,
            kBanner + updating() + line("B.C", 5, true) + line("D.C", 3) + file_count(4));
  EXPECT_EQ(entries_of(result),
            (std::vector<std::string>{
                described("A       C  ", kOld, "aaa"), described("C       C  ", kOld, "ccc"),
                described("B       C  ", kNew, "bravo"), described("D       C  ", kOld, "ddd")}));
}

TEST_F(AddConditions, FreshenReplacesNewerFilesAndIgnoresNewOnes) {
  sandbox.write_file("c.c", "charlie", kNew);
  sandbox.write_file("d.c", "ddd", kNew);
  CliResult result = sandbox.run({"f", "-m0", "arc", "*.c"});
  // D.C is newer but has no entry to freshen, so it gets no line and stays out of the archive,
  // though the count of 4 includes it.
  EXPECT_EQ(result.output, kBanner + updating() + line("C.C", 7, true) + file_count(4));
  EXPECT_EQ(entries_of(result),
            (std::vector<std::string>{described("A       C  ", kOld, "aaa"),
                                      described("B       C  ", kOld, "bbb"),
                                      described("C       C  ", kNew, "charlie")}));
}

TEST_F(AddConditions, MoveDeletesEverySourceEvenOneWhoseOverwriteWasRefused) {
  sandbox.write_file("e.c", "echo", kOld);
  // The one answer goes to A.C; E.C has no entry yet and raises no question.
  CliResult result = sandbox.run({"m", "-m0", "arc", "a.c", "e.c"}, "n\n");
  // The refused A.C prints no "Adding" line, so E.C is the first added file and gets the long
  // form, while the count includes both.
  EXPECT_EQ(result.output, kBanner + updating() + field("A.C") +
                               "already exists in this archive. Overwrite (y/n/a/s/g/q)? \r\n" +
                               line("E.C", 4, true) + file_count(2));
  // The source goes although the archive still holds the older entry; b.c stays because it was not
  // named.
  EXPECT_EQ(result.files.count("a.c"), 0u);
  EXPECT_EQ(result.files.count("e.c"), 0u);
  EXPECT_EQ(result.files.count("b.c"), 1u);
  EXPECT_EQ(entries_of(result),
            (std::vector<std::string>{
                described("A       C  ", kOld, "aaa"), described("B       C  ", kOld, "bbb"),
                described("C       C  ", kOld, "ccc"), described("E       C  ", kOld, "echo")}));
}

TEST_F(AddConditions, TheDeleteTableDecidesPerFile) {
  // -d deletes always, -dq asks; the answer n keeps the file.
  sandbox.write_file("e.c", "echo", kOld);
  // E.C is not in the archive, so no overwrite question uses up the answer and it reaches the
  // delete question.
  CliResult result = sandbox.run({"a", "-m0", "-o", "arc", "-dq", "e.c"}, "n\n");
  EXPECT_EQ(result.output, kBanner + updating() + line("E.C", 4, true) + field("E.C") +
                               "doesn't exist in this archive. Delete (y/n/a/s/g/q)? \r\n" +
                               file_count(1));
  EXPECT_EQ(result.files.count("e.c"), 1u);
}

}  // namespace
}  // namespace zop::fixtures
