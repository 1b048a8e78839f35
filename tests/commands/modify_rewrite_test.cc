// D, G and R rewriting an archive in place, and the delete pass of E -d.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "startup/run_zop.h"
#include "support/faulty_host.h"
#include "support/memory_host.h"

namespace zop::fixtures {
namespace {

// Runs D, G, R and E -d on small built archives and compares console text, exit status and the
// resulting files, archives byte for byte. The tests write an archive into a sandbox, run the
// program and read the files back; one uses an in-memory host instead, so that a chosen write can
// fail. Several tests run the program more than once in the same sandbox, and their later steps
// depend on the archive and backups the earlier ones left.
constexpr uint8_t kInPath = 0xA0;

const std::string kThree = build_archive({
    entry("A.TXT").data("alpha"), entry("B.TXT").path("SUB\\").flags(kInPath).data("beta"),
    entry("C.TXT").flags(kInPath).data("gamma"),  // in SUB\ without a prefix of its own
});

// The closing count is left to the caller because it need not equal the number of names: E -d
// below lists three deletions but counts four files.
std::string deleting(std::initializer_list<std::string_view> names) {
  std::string text = deleting_from() + "\r\n";
  for (std::string_view name : names) text += field(name) + "\r\n";
  return text;
}

TEST(ModifyRewrite, DeletingEveryEntryLeavesAnEmptyArchive) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", kThree);
  // With -r the bare pattern also reaches the two entries in SUB\.
  CliResult result = sandbox.run({"d", "-r", "arc", "*.*"});
  EXPECT_EQ(result.output, kBanner + deleting({"A.TXT", "B.TXT", "C.TXT"}) + file_count(3));
  // The file stays, with no bytes in it: an archive is just its records one after another, with
  // nothing before or after them.
  EXPECT_EQ(result.files.at("ARC.ZOP"), "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(ModifyRewrite, DeletingTheFirstEntryOfADirectoryMovesItsPrefixToTheNext) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", kThree);
  CliResult result = sandbox.run({"d", "arc", "sub\\b.txt"});
  EXPECT_EQ(result.output, kBanner + deleting({"B.TXT"}) + file_count(1));
  EXPECT_EQ(result.files.at("ARC.ZOP"),
            build_archive({entry("A.TXT").data("alpha"),
                           entry("C.TXT").path("SUB\\").flags(kInPath).data("gamma")}));
}

TEST(ModifyRewrite, DeletingNothingLeavesTheArchiveAlone) {
  CliSandbox sandbox;
  // An old date makes a needless rewrite visible: identical bytes alone would not show that the
  // file was left untouched.
  sandbox.write_file("ARC.ZOP", kThree, utc_time(2001, 2, 3, 4, 5, 6));
  CliResult result = sandbox.run({"d", "arc", "none.txt"});
  EXPECT_EQ(result.output, kBanner + "\r\nNothing to do!\r\n");
  EXPECT_EQ(result.files.at("ARC.ZOP"), kThree);
  EXPECT_EQ(modification_time(sandbox, "ARC.ZOP"), utc_time(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(result.exit_status, 1);
}

TEST(ModifyRewrite, TheArchiveKeepsItsDateWithKAndTakesTheLatestEntrysWithL) {
  CliSandbox sandbox;
  const std::time_t before = utc_time(2001, 2, 3, 4, 5, 6);
  sandbox.write_file("ARC.ZOP", kThree, before);
  // The name is still ARC.ZOP after this rewrite; a run that makes a backup leaves it in lower
  // case, as the -hb test shows.
  sandbox.run({"d", "-k", "arc", "a.txt"});
  EXPECT_EQ(modification_time(sandbox, "ARC.ZOP"), before);
  // B.TXT holds the latest date and is neither first nor last, so taking the date from either end
  // would fail. Its time of 0 gives midnight of 4 March 2011.
  sandbox.write_file("ARC.ZOP",
                     build_archive({entry("A.TXT").date(dos_date(2010, 1, 2)),
                                    entry("B.TXT").date(dos_date(2011, 3, 4)).time(0),
                                    entry("C.TXT").date(dos_date(2009, 5, 6))}),
                     before);
  sandbox.run({"d", "-l", "arc", "a.txt"});
  EXPECT_EQ(modification_time(sandbox, "ARC.ZOP"), utc_time(2011, 3, 4, 0, 0, 0));
  // With neither switch the archive gets the time of the run, so any date after 2020 proves that
  // the one from 2011 was not carried over.
  sandbox.run({"d", "arc", "b.txt"});
  EXPECT_GT(modification_time(sandbox, "ARC.ZOP"), utc_time(2020, 1, 1, 0, 0, 0));
}

TEST(ModifyRewrite, GarblingTwiceGivesTheArchiveBackByteForByte) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", kThree);
  CliResult garbled_run = sandbox.run({"g", "-gKey", "-r", "arc"});
  EXPECT_EQ(garbled_run.output, kBanner + processing() + "\r\n" + field("A.TXT") +
                                    "was garbled\r\n" + field("B.TXT") + "was garbled\r\n" +
                                    field("C.TXT") + "was garbled\r\n" + file_count(3));
  // Garbling changes the data and sets 0x40 in the flags, but the checksum remains that of the
  // plain text. That is why T with the same key can pass on the garbled archive.
  EXPECT_EQ(garbled_run.files.at("ARC.ZOP"), build_archive({
                                                 entry("A.TXT")
                                                     .flags(0x60)
                                                     .data(garbled("alpha", "Key"))
                                                     .checksum(entry_checksum("alpha")),
                                                 entry("B.TXT")
                                                     .path("SUB\\")
                                                     .flags(kInPath | 0x40)
                                                     .data(garbled("beta", "Key"))
                                                     .checksum(entry_checksum("beta")),
                                                 entry("C.TXT")
                                                     .flags(kInPath | 0x40)
                                                     .data(garbled("gamma", "Key"))
                                                     .checksum(entry_checksum("gamma")),
                                             }));
  CliResult tested = sandbox.run({"t", "-gKey", "-r", "arc"});
  EXPECT_EQ(tested.exit_status, 0) << tested.output;

  // G has no separate undo: the same command with the same key turns garbled entries back, and the
  // bytes must equal kThree again, flags included.
  CliResult back = sandbox.run({"g", "-gKey", "-r", "arc"});
  EXPECT_EQ(back.output, kBanner + processing() + "\r\n" + field("A.TXT") +
                             "was ungarbled (if the password was correct)\r\n" + field("B.TXT") +
                             "was ungarbled (if the password was correct)\r\n" + field("C.TXT") +
                             "was ungarbled (if the password was correct)\r\n" + file_count(3));
  EXPECT_EQ(back.files.at("ARC.ZOP"), kThree);
  EXPECT_EQ(back.exit_status, 0);
}

TEST(ModifyRewrite, RemovingAPathGivesTwoEntriesOfTheSameName) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP",
                     build_archive({entry("A.TXT").path("SUB\\").flags(kInPath).data("in sub"),
                                    entry("A.TXT").data("in base")}));
  CliResult result = sandbox.run({"r", "arc", "sub\\a.txt"});
  EXPECT_EQ(result.output,
            kBanner + processing() + "\r\n" + field("A.TXT") + "\r\n" + file_count(1));
  // The renamed entry keeps its place ahead of the other A.TXT; R neither merges nor refuses equal
  // names.
  EXPECT_EQ(result.files.at("ARC.ZOP"),
            build_archive({entry("A.TXT").data("in sub"), entry("A.TXT").data("in base")}));
  // The first of two equal names is the one extracted.
  CliResult extracted = sandbox.run({"e", "arc"});
  EXPECT_EQ(extracted.files.at("a.txt"), "in sub");
}

TEST(ModifyRewrite, ABackupIsKeptWithHbAndRemovedAtANormalEndWithHk) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", kThree);
  // The backup and the new archive are created by the program: lower case.
  CliResult kept = sandbox.run({"d", "-hb", "arc", "a.txt"});
  EXPECT_EQ(kept.files.at("arc.bak"), kThree);
  // The record of A.TXT takes 33 bytes, 5 of them data, so the new archive is kThree from offset
  // 33 on.
  EXPECT_EQ(kept.files.at("arc.zop"), kThree.substr(33));
  // arc.bak is taken by the first run, so this run must not use that name for its own backup.
  // Neither overwriting the older backup nor leaving arc.bk1 behind is allowed.
  CliResult removed = sandbox.run({"d", "-hk", "-r", "arc", "c.txt"});
  EXPECT_EQ(removed.files.count("arc.bk1"), 0u);
  EXPECT_EQ(removed.files.at("arc.bak"), kThree);  // the older one stays
  EXPECT_EQ(removed.files.at("arc.zop"),
            build_archive({entry("B.TXT").path("SUB\\").flags(kInPath).data("beta")}));
  EXPECT_EQ(removed.exit_status, 0);
}

// An archive spelled as the program spells new files gets its backup as a
// second name and keeps its own until the new archive replaces it: the same
// files at the end, from a rename of the backup's only if the names differ.
TEST(ModifyRewrite, ABackupOfAnArchiveInLowerCaseEndsAsARenamedOneWould) {
  CliSandbox sandbox;
  sandbox.write_file("arc.zop", kThree);
  CliResult kept = sandbox.run({"d", "-hb", "arc", "a.txt"});
  EXPECT_EQ(kept.exit_status, 0);
  EXPECT_EQ(kept.files.at("arc.bak"), kThree);
  EXPECT_EQ(kept.files.at("arc.zop"), kThree.substr(33));
  // While the backup is a second name of the archive, both share one file and the link count is 2.
  // It falls to 1 only when the new archive takes over arc.zop as a file of its own; writing into
  // the shared file would have spoiled the backup as well.
  struct stat backup;
  ASSERT_EQ(::stat((sandbox.root() + "/arc.bak").c_str(), &backup), 0);
  EXPECT_EQ(backup.st_nlink, 1u);
  CliResult removed = sandbox.run({"d", "-hk", "-r", "arc", "c.txt"});
  EXPECT_EQ(removed.exit_status, 0);
  EXPECT_EQ(removed.files.count("arc.bk1"), 0u);
  EXPECT_EQ(removed.files.at("arc.bak"), kThree);  // the older one stays
  EXPECT_EQ(removed.files.at("arc.zop"),
            build_archive({entry("B.TXT").path("SUB\\").flags(kInPath).data("beta")}));
}

TEST(ModifyRewrite, AnErrorDuringTheRewriteKeepsTheHkBackup) {
  CliSandbox sandbox;
  std::string archive = kThree + build_archive({entry("D.TXT").data("delta")});
  // D.TXT keeps 3 of its 5 data bytes, so the rewrite carries B.TXT and C.TXT and then fails on
  // the last record.
  archive.resize(archive.size() - 2);  // the last entry's data cut short
  sandbox.write_file("ARC.ZOP", archive);
  CliResult result = sandbox.run({"d", "-hk", "arc", "a.txt"});
  // The message names ARC.BAK because the rewrite reads from the backup.
  EXPECT_EQ(result.output, kBanner + deleting({"A.TXT"}) + "\r\nCan't read next record from " +
                               field("ARC.BAK") + "\r\n\r\n");
  EXPECT_EQ(result.exit_status, 2);
  // -hk removes the backup only at a normal end; after status 2 it must still hold the full input,
  // damaged record included.
  EXPECT_EQ(result.files.at("arc.bak"), archive);
}

TEST(ModifyRewrite, AnAbortAnsweredDuringTheRewriteKeepsTheHkBackup) {
  MemoryHost memory;
  memory.add_file(0, "ARC.ZOP", kThree);
  // This is the answer to the Retry, Ignore or Abort question that the failed write brings up.
  memory.set_input("a\n");
  FaultyHost host(memory);
  // The first write is the list file's; the second is the first carried entry.
  host.fail(Operation::kWrite, 2);
  int status = startup::run_zop(host, {"d", "-hk", "arc", "a.txt"});
  EXPECT_EQ(status, 2);
  EXPECT_NE(memory.output().find("\r\nCan't write to ARC.ZOP      \r\nRetry, Ignore or Abort? "),
            std::string::npos)
      << memory.output();
  // The in-memory host shows the backup's name in upper case, unlike the sandbox tests.
  EXPECT_EQ(memory.contents(0, "ARC.BAK"), kThree);
}

TEST(ModifyRewrite, ExtractingWithDeleteRemovesExactlyTheEntriesThatPassedOrWereDeclined) {
  CliSandbox sandbox;
  // One entry for each outcome: A.TXT and D.TXT extract well, B.TXT fails because 99 is not its
  // checksum, and C.TXT meets an existing file.
  sandbox.write_file(
      "ARC.ZOP",
      build_archive({entry("A.TXT").data("alpha"), entry("B.TXT").data("beta").checksum(99),
                     entry("C.TXT").data("gamma"), entry("D.TXT").data("delta")}));
  sandbox.write_file("c.txt", "old");
  // The single answer n declines to overwrite c.txt. A declined entry is deleted from the archive
  // like an extracted one; only the failed B.TXT is held back.
  CliResult result = sandbox.run({"e", "-d", "arc"}, "n\n");
  EXPECT_EQ(result.output, kBanner + processing() + "Extracting " + field("A.TXT") + "5\tOK\r\n" +
                               "Extracting " + field("B.TXT") + "4 CRC fails !!!\a\r\n" +
                               "  --> Skip deleting file from archive\r\n" + field("C.TXT") +
                               "already exists in this directory. Overwrite (y/n/a/s/g/q)? \r\n" +
                               "Extracting " + field("D.TXT") + "5\tOK\r\n" +
                               deleting({"A.TXT", "C.TXT", "D.TXT"}) + file_count(4));
  // B.TXT is carried over with its wrong checksum unchanged, and the failure still shows in the
  // exit status of 1.
  EXPECT_EQ(result.files.at("ARC.ZOP"), build_archive({entry("B.TXT").data("beta").checksum(99)}));
  EXPECT_EQ(result.files.at("c.txt"), "old");
  EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
}  // namespace zop::fixtures
