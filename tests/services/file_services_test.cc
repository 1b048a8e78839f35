/*
 * Drives the file services over a host held in memory, through a layer that makes chosen
 * operations fail, and compares the resulting files and the exact console text. A test queues the
 * user's answers before the call that will ask for them, because the question is answered inside
 * that call. The later tests share a fixture that gives the source and destination archive the
 * same name, and they follow an update from opening through closing to the commit that puts the
 * new archive in place.
 */
#include <gtest/gtest.h>

#include "services/services_fixture.h"

namespace zop::testing {
namespace {

using fixtures::Operation;
using services::ProgramExit;

const std::string kQuestion = "Retry, Ignore or Abort? \r\n";

class FileServicesTest : public ServicesTest {
 protected:
  size_t write_text(services::FileRecord& file, const std::string& text) {
    return files.write(file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  std::string read_text(services::FileRecord& file, size_t count) {
    std::string buffer(count, '\0');
    // The result is cut to the count that was read, so comparing the string also checks for a
    // short read.
    buffer.resize(files.read(file, reinterpret_cast<uint8_t*>(buffer.data()), count));
    return buffer;
  }
  // Runs `action`, which must take the error exit.
  template <typename Action>
  void expect_error_exit(Action action) {
    try {
      action();
      ADD_FAILURE() << "no error exit";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.mode, services::ExitMode::kError);
      // The exit carries no text of its own: the error message has gone to the console by then,
      // where the tests look for it.
      EXPECT_EQ(exit.message, "");
    }
  }
};

TEST_F(FileServicesTest, RetryAfterAFailedWriteWritesOnlyTheRest) {
  services::FileRecord out = record("OUT.DAT");
  ASSERT_TRUE(files.create(out));
  // Three bytes reach the file before the failure, so the retry has seven left to write. Starting
  // over would leave "0120123456789" in the file. The call still reports the full 10.
  host.set_partial_transfer(3);
  host.fail(Operation::kWrite);
  memory.set_input("r\r\n");
  EXPECT_EQ(write_text(out, "0123456789"), 10u);
  EXPECT_EQ(write_text(out, "ab"), 2u);
  ASSERT_TRUE(files.close(out));
  EXPECT_EQ(memory.contents(0, "OUT.DAT"), "0123456789ab");
  // Messages pad the file name to 13 columns: OUT.DAT, with 7 characters, is followed by 6 spaces.
  // A path before the name does not count.
  EXPECT_EQ(output(), "\r\nCan't write to OUT.DAT      \r\n" + kQuestion);
  EXPECT_FALSE(failure);
}

TEST_F(FileServicesTest, ARetryOnAStillFullDiskAsksAgainAndMovesNothingTwice) {
  services::FileRecord out = record("OUT.DAT");
  ASSERT_TRUE(files.create(out));
  // "abcd" fills the disk and the first question follows. The retry starts at "e", moves nothing
  // and asks again, which is why one write uses up two answers.
  host.fill_disk(4);
  memory.set_input("r\r\ni\r\n");
  // Ignore goes on as if the write had succeeded: the next bytes land after
  // the six that were not written.
  EXPECT_EQ(write_text(out, "abcdefghij"), 10u);
  host.free_space();
  EXPECT_EQ(write_text(out, "XY"), 2u);
  files.close(out);
  EXPECT_EQ(memory.contents(0, "OUT.DAT"), "abcd" + std::string(6, '\0') + "XY");
  EXPECT_EQ(output(), "\r\nCan't write to OUT.DAT      \r\n" + kQuestion +
                          "\r\nCan't write to OUT.DAT      \r\n" + kQuestion);
}

TEST_F(FileServicesTest, IgnoreKeepsWhatWasWrittenAndMarksTheRunFailed) {
  services::FileRecord out = record("OUT.DAT");
  ASSERT_TRUE(files.create(out));
  host.set_partial_transfer(2);
  host.fail(Operation::kWrite);
  memory.set_input("i\r\n");
  // Ignoring reports all 6 bytes although 2 were stored, so the caller goes on as usual; the
  // failure flag records that something was lost.
  EXPECT_EQ(write_text(out, "abcdef"), 6u);
  files.close(out);
  EXPECT_EQ(memory.contents(0, "OUT.DAT"), "ab");
  EXPECT_TRUE(failure);
}

TEST_F(FileServicesTest, AbortAndGTakeTheErrorExitAndOtherAnswersAskAgain) {
  services::FileRecord out = record("OUT.DAT");
  ASSERT_TRUE(files.create(out));
  host.fail(Operation::kWrite, 1, true);
  // The empty line and x are not accepted and repeat the question without the message before it. G
  // then takes the error exit and leaves assume_yes set.
  memory.set_input("\r\nx\r\ng\r\n");
  expect_error_exit([&] { write_text(out, "abc"); });
  EXPECT_TRUE(settings.assume_yes);
  EXPECT_EQ(output(), "\r\nCan't write to OUT.DAT      \r\n" + kQuestion + kQuestion + kQuestion);
}

TEST_F(FileServicesTest, AssumeYesAnswersEveryQuestionWithAbort) {
  settings.assume_yes = true;
  services::FileRecord missing = record("NONE.DAT");
  // No input is queued: the question is still printed, but the setting answers it.
  expect_error_exit([&] { files.open_as_source(missing); });
  EXPECT_EQ(output(), "\r\nCan't open as source NONE.DAT     \r\n" + kQuestion);
}

TEST_F(FileServicesTest, AShortReadAtTheEndIsSilentAndAReadErrorAsks) {
  memory.add_file(0, "IN.DAT", "0123456789");
  services::FileRecord in = record("IN.DAT");
  ASSERT_TRUE(files.open_as_source(in));
  EXPECT_EQ(read_text(in, 4), "0123");
  host.set_partial_transfer(1);
  host.fail(Operation::kRead);
  memory.set_input("r\r\n");
  // This read gets "4" before it fails, and the retry fetches "567". The next one finds 2 of 100
  // bytes; that is the end of the file and not an error, so no question follows.
  EXPECT_EQ(read_text(in, 4), "4567");
  EXPECT_EQ(read_text(in, 100), "89");
  EXPECT_EQ(read_text(in, 100), "");
  EXPECT_EQ(output(), "\r\nCan't read from IN.DAT       \r\n" + kQuestion);
}

TEST_F(FileServicesTest, ReadExactlyEndsTheRunWhenTooFewBytesAreLeft) {
  memory.add_file(0, "ARC.ZOP", std::string(30, 'x'));
  files.archive_source = record("ARC.ZOP");
  ASSERT_TRUE(files.open_as_source(files.archive_source));
  uint8_t header[28];
  files.read_exactly(header, sizeof header);
  // The first header took 28 of the 30 bytes. The 2 that remain can't fill another, which ends the
  // run with a message but no question, unlike an error in a plain read.
  expect_error_exit([&] { files.read_exactly(header, sizeof header); });
  EXPECT_EQ(output(), "\r\nCan't read next record from ARC.ZOP      \r\n");
}

TEST_F(FileServicesTest, TheEntryDataLimitCutsReadsOfTheArchive) {
  memory.add_file(0, "ARC.ZOP", "abcdefgh");
  files.archive_source = record("ARC.ZOP");
  ASSERT_TRUE(files.open_as_source(files.archive_source));
  // The limit counts down over successive reads: 3 of 5 bytes, then the last 2, then none while
  // "fgh" is still in the file. Reading continues at offset 5 once the limit is cleared.
  files.set_entry_data_limit(5);
  EXPECT_EQ(read_text(files.archive_source, 3), "abc");
  EXPECT_EQ(read_text(files.archive_source, 3), "de");
  EXPECT_EQ(read_text(files.archive_source, 3), "");
  files.clear_entry_data_limit();
  EXPECT_EQ(read_text(files.archive_source, 3), "fgh");
}

TEST_F(FileServicesTest, MissingDirectoriesAreCreatedOneLevelAtATime) {
  memory.add_directory(0, "\\SUB");
  services::FileRecord out = record("X.TXT", "SUB\\DEEP\\DEEPER\\");
  ASSERT_TRUE(files.create(out));
  write_text(out, "x");
  files.close(out);
  EXPECT_EQ(memory.contents(0, "\\SUB\\DEEP\\DEEPER\\X.TXT"), "x");
  // SUB exists, so the messages begin with SUB\DEEP. Each missing level is announced with the path
  // so far, and the closing line end comes once, after the last.
  EXPECT_EQ(output(),
            "\r\nCan't change directory SUB\\DEEP  - Creating..."
            "\r\nCan't change directory SUB\\DEEP\\DEEPER  - Creating...\r\n");
  // The drive's current directory is where it was.
  EXPECT_EQ(memory.current_directory(0, 100), "\\");
}

TEST_F(FileServicesTest, AFromTheRootPathWithADrive) {
  memory.add_drive('D');
  services::FileRecord out = record("X.TXT", "\\NEW\\");
  // Drives are numbered from 1 for A, so 4 is D.
  out.name.drive = 4;
  ASSERT_TRUE(files.create(out));
  files.close(out);
  EXPECT_TRUE(memory.exists(4, "\\NEW\\X.TXT"));
  EXPECT_EQ(output(), "\r\nCan't change directory D:\\NEW  - Creating...\r\n");
}

TEST_F(FileServicesTest, ADirectoryThatCannotBeCreatedAsksAndRetries) {
  host.fail(Operation::kMakeDirectory);
  // The first attempt fails and the retry succeeds. The retry prints just "  - Creating..." again,
  // since the missing directory was announced before the question.
  memory.set_input("r\r\n");
  services::FileRecord out = record("X.TXT", "NEW\\");
  ASSERT_TRUE(files.create(out));
  files.close(out);
  EXPECT_TRUE(memory.exists(0, "\\NEW\\X.TXT"));
  EXPECT_EQ(output(),
            "\r\nCan't change directory NEW  - Creating..."
            "\r\nCan't create directory for NEW\\X.TXT        \r\n" +
                kQuestion + "  - Creating...\r\n");
}

TEST_F(FileServicesTest, DeletingAReadOnlyFileAsks) {
  memory.add_file(0, "RO.TXT", "x", host::kAttrReadOnly | host::kAttrArchive);
  memory.set_input("i\r\n");
  EXPECT_FALSE(files.remove(record("RO.TXT").name));
  EXPECT_EQ(output(), "\r\nCan't delete RO.TXT       \r\n" + kQuestion);
  EXPECT_TRUE(memory.exists(0, "RO.TXT"));
}

TEST_F(FileServicesTest, CloseWithDateStampsTheFileAndSetsItsSize) {
  memory.add_file(0, "OUT.DAT", "0123456789");
  services::FileRecord out = record("OUT.DAT");
  ASSERT_TRUE(files.open(out, host::OpenMode::kReadWrite));
  // close_with_date() works on the current destination, so the record has to be made current
  // first. The old file had 10 bytes; closing after 2 written ones cuts it there, so no old data
  // stays behind the new.
  files.set_current_destination(out);
  write_text(out, "ab");
  host::DosStamp wanted{0x1234, 0x2345};
  ASSERT_TRUE(files.close_with_date(wanted));
  EXPECT_EQ(memory.contents(0, "OUT.DAT"), "ab");
  auto stamp = memory.stamp(0, "OUT.DAT");
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->date, 0x2345);
  EXPECT_EQ(stamp->time, 0x1234);
}

TEST_F(FileServicesTest, DeviceModesWriteToTheScreenOrNowhere) {
  services::FileRecord screen = record("A.TXT");
  screen.device = services::DeviceMode::kConsole;
  ASSERT_TRUE(files.create(screen));
  write_text(screen, "shown\n");
  services::FileRecord nothing = record("B.TXT");
  nothing.device = services::DeviceMode::kNull;
  ASSERT_TRUE(files.create(nothing));
  // The null device reports the full count, so a caller sees no difference from a real write.
  EXPECT_EQ(write_text(nothing, "dropped"), 7u);
  EXPECT_EQ(output(), "\r\nshown\n");
  EXPECT_EQ(screen.name.dos_name(), "CON");
  EXPECT_FALSE(memory.exists(0, "A.TXT") || memory.exists(0, "B.TXT") || memory.exists(0, "NUL"));
}

TEST_F(FileServicesTest, WriteWithChecksumCountsTheArchiveBytes) {
  files.archive_destination = record("ARC.ZOP");
  ASSERT_TRUE(files.create(files.archive_destination));
  checksum.start();
  files.write_with_checksum(reinterpret_cast<const uint8_t*>("abc"), 3);
  EXPECT_EQ(checksum.value(), 0xC42C3100u);
  EXPECT_EQ(files.archive_write_count, 3u);
  // With this flag off the byte is still counted, but the checksum keeps its value for "abc".
  files.checksum_on_write = false;
  files.write_with_checksum(reinterpret_cast<const uint8_t*>("d"), 1);
  EXPECT_EQ(checksum.value(), 0xC42C3100u);
  EXPECT_EQ(files.archive_write_count, 4u);
}

class ArchiveUpdateTest : public FileServicesTest {
 protected:
  void SetUp() override {
    files.archive_source = record("ARC.ZOP");
    files.archive_destination.name = files.archive_source.name;
  }
};

TEST_F(ArchiveUpdateTest, ANewArchiveIsCreated) {
  files.open_archive_for_update();
  write_text(files.current_destination(), "new");
  files.close_destination();
  EXPECT_EQ(memory.contents(0, "ARC.ZOP"), "new");
  EXPECT_EQ(output(), "\r\nCreating archive: ARC.ZOP      \r\n");
  EXPECT_FALSE(files.archive_stamp_before_run);
}

TEST_F(ArchiveUpdateTest, AnExistingArchiveIsRewrittenBesideItselfAndReplacedAtTheCommit) {
  memory.add_file(0, "ARC.ZOP", "old data", host::kAttrArchive, {0x1111, 0x2222});
  files.open_archive_for_update();
  EXPECT_EQ(read_text(files.current_source(), 3), "old");
  write_text(files.current_destination(), "NE");
  // Reading goes on at offset 3 of the old archive although 2 bytes have been written, so source
  // and destination share neither data nor position.
  EXPECT_EQ(read_text(files.current_source(), 3), " da");
  files.close_destination();
  EXPECT_EQ(memory.contents(0, "ARC.ZOP"), "old data");
  // Opened again, the new archive is the one being written.
  files.open(files.archive_destination, host::OpenMode::kReadWrite);
  // Writing has to resume behind "NE"; from offset 0 the W would replace the N.
  files.archive_destination.position = files.archive_destination.size;
  write_text(files.archive_destination, "W");
  files.close_destination();
  EXPECT_EQ(memory.names(0, "\\"), std::vector<std::string>{"ARC.ZOP"});
  files.commit_archive();
  EXPECT_EQ(memory.contents(0, "ARC.ZOP"), "NEW");
  EXPECT_EQ(memory.open_files(), 1);  // the source, until the command closes it
  EXPECT_EQ(output(), "\r\nUpdating archive: ARC.ZOP      \r\n");
  ASSERT_TRUE(files.archive_stamp_before_run);
  EXPECT_EQ(files.archive_stamp_before_run->date, 0x2222);
}

TEST_F(ArchiveUpdateTest, BackupNamesCountUpFromBak) {
  settings.backup_archive = true;
  memory.add_file(0, "ARC.ZOP", "third");
  memory.add_file(0, "ARC.BAK", "first");
  memory.add_file(0, "ARC.BK1", "second");
  // BAK and BK1 are taken, so the search settles on BK2 and the two older backups keep their
  // names.
  files.open_archive_for_update();
  EXPECT_EQ(read_text(files.current_source(), 10), "third");
  write_text(files.current_destination(), "new");
  files.close_destination();
  // The old archive keeps its name as well until the new one replaces it.
  EXPECT_EQ(memory.contents(0, "ARC.ZOP"), "third");
  files.commit_archive();
  EXPECT_EQ(memory.names(0, "\\"),
            (std::vector<std::string>{"ARC.BAK", "ARC.BK1", "ARC.BK2", "ARC.ZOP"}));
  EXPECT_EQ(memory.contents(0, "ARC.BK2"), "third");
  EXPECT_EQ(memory.contents(0, "ARC.ZOP"), "new");
  ASSERT_TRUE(files.backup_archive);
  EXPECT_EQ(files.backup_archive->dos_name(), "ARC.BK2");
}

TEST_F(ArchiveUpdateTest, ANewArchiveIsAlsoMovedToAnEmptyBackup) {
  settings.backup_archive = true;
  files.open_archive_for_update();
  files.close_destination();
  EXPECT_EQ(memory.contents(0, "ARC.BAK"), "");
  EXPECT_EQ(memory.contents(0, "ARC.ZOP"), "");
}

TEST_F(ArchiveUpdateTest, WhenNoBackupNameCanBeUsedTheSearchEnds) {
  settings.backup_archive = true;
  memory.add_file(0, "ARC.ZOP", "old");
  host.fail(Operation::kRename, 1, true);
  memory.set_input("i\r\n");
  files.open_archive_for_update();
  EXPECT_EQ(output(), "\r\nCan't rename to a backup name ARC.ZOP      \r\n" + kQuestion +
                          "\r\nUpdating archive: ARC.ZOP      \r\n");
  // Each name is tried as a second name of the archive, then by a rename.
  EXPECT_EQ(host.calls(Operation::kRename), 2 * (1 + ('~' - '1' + 1)));
}

}  // namespace
}  // namespace zop::testing
