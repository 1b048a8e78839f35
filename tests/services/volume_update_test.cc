/*
 * Rewrites a multi-volume archive and checks which old volumes stay readable, take backup names or
 * are deleted. The fixture puts four volumes directly on the in-memory disk, filled with a, 1, 2
 * and 3, so a character that is read tells which volume it came from. The old data is still read
 * while the new is written, and commit_archive() comes last, after the destination is closed.
 */
#include <gtest/gtest.h>

#include "services/volume_fixture.h"

namespace zop::testing {
namespace {

const std::string kUpdating = "\r\nUpdating archive: ARC.ZOP      \r\n";

// An archive of four volumes as an earlier run left it.
class VolumeUpdateTest : public VolumeTest {
 protected:
  void SetUp() override {
    VolumeTest::SetUp();
    memory.add_file(0, "ARC.ZOP", std::string(kVolumeSize, 'a'));
    for (const char* name : {"ARC.Z01", "ARC.Z02", "ARC.Z03"}) {
      // name[6] is the last digit of the name, so ARC.Z02 is filled with '2'.
      memory.add_file(0, name,
                      continuation_of(header_of("OLD.DAT"), 5028) + std::string(5000, name[6]));
    }
  }
};

TEST_F(VolumeUpdateTest, AShorterRewriteDeletesTheSurplusVolumesUnlessMinusHk) {
  for (bool keep : {false, true}) {
    // The round before has changed the volumes, so they are set up afresh.
    SetUp();
    settings.delete_backup_at_end = keep;
    files.open_archive_for_update();
    // 70000 bytes fill the first volume and leave 4720 for Z01, behind its header; that makes Z02
    // and Z03 surplus.
    write(pattern(70000));
    files.update_continuation_header();
    files.close_with_date(std::nullopt);
    files.delete_surplus_volumes();
    files.commit_archive();  // the old volumes go once the new ones are in place
    const std::vector<std::string> kept = {"ARC.Z01", "ARC.Z02", "ARC.Z03", "ARC.ZOP"};
    const std::vector<std::string> deleted = {"ARC.Z01", "ARC.ZOP"};
    EXPECT_EQ(names(), keep ? kept : deleted);
    EXPECT_EQ(contents("ARC.Z01").size(), kHeader + 70000 - kVolumeSize);
  }
}

TEST_F(VolumeUpdateTest, TheOldVolumesAreReadWhileTheArchiveIsRewritten) {
  files.open_archive_for_update();
  EXPECT_TRUE(
      same_bytes(read(kVolumeSize + 100), std::string(kVolumeSize, 'a') + std::string(100, '1')));
  // Volume 1 is written anew, beside the old one that is still read.
  write(std::string(kVolumeSize + 10, 'n'));
  // 100 of the 5000 bytes in the old Z01 were read before the write. Getting the other 4900 and
  // then the start of Z02 shows that the new volume has not touched them.
  EXPECT_EQ(read(4900), std::string(4900, '1'));
  EXPECT_EQ(read(3), "222");
  EXPECT_EQ(output(), kUpdating);
}

TEST_F(VolumeUpdateTest, ABackupRenamesTheFurtherVolumesAndIsReadToItsOwnEnd) {
  settings.backup_archive = true;
  memory.add_file(0, "ARC.B04", "a stale volume of an older backup");
  files.open_archive_for_update();
  // The volumes keep their own names as well until new ones replace them.
  EXPECT_EQ(names(),
            (std::vector<std::string>{"ARC.B01", "ARC.B02", "ARC.B03", "ARC.B04", "ARC.BAK",
                                      "ARC.Z01", "ARC.Z02", "ARC.Z03", "ARC.ZOP"}));
  // The list holds the further volumes; ARC.BAK is not counted in it.
  ASSERT_EQ(files.backup_volumes.size(), 3u);
  EXPECT_EQ(files.backup_volumes[2].dos_name(), "ARC.B03");
  // The backup ends with the data of ARC.B03, although ARC.B04 exists and would be the next name.
  EXPECT_TRUE(same_bytes(read_all(4096), std::string(kVolumeSize, 'a') + std::string(5000, '1') +
                                             std::string(5000, '2') + std::string(5000, '3')));
  EXPECT_EQ(output(), kUpdating);
}

TEST_F(VolumeUpdateTest, AFurtherVolumeThatCannotTakeItsBackupNameAsks) {
  settings.backup_archive = true;
  memory.add_file(0, "ARC.B02", "in the way");
  memory.set_input("i\r\n");
  files.open_archive_for_update();
  EXPECT_EQ(output(),
            "\r\nCan't rename to a backup name ARC.Z02      \r\n"
            "Retry, Ignore or Abort? \r\n" +
                kUpdating);
  // The backup ends where its chain of names ends.
  EXPECT_TRUE(same_bytes(read_all(4096), std::string(kVolumeSize, 'a') + std::string(5000, '1')));
}

TEST_F(VolumeUpdateTest, AnArchiveLargerThanAVolumeIsReadFromABackup) {
  for (bool for_update : {true, false}) {  // the add family, the modify family
    SetUp();
    settings.backup_archive = false;
    for (const char* name : {"ARC.BAK", "ARC.B01", "ARC.B02", "ARC.B03"}) memory.remove(0, name);
    // One byte over the volume size is enough to turn the backup setting on, in both ways of
    // opening the archive.
    memory.add_file(0, "ARC.ZOP", std::string(kVolumeSize + 1, 'a'));
    if (for_update) {
      files.open_archive_for_update();
    } else {
      open_source();
      files.open_archive_for_writing();
    }
    EXPECT_TRUE(settings.backup_archive);
    EXPECT_EQ(contents("ARC.BAK").size(), kVolumeSize + 1);
    files.close_with_date(std::nullopt);
    files.commit_archive();
    // Nothing was written before the close, so the commit leaves an empty archive under this name.
    EXPECT_EQ(contents("ARC.ZOP"), "");
  }
}

}  // namespace
}  // namespace zop::testing
