/*
 * Checks the two places where an archive must stop growing: the largest file size, and the point
 * where volume names would repeat. The size tests move the recorded position instead of writing
 * gigabytes.
 */
#include <gtest/gtest.h>

#include "services/volume_fixture.h"

namespace zop::testing {
namespace {

using fixtures::Operation;
using VolumeLimitTest = VolumeTest;

TEST_F(VolumeLimitTest, AnArchiveStopsBeforeItWouldGrowPast4GiB) {
  settings.multi_volume = false;
  create_archive();
  // 16 bytes from here would end one past the limit, so the write is refused before any byte is
  // moved.
  files.archive_destination.position = services::kLargestArchiveFile - 15;
  expect_error_exit([&] { write(std::string(16, 'x')); });
  EXPECT_EQ(output(), "\r\nArchive file would grow past 4294967295 bytes: ARC.ZOP      \r\n");
  EXPECT_EQ(contents("ARC.ZOP"), "");
}

TEST_F(VolumeLimitTest, AWriteEndingAt4GiBMinusOneIsMade) {
  settings.multi_volume = false;
  create_archive();
  // Here the same 16 bytes end exactly at the limit, so the write goes ahead and reaches the full
  // disk.
  files.archive_destination.position = services::kLargestArchiveFile - 16;
  host.fill_disk(0);  // so that nothing reaches the in-memory file
  memory.set_input("i\r\n");
  write(std::string(16, 'x'));
  EXPECT_EQ(output(), "\r\nCan't write to ARC.ZOP      \r\nRetry, Ignore or Abort? \r\n");
}

TEST_F(VolumeLimitTest, AfterZ00TheNamesWouldStartAgainAndWritingStops) {
  create_archive();
  // ARC.ZOP holds a full volume; Z01 to Z99 and then Z00 make 100 more, each giving up room for a
  // repeated header. The next byte would need Z01 again.
  const size_t all_volumes = kVolumeSize + 100 * (kVolumeSize - kHeader);
  write(std::string(all_volumes, 'x'));
  const std::string z01 = contents("ARC.Z01");
  expect_error_exit([&] { write("y"); });
  EXPECT_EQ(output(), "\r\nNo more volume names; the next would overwrite ARC.Z01      \r\n");
  EXPECT_TRUE(same_bytes(contents("ARC.Z01"), z01));
}

}  // namespace
}  // namespace zop::testing
