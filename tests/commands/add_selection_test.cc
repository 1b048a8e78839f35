// The add family's disk scan through the built program: order, recursion,
// missing files, exclusions and the names it cannot take.
#include <gtest/gtest.h>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"

namespace zop::fixtures {
namespace {

// Checks which files a specification selects and in what order, by running the add command over a
// small directory tree and comparing the console text and the names in the archive. Every TEST_F
// gets its own sandbox with the tree freshly written, and adds the odd file it needs. Runs within
// one test share that sandbox, so later runs name another archive to start from an empty one. The
// last test needs thousands of files instead of the tree and makes its own sandbox.
class AddSelection : public ::testing::Test {
 protected:
  // The lengths of these texts are the byte counts expected in the output, as in 6 for "bravo!".
  // The directories are not written in name order, while the scan is expected to visit OTHER, SRC,
  // then SUB.
  void SetUp() override {
    sandbox.write_file("a.c", "alpha");
    sandbox.write_file("x.txt", "not a C file");
    sandbox.write_file("sub/b.c", "bravo!");
    sandbox.write_file("sub/deep/c.c", "charlie");
    sandbox.write_file("other/d.c", "delta");
    sandbox.write_file("src/e.c", "echo");
    sandbox.write_file("src/lib/f.c", "foxtrot");
  }
  CliSandbox sandbox;
};

TEST_F(AddSelection, RecursionTakesEachDirectorysFilesBeforeItsSubdirectories) {
  CliResult result = sandbox.run({"a", "-r", "-m0", "arc", "*.c"});
  EXPECT_EQ(result.output,
            kBanner + creating() + stored_line("", "A.C", 5, true) +
                stored_line("OTHER\\", "D.C", 5, false) + stored_line("SRC\\", "E.C", 4, false) +
                stored_line("SRC\\LIB\\", "F.C", 7, false) + stored_line("SUB\\", "B.C", 6, false) +
                stored_line("SUB\\DEEP\\", "C.C", 7, false) + file_count(6));
  EXPECT_EQ(result.exit_status, 0);
  // Names are compared in their stored form, the path followed by eight columns of name and three
  // of extension, padded with blanks.
  EXPECT_EQ(entry_names(result),
            (std::vector<std::string>{"A       C  ", "OTHER\\D       C  ", "SRC\\E       C  ",
                                      "SRC\\LIB\\F       C  ", "SUB\\B       C  ",
                                      "SUB\\DEEP\\C       C  "}));
}

TEST_F(AddSelection, SubdirectoriesOfAPathOnlyWithS) {
  EXPECT_EQ(entry_names(sandbox.run({"a", "-m0", "arc", "src\\*.*"})),
            (std::vector<std::string>{"SRC\\E       C  "}));
  // A forward slash in the specification works as a separator and is recorded as a backslash.
  EXPECT_EQ(entry_names(sandbox.run({"a", "-s", "-m0", "arc2", "src/*.*"}), "arc2.zop"),
            (std::vector<std::string>{"SRC\\E       C  ", "SRC\\LIB\\F       C  "}));
  // -s does not reach the current directory's subdirectories.
  EXPECT_EQ(entry_names(sandbox.run({"a", "-s", "-m0", "arc3", "*.c"}), "arc3.zop"),
            (std::vector<std::string>{"A       C  "}));
}

TEST_F(AddSelection, OptionsAmongTheSpecificationsApplyFromWhereTheyStand) {
  // -r for the first specification only; -rx takes it back for the second.
  CliResult result = sandbox.run({"a", "-m0", "arc", "-r", "b.c", "-rx", "*.c"});
  // With -r, b.c is found in SUB; after -rx, *.c matches A.C alone. Had -r still applied, the
  // entries from OTHER, SRC and the deeper directories would follow as well.
  EXPECT_EQ(entry_names(result), (std::vector<std::string>{"SUB\\B       C  ", "A       C  "}));
}

TEST_F(AddSelection, AMissingFileIsReportedAndTheRunGoesOn) {
  CliResult result = sandbox.run({"a", "-m0", "arc", "nothere.c", "a.c"});
  // The message stands before the creating line because the scan is done before the archive is
  // made.
  EXPECT_EQ(result.output, kBanner + "  Can't find file " + field("NOTHERE.C") + "\r\n" +
                               creating() + stored_line("", "A.C", 5, true) + file_count(1));
  EXPECT_EQ(result.exit_status, 1);
  // With recursion nothing is said, even when nothing is found at all.
  CliResult nothing = sandbox.run({"a", "-r", "arc2", "*.zzz"});
  EXPECT_EQ(nothing.output, kBanner + "\r\nNothing to do!\r\n");
  EXPECT_EQ(nothing.files.count("arc2.zop"), 0u);
}

TEST_F(AddSelection, ExclusionsRemoveWhatTheSpecificationsBeforeThemSelected) {
  CliResult result = sandbox.run({"a", "-m0", "-r", "arc", "*.c", "-xsub\\b.c", "-xsrc\\*.*"});
  // An exclusion with a path covers that directory alone: src\*.* drops SRC\E.C but not
  // SRC\LIB\F.C, so four of the six selected files remain.
  EXPECT_EQ(entry_names(result),
            (std::vector<std::string>{"A       C  ", "OTHER\\D       C  ", "SRC\\LIB\\F       C  ",
                                      "SUB\\DEEP\\C       C  "}));
}

TEST_F(AddSelection, NamesWithoutADosFormAreNamedNotDropped) {
  sandbox.write_file("sub/Long name.c", "left out");
  CliResult result = sandbox.run({"a", "-m0", "arc", "sub\\*.c"});
  EXPECT_EQ(result.output, kBanner + "\r\n  No DOS name, passed over: SUB\\Long name.c\r\n" +
                               "  Passed over: 1 file\r\n" + creating() +
                               stored_line("SUB\\", "B.C", 6, true) + file_count(1));
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(AddSelection, StoredPathsHoldNoDotSteps) {
  sandbox.make_directory("work");
  CliRun run;
  run.arguments = {"a", "-m0", "arc", "..\\sub\\b.c", "..\\sub\\..\\other\\d.c", ".\\..\\a.c"};
  run.working_directory = "work";
  CliResult result = sandbox.run(run);
  EXPECT_EQ(result.output, kBanner + "\r\n  Leading \"..\\\" left out of stored paths\r\n" +
                               creating() + stored_line("SUB\\", "B.C", 6, true) +
                               stored_line("OTHER\\", "D.C", 5, false) +
                               stored_line("", "A.C", 5, false) + file_count(3));
  ArchiveContents contents = read_archive(result.files.at("work/arc.zop"));
  ASSERT_EQ(contents.entries.size(), 3u);
  EXPECT_EQ(contents.entries[0].prefixes, "SUB\\");
  EXPECT_EQ(contents.entries[1].prefixes, "OTHER\\");
  EXPECT_EQ(contents.entries[2].prefixes, "");
  EXPECT_EQ(contents.entries[2].header.flags, 0x20);
}

TEST_F(AddSelection, APathThatCannotBeStoredIsRefused) {
  sandbox.write_file("LongDirectory/g.c", "golf");
  // The directory name has 13 letters where a DOS name has room for eight; the refusal costs this
  // file alone, and a.c is still added.
  CliResult result = sandbox.run({"a", "-m0", "arc", "longdirectory\\g.c", "a.c"});
  EXPECT_EQ(result.output, kBanner + "\r\n  Path cannot be stored, not added: LONGDIRECTORY\\" +
                               field("G.C") + "\r\n  Passed over: 1 file\r\n" + creating() +
                               stored_line("", "A.C", 5, true) + file_count(1));
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(AddSelection, AListFileWithLineFeedsAloneReadsAsOneWithCrLf) {
  // As the host's own tools write a list (one path a line, a line feed at
  // each end), and the same list with CR LF.
  sandbox.write_file("find.lst", "sub/b.c\nsrc/e.c\na.c\n");
  sandbox.write_file("dos.lst", "sub/b.c\r\nsrc/e.c\r\na.c\r\n");
  // The order of the list, not the name order of a scan.
  const std::vector<std::string> expected = {"SUB\\B       C  ", "SRC\\E       C  ", "A       C  "};
  CliResult lf = sandbox.run({"a", "-m0", "arc", "-ufind.lst"});
  EXPECT_EQ(lf.exit_status, 0);
  EXPECT_EQ(entry_names(lf), expected);
  CliResult crlf = sandbox.run({"a", "-m0", "arc2", "-udos.lst"});
  EXPECT_EQ(entry_names(crlf, "arc2.zop"), expected);
  // Compared from the first "Adding" on, since the text before it names the list file and the
  // archive, which differ between the runs.
  EXPECT_EQ(lf.output.substr(lf.output.find("Adding")),
            crlf.output.substr(crlf.output.find("Adding")));
}

TEST(AddManyFiles, TheSelectionListHoldsMoreThanOneMemorySegment) {
  // 5,000 lines of 16 bytes ("MANY\F1234.C" and its marks and CR LF) are
  // 80,000 bytes, more than the 65,408 a list of one segment took.
  CliSandbox sandbox;
  constexpr int kFiles = 5000;
  // Counting from 1000 keeps every number at four digits, F1000 to F5999, so lines are equally
  // long and name order is number order.
  for (int i = 0; i < kFiles; ++i)
    sandbox.write_file("many/f" + std::to_string(1000 + i) + ".c", "");
  CliResult all = sandbox.run({"a", "-m0", "-r", "-p", "arc"});
  EXPECT_EQ(all.exit_status, 0);
  EXPECT_EQ(all.output.find("too many files"), std::string::npos);
  EXPECT_TRUE(all.output.ends_with("\r\n" + file_count(kFiles)));
  EXPECT_EQ(entry_names(all).size(), static_cast<size_t>(kFiles));
  // -hs and -ht keep their meaning: the 4,991st to 4,993rd of the scan
  // order, in which ARC.ZOP of the first run comes first.
  CliResult some = sandbox.run({"a", "-m0", "-r", "-hs4990", "-ht3", "arc2"});
  // ARC.ZOP is first and F1000 second, so position n holds F(998 + n): -hs4990 skips to position
  // 4,991, which is F5989, and -ht3 takes three files from there.
  EXPECT_EQ(
      entry_names(some, "arc2.zop"),
      (std::vector<std::string>{"MANY\\F5989   C  ", "MANY\\F5990   C  ", "MANY\\F5991   C  "}));
}

}  // namespace
}  // namespace zop::fixtures
