// The lengths of an entry are 32-bit: a file whose length would not fit is
// not added, with a message naming it, and the run goes on with the next
// file. The sizes are reported by the fault-injecting host, so nothing of
// that size is ever written.
#include <gtest/gtest.h>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"
#include "startup/run_zop.h"
#include "support/faulty_host.h"
#include "support/memory_host.h"

namespace zop::fixtures {
namespace {

// The longest original_length: entry_size = 28 + the data must fit as well.
constexpr uint64_t kLongest = 0xFFFFFFFFull - 28;

struct SizedRun {
  int status = -1;
  std::string output;
  std::string archive;
  bool big_file_left = false;
};

SizedRun run_with_big_file(uint64_t size, const std::vector<std::string>& arguments) {
  MemoryHost memory;
  memory.add_file(0, "\\BIG.DAT", "only these bytes are real");
  memory.add_file(0, "\\SMALL.TXT", "small");
  FaultyHost host(memory);
  host.fake_size("BIG.DAT", size);
  SizedRun run;
  run.status = startup::run_zop(host, arguments);
  run.output = memory.output();
  run.archive = memory.contents(0, "\\ARC.ZOP").value_or("");
  run.big_file_left = memory.exists(0, "\\BIG.DAT");
  return run;
}

const std::string kRefused =
    "Adding " + field("BIG.DAT") + "\r\n  Too large for an entry, not added: BIG.DAT      \r\n";

TEST(AddSizeLimit, AFileOver4GiBIsNotAddedAndTheRunGoesOn) {
  SizedRun run = run_with_big_file(5ull << 30, {"a", "-m0", "arc", "big.dat", "small.txt"});
  EXPECT_EQ(run.output, kBanner + creating() + kRefused + "Adding " + field("SMALL.TXT") +
                            "5 bytes original 5 compressed\r\n" + file_count(2));
  EXPECT_EQ(run.status, 1);
  ArchiveContents contents = read_archive(run.archive);
  ASSERT_EQ(contents.entries.size(), 1u);
  EXPECT_EQ(contents.entries[0].name(), "SMALL   TXT");
}

TEST(AddSizeLimit, TheLimitIsTheLengthTheEntryRecords) {
  // -hl! records the whole length and takes no byte: the longest length
  // that leaves room for the header is taken, one more is not.
  SizedRun fits = run_with_big_file(kLongest, {"a", "-hl!", "arc", "big.dat"});
  EXPECT_EQ(fits.status, 0) << fits.output;
  ArchiveContents contents = read_archive(fits.archive);
  ASSERT_EQ(contents.entries.size(), 1u);
  EXPECT_EQ(contents.entries[0].header.original_length, kLongest);
  EXPECT_EQ(contents.entries[0].header.entry_size, 28u);

  SizedRun too_long = run_with_big_file(kLongest + 1, {"a", "-hl!", "arc", "big.dat"});
  EXPECT_EQ(too_long.output, kBanner + creating() + kRefused + file_count(1));
  EXPECT_EQ(too_long.status, 1);
  EXPECT_EQ(too_long.archive, "");

  // A window of a large file records only the bytes it takes.
  SizedRun window = run_with_big_file(5ull << 30, {"a", "-m0", "-hl10", "arc", "big.dat"});
  EXPECT_EQ(window.status, 0) << window.output;
  contents = read_archive(window.archive);
  ASSERT_EQ(contents.entries.size(), 1u);
  EXPECT_EQ(contents.entries[0].data, "only these");
}

TEST(AddSizeLimit, MoveKeepsAFileItCouldNotAdd) {
  SizedRun run = run_with_big_file(5ull << 30, {"m", "-m0", "arc", "big.dat", "small.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find(kRefused), std::string::npos) << run.output;
  EXPECT_TRUE(run.big_file_left);
  EXPECT_EQ(read_archive(run.archive).entries.size(), 1u);
}

}  // namespace
}  // namespace zop::fixtures
