// D, G and N on multi-volume archives: rewrites in place across the volume
// ends, with the continuation headers written anew and surplus volumes
// deleted; a rename whose name straddles a volume end.
#include <gtest/gtest.h>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"
#include "commands/volume_fixture.h"

namespace zop::fixtures {
namespace {

constexpr uint8_t kInPath = 0xA0;
constexpr uint8_t kGarbled = 0x40;

// A.BIN in ARC.ZOP, SUB\B.BIN from there over ARC.Z01 into ARC.Z02, C.BIN
// in ARC.Z02; the continuation headers as a rewrite writes them.
class VolumeModifyTest : public ::testing::Test {
 protected:
  void SetUp() override { write_volumes(volumes_of(entries(), 3)); }

  std::vector<TestEntry> entries(uint8_t extra_flags = 0, const std::string& password = "") const {
    auto data = [&](const std::string& bytes) {
      return password.empty() ? bytes : garbled(bytes, password);
    };
    return {entry("A.BIN").flags(0x20 | extra_flags).data(data(a)).checksum(entry_checksum(a)),
            entry("B.BIN")
                .path("SUB\\")
                .flags(kInPath | extra_flags)
                .data(data(b))
                .checksum(entry_checksum(b)),
            entry("C.BIN").flags(0x20 | extra_flags).data(data(c)).checksum(entry_checksum(c))};
  }

  void write_volumes(const std::vector<std::string>& volumes) {
    for (size_t volume = 0; volume < volumes.size(); ++volume) {
      sandbox.write_file(volume_name(volume), volumes[volume], before);
    }
  }

  const std::string a = random_bytes(30000, 1);
  const std::string b = random_bytes(80000, 2);
  const std::string c = random_bytes(60000, 3);
  const std::time_t before = utc_time(2001, 2, 3, 4, 5, 6);
  CliSandbox sandbox;
};

TEST_F(VolumeModifyTest, DeletingAnEntryMovesTheRestUpAndDeletesTheSurplusVolume) {
  CliResult result = sandbox.run({"d", "-v", "-k", "arc", "sub\\b.bin"});
  EXPECT_EQ(result.output,
            kBanner + deleting_from() + "\r\n" + field("B.BIN") + "\r\n" + file_count(1));
  std::vector<TestEntry> kept = entries();
  kept.erase(kept.begin() + 1);
  EXPECT_TRUE(same_volumes(volume_files(result.files), volumes_of(kept, 2)));
  EXPECT_EQ(archive_names(result.files), (std::vector<std::string>{"arc.z01", "arc.zop"}));
  // -k dates every volume.
  EXPECT_EQ(modification_time(sandbox, "arc.zop"), before);
  EXPECT_EQ(modification_time(sandbox, "arc.z01"), before);
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(VolumeModifyTest, GarblingTwiceGivesTheVolumesBackByteForByte) {
  const std::vector<std::string> original = volumes_of(entries(), 3);
  CliResult garbled_run = sandbox.run({"g", "-v", "-gKey", "-r", "arc"});
  EXPECT_EQ(garbled_run.output, kBanner + processing() + "\r\n" + field("A.BIN") +
                                    "was garbled\r\n" + field("B.BIN") + "was garbled\r\n" +
                                    field("C.BIN") + "was garbled\r\n" + file_count(3));
  // The continuation headers copy the garbled flag as well.
  EXPECT_TRUE(
      same_volumes(volume_files(garbled_run.files), volumes_of(entries(kGarbled, "Key"), 3)));

  CliResult tested = sandbox.run({"t", "-v", "-gKey", "-r", "arc"});
  EXPECT_EQ(tested.output, kBanner + processing() + "Testing " + field("A.BIN") + "30000\tOK\r\n" +
                               "Testing " + field("B.BIN") + "80000\tOK\r\n" + "Testing " +
                               field("C.BIN") + "60000\tOK\r\n" + file_count(3));

  CliResult again = sandbox.run({"g", "-v", "-gKey", "-r", "arc"});
  EXPECT_TRUE(same_volumes(volume_files(again.files), original));
}

TEST(VolumeRename, ANameThatStraddlesAVolumeEndIsWrittenAcrossIt) {
  // B.BIN's header starts 5 bytes before the end of ARC.ZOP.
  const std::vector<TestEntry> entries = {
      entry("A.BIN").data(random_bytes(kVolumeSize - 5 - kHeaderBytes, 1)),
      entry("B.BIN").data(random_bytes(1000, 2))};
  std::vector<std::string> volumes = volumes_of(entries, 2);
  CliSandbox sandbox;
  for (size_t volume = 0; volume < volumes.size(); ++volume) {
    sandbox.write_file(volume_name(volume), volumes[volume]);
  }
  CliResult result = sandbox.run({"n", "-v", "arc"}, "\r\nnewname.txt\r\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_NE(result.output.find(field("NEWNAME.TXT") + "\r\n"), std::string::npos);
  volumes[0].replace(kVolumeSize - 5, 5, "NEWNA");
  volumes[1].replace(kHeaderBytes, 6, "ME TXT");  // after the continuation header
  EXPECT_TRUE(same_volumes(volume_files(result.files), volumes));
}

}  // namespace
}  // namespace zop::fixtures
