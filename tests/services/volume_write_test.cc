/*
 * Writes archives that span several volumes and checks the volumes by content, size, name or date.
 * The tests drive the fixture's `files` in a fixed order: create the archive, set the entry's
 * header, write, update the continuation header, close. The first volume holds plain data up to
 * kVolumeSize; a later one begins with kHeader bytes made from the entry that was current, which
 * leaves kLaterData bytes for data. Further tests go back into volumes that are already full, and
 * the last two read the result through the volumes again.
 */
#include <gtest/gtest.h>

#include "services/volume_fixture.h"

namespace zop::testing {
namespace {

constexpr size_t kLaterData = kVolumeSize - kHeader;  // data bytes of a full later volume
const std::string kPressEnter = "Press ENTER to continue: \r\n";

using VolumeWriteTest = VolumeTest;

// The length given to continuation_of counts the header itself plus the entry's bytes in that
// volume: kVolumeSize for a full one, kHeader + rest for the last. The four names hold only while
// 200000 is more than kVolumeSize + 2 * kLaterData and at most one kLaterData above that.
TEST_F(VolumeWriteTest, WritesAreSplitAtTheVolumeSizeAndEachLaterVolumeStartsWithItsHeader) {
  const std::string data = pattern(200000);
  const format::HeaderBytes header = header_of("DATA.BIN");
  create_archive();
  files.set_current_entry_header(header);
  write_in_pieces(data, 30000);
  files.update_continuation_header();
  files.close_with_date(std::nullopt);

  EXPECT_EQ(names(), (std::vector<std::string>{"ARC.Z01", "ARC.Z02", "ARC.Z03", "ARC.ZOP"}));
  EXPECT_TRUE(same_bytes(contents("ARC.ZOP"), data.substr(0, kVolumeSize)));
  EXPECT_TRUE(same_bytes(contents("ARC.Z01"), continuation_of(header, kVolumeSize) +
                                                  data.substr(kVolumeSize, kLaterData)));
  EXPECT_TRUE(same_bytes(
      contents("ARC.Z02"),
      continuation_of(header, kVolumeSize) + data.substr(kVolumeSize + kLaterData, kLaterData)));
  const size_t rest = 200000 - kVolumeSize - 2 * kLaterData;
  EXPECT_TRUE(same_bytes(contents("ARC.Z03"), continuation_of(header, kHeader + rest) +
                                                  data.substr(kVolumeSize + 2 * kLaterData)));
  EXPECT_EQ(output(), "");
}

// The first entry fills ARC.ZOP and leaves 70000 - kVolumeSize bytes in ARC.Z01, where the second
// begins. The header of ARC.Z01 must count the first entry's share alone, so it is updated before
// the second entry becomes the current one.
TEST_F(VolumeWriteTest, AContinuationHeaderCountsOnlyItsEntrysBytesWhenMoreEntriesFollow) {
  const format::HeaderBytes first = header_of("FIRST.TXT");
  const format::HeaderBytes second = header_of("SECOND.TXT");
  create_archive();
  files.set_current_entry_header(first);
  write(pattern(70000, 1));
  files.update_continuation_header();
  files.set_current_entry_header(second);
  write(pattern(70000, 2));
  files.update_continuation_header();
  files.close_with_date(std::nullopt);

  const size_t first_in_z01 = 70000 - kVolumeSize;
  // The second entry takes what ARC.Z01 has left after its header and the first entry's tail; the
  // remainder goes to ARC.Z02 under the second entry's own header.
  const size_t second_in_z02 = 70000 - (kVolumeSize - kHeader - first_in_z01);
  EXPECT_EQ(contents("ARC.Z01").substr(0, kHeader), continuation_of(first, kHeader + first_in_z01));
  EXPECT_TRUE(same_bytes(contents("ARC.Z02"), continuation_of(second, kHeader + second_in_z02) +
                                                  pattern(70000, 2).substr(70000 - second_in_z02)));
}

// ARC.Z01 exists with 90000 bytes, more than a volume holds, so it must be shortened as well as
// overwritten. The input has a single line end, enough for the one question about ARC.Z02.
TEST_F(VolumeWriteTest, WithAPromptOnlyAVolumeThatDoesNotExistIsAnnounced) {
  settings.volume_prompt = true;
  memory.add_file(0, "ARC.Z01", std::string(90000, 'x'));
  memory.set_input("\r\n");
  const std::string data = pattern(140000);
  create_archive();
  files.set_current_entry_header(header_of("DATA.BIN"));
  write(data);
  files.close_with_date(std::nullopt);

  EXPECT_EQ(output(), "\r\nGoing to create next volume ARC.Z02      \r\n" + kPressEnter);
  // The existing volume was written over from its start and cut at its end.
  EXPECT_EQ(contents("ARC.Z01").size(), kVolumeSize);
  EXPECT_TRUE(
      same_bytes(contents("ARC.Z01").substr(kHeader), data.substr(kVolumeSize, kLaterData)));
}

// The first volume has a number here but still no continuation header: 150000 bytes put
// kVolumeSize into ARC.Z98 and kLaterData into ARC.Z99, and the remainder follows a header in
// ARC.Z00. The list is in name order, so the volume written last comes first.
TEST_F(VolumeWriteTest, AfterZ99ComesZ00) {
  files.archive_source.name.set_name("ARC.Z98");
  files.archive_destination.name = files.archive_source.name;
  create_archive();
  write(pattern(150000));
  files.close_with_date(std::nullopt);
  EXPECT_EQ(names(), (std::vector<std::string>{"ARC.Z00", "ARC.Z98", "ARC.Z99"}));
  EXPECT_EQ(contents("ARC.Z00").size(), kHeader + 150000 - kVolumeSize - kLaterData);
}

// Two volumes are full before close_with_date gets its argument, so their stamp has to come from
// the settings. For the latest date, the 0x3000 of NEW.TXT must win although OLD.TXT with 0x2000
// is set after it.
TEST_F(VolumeWriteTest, EveryVolumeIsClosedWithTheArchivesDateRule) {
  const host::DosStamp before_run{0x1111, 0x2222};
  const host::DosStamp now{0x3333, 0x4444};
  const struct {
    bool keep;
    bool latest;
    host::DosStamp expected;
  } cases[] = {
      {false, false, now},
      {true, false, before_run},
      {false, true, {0x6000, 0x3000}},  // the latest entry written so far
  };
  for (const auto& c : cases) {
    memory.set_now(now);
    settings.keep_archive_date = c.keep;
    settings.latest_archive_date = c.latest;
    files.archive_stamp_before_run = before_run;
    create_archive();
    files.set_current_entry_header(header_of("NEW.TXT", 0x3000));
    write(pattern(70000));
    files.set_current_entry_header(header_of("OLD.TXT", 0x2000));
    write(pattern(70000));
    files.close_with_date(c.expected);
    for (const char* name : {"ARC.ZOP", "ARC.Z01", "ARC.Z02"}) {
      ASSERT_TRUE(memory.stamp(0, name)) << name;
      EXPECT_EQ(memory.stamp(0, name)->date, c.expected.date) << name;
      EXPECT_EQ(memory.stamp(0, name)->time, c.expected.time) << name;
    }
  }
}

// An entry as the add family writes it: a prefix, the first 20 header bytes
// (left out here) and 8 placeholder bytes, then its data; with `again`, the
// data is written once more from the placeholder on (stored data instead of a
// longer stream). Then the placeholder is filled in and the end restored.
class VolumeRewriteTest : public VolumeWriteTest {
 protected:
  void write_entry(const std::string& data, const std::string& again = "") {
    create_archive();
    files.set_current_entry_header(header);
    write("PREFIX..");
    const services::ArchivePosition size_field = files.archive_write_position();
    write("????????" + data);
    if (!again.empty()) {
      // Going back to the placeholder itself keeps the repeat aligned: 8 bytes are written over
      // with the same 8, then the new data starts where the old began.
      files.set_archive_write_position(size_field);
      write("????????" + again);
    }
    // Taken after the last data write, so after a repeat it marks the end of the second form. It
    // is restored before the header update and the close, which would otherwise start from byte
    // 16, just behind the filled-in field.
    const services::ArchivePosition end = files.archive_write_position();
    files.set_archive_write_position(size_field);
    write("SIZE+CRC");
    files.set_archive_write_position(end);
    files.update_continuation_header();
    files.close_with_date(std::nullopt);
  }

  const format::HeaderBytes header = header_of("DATA.BIN");
};

TEST_F(VolumeRewriteTest, FixingAHeaderInAnEarlierVolumeLeavesTheLaterVolumesIntact) {
  const std::string data = pattern(140000);
  write_entry(data);
  const std::string all = "PREFIX..SIZE+CRC" + data;
  EXPECT_TRUE(same_bytes(contents("ARC.ZOP"), all.substr(0, kVolumeSize)));
  EXPECT_TRUE(same_bytes(contents("ARC.Z01"), continuation_of(header, kVolumeSize) +
                                                  all.substr(kVolumeSize, kLaterData)));
  const size_t rest = all.size() - kVolumeSize - kLaterData;
  EXPECT_TRUE(same_bytes(contents("ARC.Z02"), continuation_of(header, kHeader + rest) +
                                                  all.substr(kVolumeSize + kLaterData)));
}

// The long form of 140016 bytes reaches ARC.Z02, the stored form of 70016 ends in ARC.Z01. So
// ARC.Z02 has to go, and the header of ARC.Z01 has to count the shorter rest.
TEST_F(VolumeRewriteTest, AnEntryWrittenAgainShorterLeavesNoVolumeOfItsLongerForm) {
  const std::string stored = pattern(70000, 2);
  write_entry(pattern(140000, 1), stored);
  EXPECT_EQ(names(), (std::vector<std::string>{"ARC.Z01", "ARC.ZOP"}));
  const std::string all = "PREFIX..SIZE+CRC" + stored;
  EXPECT_TRUE(same_bytes(contents("ARC.ZOP"), all.substr(0, kVolumeSize)));
  const size_t rest = all.size() - kVolumeSize;
  EXPECT_TRUE(same_bytes(contents("ARC.Z01"),
                         continuation_of(header, kHeader + rest) + all.substr(kVolumeSize)));
}

// advanced() counts data bytes without the volume headers: this position lies 10 data bytes behind
// the header of ARC.Z02. Hence the same number is the index into `expected`, which has no headers
// in it.
TEST_F(VolumeWriteTest, AWritePositionAdvancedPastAFullVolumeGoesOnAfterTheNextHeader) {
  const std::string data = pattern(140000);
  create_archive();
  const services::ArchivePosition start = files.archive_write_position();
  write(data);
  const services::ArchivePosition end = files.archive_write_position();
  files.set_archive_write_position(start.advanced(kVolumeSize + kLaterData + 10));
  write("XY");
  files.set_archive_write_position(end);
  files.close_with_date(std::nullopt);
  open_source();
  std::string expected = data;
  expected.replace(kVolumeSize + kLaterData + 10, 2, "XY");
  EXPECT_TRUE(same_bytes(read_all(4096), expected));
}

// The name has 11 characters and starts 5 bytes before the end of ARC.ZOP, so 5 go there and 6
// behind the header of ARC.Z01, which must stay whole.
TEST_F(VolumeWriteTest, ARenameInPlaceCrossesTheVolumeEndAfterTheHeader) {
  const std::string data = pattern(70000);
  create_archive();
  write(data);
  files.close_with_date(std::nullopt);
  open_source();
  files.set_archive_read_position(files.archive_start().advanced(kVolumeSize - 5));
  const std::string name = "NEWNAME TXT";
  EXPECT_EQ(files.overwrite_archive(files.archive_read_position(),
                                    reinterpret_cast<const uint8_t*>(name.data()), name.size()),
            name.size());
  open_source();
  std::string expected = data;
  expected.replace(kVolumeSize - 5, name.size(), name);
  EXPECT_TRUE(same_bytes(read_all(4096), expected));
}

}  // namespace
}  // namespace zop::testing
