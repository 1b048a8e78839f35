// The add family writing multi-volume archives (-v): volumes filled to the
// volume size, each later one starting with its continuation header; the
// prompt before a new volume; an update that leaves fewer volumes.
#include <gtest/gtest.h>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"
#include "commands/volume_fixture.h"

namespace zop::fixtures {
namespace {

const std::time_t kWhen = utc_time(2003, 4, 5, 12, 34, 56);  // the builder's default date
const std::string kData = random_bytes(200000, 5);

std::string adding(std::string_view name, size_t length) {
  return "Adding " + field(name) + std::to_string(length) + " bytes original ";
}

TEST(VolumeAdd, TwoHundredThousandBytesFillThreeVolumesAndTheRestGoesIntoAFourth) {
  CliSandbox sandbox;
  sandbox.write_file("data.bin", kData, kWhen);
  // The encoder's stream is longer than the data, so the data is written
  // again, stored, over the volumes the stream filled.
  CliResult result = sandbox.run({"a", "-v", "-p", "arc", "data.bin"});
  EXPECT_EQ(result.output.substr(0, kBanner.size() + creating().size()), kBanner + creating());
  EXPECT_NE(result.output.find(adding("DATA.BIN", 200000)), std::string::npos);
  EXPECT_TRUE(result.output.ends_with("200000 compressed\r\n" + file_count(1)));
  std::vector<std::string> volumes = volume_files(result.files);
  ASSERT_EQ(volumes.size(), 4u);
  EXPECT_EQ(volumes[0].size(), kVolumeSize);
  EXPECT_EQ(volumes[1].size(), kVolumeSize);
  EXPECT_EQ(volumes[2].size(), kVolumeSize);
  EXPECT_EQ(volumes[3].size(), 200000 + kHeaderBytes + 3 * kHeaderBytes - 3 * kVolumeSize);
  EXPECT_TRUE(same_volumes(volumes, volumes_of({entry("DATA.BIN").data(kData)})));
  EXPECT_EQ(archive_names(result.files),
            (std::vector<std::string>{"arc.z01", "arc.z02", "arc.z03", "arc.zop"}));
  EXPECT_EQ(result.exit_status, 0);
}

TEST(VolumeAdd, WithAPromptOnlyANextVolumeThatDoesNotExistIsAnnounced) {
  CliSandbox sandbox;
  sandbox.write_file("data.bin", kData, kWhen);
  sandbox.write_file("arc.z02", std::string(70000, 'x'));  // left from another archive
  CliResult result = sandbox.run({"a", "-v?", "-m0", "arc", "data.bin"}, "\r\n\r\n\r\n");
  const std::string press_enter = "Press ENTER to continue: \r\n";
  // The walk over the new, empty archive reaches its end and looks for a
  // next volume, as every walk to the end of an archive does.
  EXPECT_EQ(result.output, kBanner + creating() + "\r\nCan't find next volume " + field("ARC.Z01") +
                               "\r\n" + press_enter + adding("DATA.BIN", 200000) +
                               "\r\nGoing to create next volume " + field("ARC.Z01") + "\r\n" +
                               press_enter + "\r\nGoing to create next volume " + field("ARC.Z03") +
                               "\r\n" + press_enter + "200000 compressed\r\n" + file_count(1));
  // The old ARC.Z02 is written over from its start and cut to its new length.
  EXPECT_TRUE(
      same_volumes(volume_files(result.files), volumes_of({entry("DATA.BIN").data(kData)})));
}

TEST(VolumeAdd, AFileAddedToAMultiVolumeArchiveGoesOnInItsLastVolume) {
  CliSandbox sandbox;
  const std::string one = random_bytes(100000, 1);
  const std::string two = random_bytes(50000, 2);
  sandbox.write_file("one.bin", one, kWhen);
  sandbox.write_file("two.bin", two, kWhen);
  sandbox.run({"a", "-v", "-m0", "arc", "one.bin"});
  CliResult result = sandbox.run({"a", "-v", "-m0", "arc", "two.bin"});
  EXPECT_EQ(result.output, kBanner + updating() + adding("TWO.BIN", 50000) +
                               "50000 compressed\r\n" + file_count(1));
  // ONE.BIN is carried over in place: its copy in ARC.Z01 is written anew.
  EXPECT_TRUE(
      same_volumes(volume_files(result.files),
                   volumes_of({entry("ONE.BIN").data(one), entry("TWO.BIN").data(two)}, 1)));
}

TEST(VolumeAdd, AnUpdateThatShortensTheArchiveLeavesNoOldVolumeUnderTheArchivesNames) {
  const std::string old_data = random_bytes(150000, 3);
  const std::string new_data = "a short file now";
  const std::vector<std::string> old_volumes = volumes_of({entry("BIG.BIN").data(old_data)});
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {{}, {"arc.zop"}},  // rewritten in place: ARC.Z01 and ARC.Z02 deleted
      {{"-hb"}, {"arc.b01", "arc.b02", "arc.bak", "arc.zop"}},  // the old volumes kept as backups
      {{"-hk"}, {"arc.zop"}},  // the backups deleted at the end of the run
  };
  for (const Case& c : cases) {
    CliSandbox sandbox;
    sandbox.write_file("big.bin", old_data, kWhen);
    sandbox.run({"a", "-v", "-m0", "arc", "big.bin"});
    sandbox.write_file("big.bin", new_data, kWhen + 3600);
    std::vector<std::string> arguments = {"u", "-v", "-m0"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"arc", "big.bin"});
    CliResult result = sandbox.run(arguments);
    EXPECT_EQ(result.output, kBanner + updating() + adding("BIG.BIN", new_data.size()) +
                                 std::to_string(new_data.size()) + " compressed\r\n" +
                                 file_count(1))
        << c.names.size();
    EXPECT_EQ(archive_names(result.files), c.names);
    EXPECT_EQ(result.files["arc.zop"],
              entry("BIG.BIN").data(new_data).time(dos_time(13, 34, 56)).bytes());
    if (c.names.size() > 1) {
      EXPECT_TRUE(
          same_volumes({result.files["arc.bak"], result.files["arc.b01"], result.files["arc.b02"]},
                       old_volumes));
    }
  }
}

}  // namespace
}  // namespace zop::fixtures
