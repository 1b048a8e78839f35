// Where E and X put the files of an archive, and what they give them.
#include <gtest/gtest.h>

#include "command_fixture.h"

namespace zop::fixtures {
namespace {

// Extracts small archives with E and X and checks where each file lands, which directories are
// created, and which date and attributes the file gets. Three of the placement tests and the
// whole-tree test share this one archive, with one file at the top, one in SUB and one below it,
// so they differ only in command, options and names. Each test has a sandbox of its own, and the
// comparison of files includes the archive itself.
const std::string kTree = build_archive({
    entry("A.TXT").data("top\r\n"),
    entry("B.TXT").path("SUB\\").flags(0xA0).data("bee\r\n"),
    entry("C.TXT").path("SUB\\DEEP\\").flags(0xA0).data("sea\r\n"),
});

TEST(ExtractPlacement, AnEntryInSubIsWrittenThereCreatingTheDirectory) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", kTree);
  // The path in lower case selects the entry stored as SUB\B.TXT. E keeps the stored path here
  // even though it was given only one name.
  CliResult result = sandbox.run({"e", "arc", "sub\\b.txt"});
  EXPECT_EQ(result.output, kBanner + processing() + creating_directory("SUB") + "Extracting SUB\\" +
                               field("B.TXT") + "5\tOK\r\n" + file_count(1));
  EXPECT_EQ(result.files.at("sub/b.txt"), "bee\r\n");
  // The two files are the archive and b.txt; the other entries were not selected.
  EXPECT_EQ(result.files.size(), 2u);
  EXPECT_EQ(result.exit_status, 0);
}

TEST(ExtractPlacement, IgnoringPathsWritesIntoTheCurrentDirectory) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", kTree);
  CliResult result = sandbox.run({"e", "-i", "arc", "sub\\b.txt"});
  EXPECT_EQ(result.output,
            kBanner + processing() + "Extracting " + field("B.TXT") + "5\tOK\r\n" + file_count(1));
  EXPECT_EQ(result.files.at("b.txt"), "bee\r\n");
  // No directory may be left behind, not even an empty SUB.
  EXPECT_TRUE(result.directories.empty());
}

TEST(ExtractPlacement, XRecreatesTheWholeTree) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", kTree);
  CliResult result = sandbox.run({"x", "arc"});
  // Each directory is announced just before the first entry that needs it, so SUB comes before
  // B.TXT and SUB\DEEP before C.TXT. A.TXT needs none.
  EXPECT_EQ(result.output, kBanner + processing() + "Extracting " + field("A.TXT") + "5\tOK\r\n" +
                               creating_directory("SUB") + "Extracting SUB\\" + field("B.TXT") +
                               "5\tOK\r\n" + creating_directory("SUB\\DEEP") +
                               "Extracting SUB\\DEEP\\" + field("C.TXT") + "5\tOK\r\n" +
                               file_count(3));
  // Comparing the whole map also shows that nothing else was written and that the archive is
  // unchanged.
  EXPECT_EQ(result.files, (std::map<std::string, std::string>{{"ARC.ZOP", kTree},
                                                              {"a.txt", "top\r\n"},
                                                              {"sub/b.txt", "bee\r\n"},
                                                              {"sub/deep/c.txt", "sea\r\n"}}));
  EXPECT_EQ(result.exit_status, 0);
}

TEST(ExtractPlacement, TheImplicitAllFilesTakesOnlyEntriesWithoutPath) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", kTree);
  // Without a name E takes A.TXT alone, where X with the same arguments takes all three entries.
  CliResult result = sandbox.run({"e", "arc"});
  EXPECT_EQ(result.output,
            kBanner + processing() + "Extracting " + field("A.TXT") + "5\tOK\r\n" + file_count(1));
  EXPECT_EQ(result.files.size(), 2u);
  EXPECT_TRUE(result.directories.empty());
}

TEST(ExtractPlacement, TheFileGetsTheEntrysDateAndTimeAndHiddenEntriesAreExtracted) {
  CliSandbox sandbox;
  // The seconds are even because DOS times count in steps of two; an odd value couldn't come back
  // from the entry unchanged.
  sandbox.write_file("ARC.ZOP", build_archive({entry("H.TXT")
                                                   .flags(0x22)
                                                   .date(dos_date(1999, 12, 31))
                                                   .time(dos_time(23, 59, 58))
                                                   .data("hidden")}));
  CliResult result = sandbox.run({"e", "arc"});
  EXPECT_EQ(result.files.at("h.txt"), "hidden");
  // The expected time is built as UTC, so the comparison holds only if the program reads the
  // entry's time the same way.
  EXPECT_EQ(modification_time(sandbox, "h.txt"), utc_time(1999, 12, 31, 23, 59, 58));
  EXPECT_EQ(result.exit_status, 0);
}

TEST(ExtractPlacement, AReadOnlyEntryIsExtractedWritableWithAReminder) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", build_archive({entry("R.TXT").flags(0x21).data("ro")}));
  CliResult result = sandbox.run({"e", "arc"});
  // The attribute isn't passed on to the file; the reminder is printed instead, and the status
  // stays 0.
  EXPECT_EQ(result.output, kBanner + processing() + "Extracting " + field("R.TXT") +
                               "2\tOK\r\n  --> Don't forget to make this file read-only!\r\n" +
                               file_count(1));
  EXPECT_FALSE(is_read_only(sandbox, "r.txt"));
  EXPECT_EQ(result.exit_status, 0);
}

TEST(ExtractPlacement, AReadOnlyDestinationIsRefusedByEAndNotLookedAtByT) {
  CliSandbox sandbox;
  const std::string archive = build_archive({entry("R.TXT").data("new")});
  sandbox.write_file("ARC.ZOP", archive);
  sandbox.write_file("r.txt", "old");
  // The file is written first, as its mode would otherwise stand in the way of preparing it.
  make_read_only(sandbox, "r.txt");
  // Even with -o, which asks no overwrite question, a read-only file is not replaced.
  CliResult refused = sandbox.run({"e", "-o", "arc"});
  // The refusal comes before any "Extracting", so only the name field precedes the message. The
  // entry still counts, and the status is 1.
  EXPECT_EQ(refused.output, kBanner + processing() + field("R.TXT") +
                                "can't be overwritten as it is a read-only file (delete it "
                                "first)\r\n" +
                                file_count(1));
  EXPECT_EQ(refused.files.at("r.txt"), "old");
  EXPECT_EQ(refused.exit_status, 1);
  // The read-only file is still there for this run. T writes no file and so passes with status 0.
  CliResult tested = sandbox.run({"t", "arc"});
  EXPECT_EQ(tested.output,
            kBanner + processing() + "Testing " + field("R.TXT") + "3\tOK\r\n" + file_count(1));
  EXPECT_EQ(tested.exit_status, 0);
}

}  // namespace
}  // namespace zop::fixtures
