#include <gtest/gtest.h>

#include "startup/in_process.h"

namespace zop::testing {
namespace {

// An update with -v -hk of a three-volume archive: the old volumes become
// ARC.BAK, ARC.B01, ARC.B02 and a new one-volume archive is written.
class VolumeBackupExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memory.add_file(0, "ARC.ZOP", std::string(65280, 'a'));
    memory.add_file(0, "ARC.Z01", std::string(100, 'b'));
    memory.add_file(0, "ARC.Z02", std::string(100, 'c'));
  }
  int run(bool fail) {
    after_names() = [fail](commands::CommandRun& run) {
      run.files.open_archive_for_update();
      run.files.write(reinterpret_cast<const uint8_t*>("new"), 3);
      run.files.close_with_date(std::nullopt);
      if (fail) services::error_exit();
      run.files.commit_archive();
    };
    int status = run_recorded(memory, {"a", "-v", "-hk", "arc"}).status;
    after_names() = nullptr;
    return status;
  }

  fixtures::MemoryHost memory;
};

TEST_F(VolumeBackupExitTest, TheBackupVolumesGoAtANormalEnd) {
  EXPECT_EQ(run(false), 0);
  EXPECT_EQ(memory.names(0, "\\"), std::vector<std::string>{"ARC.ZOP"});
  EXPECT_EQ(memory.contents(0, "ARC.ZOP"), "new");
}

TEST_F(VolumeBackupExitTest, TheBackupVolumesStayAfterAnError) {
  EXPECT_EQ(run(true), 2);
  // The new archive never took the old one's place: that stays whole too.
  EXPECT_EQ(memory.names(0, "\\"), (std::vector<std::string>{"ARC.B01", "ARC.B02", "ARC.BAK",
                                                             "ARC.Z01", "ARC.Z02", "ARC.ZOP"}));
  EXPECT_EQ(memory.contents(0, "ARC.B02"), std::string(100, 'c'));
  EXPECT_EQ(memory.contents(0, "ARC.Z02"), std::string(100, 'c'));
  EXPECT_EQ(memory.contents(0, "ARC.ZOP"), std::string(65280, 'a'));
}

}  // namespace
}  // namespace zop::testing
