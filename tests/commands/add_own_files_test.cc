// The add family's disk scan passes over the run's own files: the archive
// being written, its backup names and the work and list files, when a
// specification such as *.* matches them in their own directory. The same
// names elsewhere are ordinary files.
#include <gtest/gtest.h>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"

namespace zop::fixtures {
namespace {

std::string names_in(const std::string& archive) {
  std::string names;
  for (const ArchivedEntry& entry : read_archive(archive).entries) {
    names += entry.path + entry.name() + "|";
  }
  return names;
}

const std::string kOldArchive = build_archive({entry("OLD.TXT").data("old data")});

TEST(AddOwnFiles, TheArchiveInTheScannedDirectoryIsNotAddedToItself) {
  CliSandbox sandbox;
  sandbox.write_file("arc.zop", kOldArchive);
  sandbox.write_file("a.c", "alpha");
  CliResult result = sandbox.run({"a", "-m0", "arc", "*.*"});
  EXPECT_EQ(result.output, kBanner + updating() + "Adding " + field("A.C") +
                               "5 bytes original 5 compressed\r\n" + file_count(1));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(names_in(result.files.at("arc.zop")), "OLD     TXT|A       C  |");
}

TEST(AddOwnFiles, NorItsBackupNamesWithHk) {
  CliSandbox sandbox;
  sandbox.write_file("arc.zop", kOldArchive);
  sandbox.write_file("arc.bak", "an earlier backup");
  sandbox.write_file("a.c", "alpha");
  CliResult result = sandbox.run({"a", "-m0", "-hk", "arc", "*.*"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(names_in(result.files.at("arc.zop")), "OLD     TXT|A       C  |");
  EXPECT_EQ(result.files.at("arc.bak"), "an earlier backup");
  EXPECT_EQ(result.files.count("arc.bk1"), 0u);  // this run's backup, deleted at the end
}

TEST(AddOwnFiles, NorAWorkFileOrTheListFileOfTheRun) {
  CliSandbox sandbox;
  sandbox.write_file("zopstmp2.tmp", "left by a crashed run");
  sandbox.write_file("picked.lst", "an old list");
  sandbox.write_file("a.c", "alpha");
  CliResult result = sandbox.run({"a", "-m0", "-fpicked.lst", "arc", "*.*"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(names_in(result.files.at("arc.zop")), "A       C  |");
  EXPECT_EQ(result.files.at("picked.lst"), "A.C    \r\n");
}

TEST(AddOwnFiles, TheSameNamesInAnotherDirectoryAreAdded) {
  CliSandbox sandbox;
  sandbox.write_file("arc.zop", kOldArchive);
  sandbox.write_file("sub/arc.zop", kOldArchive);
  sandbox.write_file("sub/zopstmp2.tmp", "x");
  // Root: the archive and its work files; SUB\ARC.ZOP is another archive.
  CliResult recursive = sandbox.run({"a", "-m0", "-r", "arc", "*.*"});
  EXPECT_EQ(names_in(recursive.files.at("arc.zop")),
            "OLD     TXT|SUB\\ARC     ZOP|SUB\\ZOPSTMP2TMP|");
  // The archive SUB\ARC.ZOP, scanned from the root: ARC.ZOP of the root is
  // another file, and a path naming SUB\ again is recognised.
  CliResult other = sandbox.run({"a", "-m0", "sub\\arc", "*.zop", "sub\\..\\sub\\*.zop"});
  EXPECT_EQ(names_in(other.files.at("sub/arc.zop")), "OLD     TXT|ARC     ZOP|");
}

}  // namespace
}  // namespace zop::fixtures
