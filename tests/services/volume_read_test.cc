/*
 * Reads an archive back across its volumes ARC.ZOP, ARC.Z01, ARC.Z02 and ARC.Z03. The fixture
 * writes it through the file services and opens it again; the tests then remove a volume, offer it
 * at the prompt, or jump between saved positions. Results are compared with slices of the data,
 * which do not include the continuation headers at the start of the later volumes.
 */
#include <gtest/gtest.h>

#include "services/volume_fixture.h"

namespace zop::testing {
namespace {

// A later volume loses kHeader bytes to its continuation header, so it holds less entry data than
// the first.
constexpr size_t kLaterData = kVolumeSize - kHeader;
const std::string kPressEnter = "Press ENTER to continue: \r\n";

// Four volumes of 200,000 bytes of archive data, written by the services.
class VolumeReadTest : public VolumeTest {
 protected:
  void SetUp() override {
    VolumeTest::SetUp();
    create_archive();
    // The header has to be set before the write, because a volume begun in the middle of that
    // write starts with a continuation of this header.
    files.set_current_entry_header(header_of("DATA.BIN"));
    write(data);
    files.update_continuation_header();
    files.close_with_date(std::nullopt);
    open_source();
  }

  const std::string data = pattern(200000);
};

TEST_F(VolumeReadTest, ReadsCrossTheVolumeEndsAndSkipTheContinuationHeaders) {
  // 65536 is more than a volume holds, so a single read has to cross a volume end.
  for (size_t piece : {size_t{1000}, size_t{65536}}) {
    open_source();
    EXPECT_TRUE(same_bytes(read_all(piece), data)) << piece;
    EXPECT_TRUE(files.archive_at_end());
  }
  EXPECT_EQ(output(), "");
}

TEST_F(VolumeReadTest, WithoutVolumesReadingStopsAtTheEndOfTheFirstVolume) {
  settings.multi_volume = false;
  open_source();
  EXPECT_TRUE(same_bytes(read_all(4096), data.substr(0, kVolumeSize)));
  EXPECT_TRUE(files.archive_at_end());
}

TEST_F(VolumeReadTest, AMissingMiddleVolumeEndsTheArchiveThere) {
  memory.remove(0, "ARC.Z02");
  files.set_entry_data_limit(200000);
  EXPECT_TRUE(same_bytes(read_all(4096), data.substr(0, kVolumeSize + kLaterData)));
  EXPECT_TRUE(files.archive_at_end());
  // The entry's remaining data is gone too: the decoder sees a broken stream.
  memory.add_file(0, "ARC.Z02", "late");
  // The end that was found is remembered, so a volume that turns up later is not read.
  EXPECT_TRUE(same_bytes(read(10), ""));
  EXPECT_EQ(output(), "");
}

TEST_F(VolumeReadTest, WithAPromptAMissingVolumeIsAskedForOnce) {
  settings.volume_prompt = true;
  memory.remove(0, "ARC.Z02");
  memory.set_input("\r\n\r\n");
  EXPECT_TRUE(same_bytes(read_all(4096), data.substr(0, kVolumeSize + kLaterData)));
  EXPECT_TRUE(files.archive_at_end());
  EXPECT_EQ(output(), "\r\nCan't find next volume ARC.Z02      \r\n" + kPressEnter);
}

TEST_F(VolumeReadTest, AVolumeMadeAvailableAtThePromptIsRead) {
  settings.volume_prompt = true;
  const std::string z02 = *memory.contents(0, "ARC.Z02");
  memory.remove(0, "ARC.Z02");
  memory.set_input("\r\n\r\n");
  memory.on_answer = [&] {
    // The action runs at both prompts. At the first it supplies Z02; at the second, for Z04, the
    // check finds Z02 present and nothing is added, so reading ends there.
    if (!memory.exists(0, "ARC.Z02")) memory.add_file(0, "ARC.Z02", z02);
  };
  EXPECT_TRUE(same_bytes(read_all(4096), data));
  // The end of the last volume is looked beyond as well.
  EXPECT_EQ(output(), "\r\nCan't find next volume ARC.Z02      \r\n" + kPressEnter +
                          "\r\nCan't find next volume ARC.Z04      \r\n" + kPressEnter);
}

TEST_F(VolumeReadTest, SavedPositionsNameTheirVolume) {
  EXPECT_TRUE(same_bytes(read(kVolumeSize + 100), data.substr(0, kVolumeSize + 100)));
  const services::ArchivePosition in_z01 = files.archive_read_position();
  // This read ends 100 bytes into the data of Z02, so going back to the saved position means
  // returning to Z01.
  EXPECT_TRUE(same_bytes(read(kLaterData), data.substr(kVolumeSize + 100, kLaterData)));
  files.set_archive_read_position(in_z01);
  EXPECT_TRUE(same_bytes(read(10), data.substr(kVolumeSize + 100, 10)));
  // A position advanced past a volume's end goes on after the next header.
  files.set_archive_read_position(files.archive_start().advanced(kVolumeSize + 10));
  EXPECT_TRUE(same_bytes(read(5), data.substr(kVolumeSize + 10, 5)));
  files.set_archive_read_position(files.archive_start());
  EXPECT_TRUE(same_bytes(read(5), data.substr(0, 5)));
}

TEST_F(VolumeReadTest, ALaterVolumeOpenedDirectlyStartsWithItsContinuationHeader) {
  files.archive_source.name.set_name("ARC.Z02");
  open_source();
  const std::string header = read(kHeader);
  EXPECT_EQ(static_cast<uint8_t>(header[format::kFlagsOffset]), format::kFlagContinuation);
  EXPECT_TRUE(same_bytes(read_all(4096), data.substr(kVolumeSize + kLaterData)));
}

}  // namespace
}  // namespace zop::testing
