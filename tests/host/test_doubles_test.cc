// The in-memory host and the fault-injecting wrapper behave as the file
// services expect of a host.
#include <gtest/gtest.h>

#include <string>

#include "support/faulty_host.h"
#include "support/memory_host.h"

namespace zop::fixtures {
namespace {

using host::CreateMode;
using host::OpenMode;

// Drive 3 is C, counted from A = 1.
constexpr int kDriveC = 3;

std::string read_all(host::File& file, size_t count = 64) {
  std::string buffer(count, '\0');
  // The buffer starts at full size and is cut to what was read, so a short read gives a shorter
  // string.
  buffer.resize(file.read_at(0, reinterpret_cast<uint8_t*>(buffer.data()), count));
  return buffer;
}

size_t write(host::File& file, uint64_t position, const std::string& text) {
  return file.write_at(position, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Searches drive 0 with a pattern that fits every name, so the mask alone decides what is left
// out.
std::vector<std::string> found(host::Host& host, uint8_t mask) {
  std::vector<std::string> names;
  std::unique_ptr<host::Search> search = host.find_first(0, "???????????", mask);
  while (const std::optional<host::DirEntry> entry = search->next()) {
    names.emplace_back(entry->name, sizeof entry->name);
  }
  return names;
}

TEST(MemoryHost, ActsOnDosNamesAsTheHostDoes) {
  MemoryHost host;
  // Adding a file in a subdirectory makes the directory too: SUB shows up in the second search
  // below.
  host.add_file(0, "\\SUB\\B.TXT", "bee");
  host.add_file(0, "A.TXT", "a", host::kAttrArchive | host::kAttrReadOnly);
  host.add_file(0, "HIDDEN", "", host::kAttrArchive | host::kAttrHidden);
  // The mask 0x21 lacks the hidden and directory bits, while 0x37 has both. A read-only file is
  // found either way.
  EXPECT_EQ(found(host, 0x21), (std::vector<std::string>{"A       TXT"}));
  EXPECT_EQ(found(host, 0x37),
            (std::vector<std::string>{"A       TXT", "HIDDEN     ", "SUB        "}));
  EXPECT_FALSE(host.remove(0, "A.TXT"));                     // read-only
  EXPECT_FALSE(host.open(0, "a.txt", OpenMode::kReadWrite));  // read-only
  EXPECT_FALSE(host.rename(0, "HIDDEN", "a.txt"));            // never replaces
  EXPECT_FALSE(host.open(0, "A+B", OpenMode::kRead));
  ASSERT_TRUE(host.change_directory(0, "sub"));
  // The directory was changed through drive 0 and is read through drive 3: both mean the same
  // drive here.
  EXPECT_EQ(host.current_directory(kDriveC, 66), "\\SUB\\");
  // "\SUB\" has five characters, one more than the limit allows.
  EXPECT_FALSE(host.current_directory(0, 4));
  std::unique_ptr<host::File> file = host.open(0, "b.txt", OpenMode::kRead);
  ASSERT_TRUE(file);
  EXPECT_EQ(read_all(*file), "bee");
  EXPECT_EQ(host.open_files(), 1);
  EXPECT_FALSE(host.drive_exists(1));
  host.add_drive('A');
  EXPECT_TRUE(host.drive_exists(1));
}

TEST(MemoryHost, StampsClosedFilesWithTheWantedOrThePresentTime) {
  MemoryHost host;
  // A stamp holds the time first and the date second, so the date expected for the file without a
  // wanted stamp is 0x2222.
  host.set_now({0x1111, 0x2222});
  std::unique_ptr<host::File> stamped = host.create(0, "S", CreateMode::kTruncate, 0x20);
  write(*stamped, 0, "x");
  stamped->set_stamp({0x3333, 0x4444});
  EXPECT_TRUE(stamped->close());
  std::unique_ptr<host::File> plain = host.create(0, "P", CreateMode::kTruncate, 0x20);
  write(*plain, 0, "y");
  EXPECT_TRUE(plain->close());
  // A file can be closed once; the second attempt reports failure.
  EXPECT_FALSE(plain->close());
  EXPECT_EQ(host.stamp(0, "S")->date, 0x4444);
  EXPECT_EQ(host.stamp(0, "P")->date, 0x2222);
  // The count follows the closes, not the lifetime of the objects, which both still exist.
  EXPECT_EQ(host.open_files(), 0);
}

TEST(MemoryHost, ReadsTheInputScriptAndCapturesOutput) {
  MemoryHost host;
  host.set_input("yes\r\nk");
  host.set_input_is_terminal(true);
  host.type_ahead("zz");
  // Only the typed-ahead "zz" is dropped; the input script stays.
  host.discard_typeahead();
  host.write_text("Q? ", 3);
  // The line takes both bytes of its end with it, so "k" is the next key.
  EXPECT_EQ(host.read_line(), "yes");
  EXPECT_EQ(host.read_key(true), 'k');
  // The key read with true is echoed into the output, while the line read before it is not.
  EXPECT_EQ(host.output(), "Q? k");
  // The script is used up now, so the next read finds its end and turns it into a break.
  host.break_at_end_of_input();
  EXPECT_EQ(host.read_key(false), std::nullopt);
  EXPECT_TRUE(host.break_pending());
  host.ignore_breaks();
  EXPECT_FALSE(host.break_pending());
}

TEST(FaultyHost, FailsTheNthCallOnceOrFromThenOn) {
  MemoryHost memory;
  FaultyHost host(memory);
  // Counting starts with this call: the first write goes through and the second fails. The partial
  // transfer lets 3 of its 6 bytes reach the file.
  host.fail(Operation::kWrite, 2);
  host.set_partial_transfer(3);
  std::unique_ptr<host::File> file = host.create(0, "OUT", CreateMode::kTruncate, 0x20);
  EXPECT_EQ(write(*file, 0, "abcdef"), 6u);
  EXPECT_EQ(write(*file, 6, "ghijkl"), 3u);  // the second write stops after 3 bytes
  // The retry starts at 9, which is 6 plus the 3 bytes taken. The fault was good for one call, so
  // the rest arrives whole.
  EXPECT_EQ(write(*file, 9, "jkl"), 3u);     // and a retry of the rest works
  EXPECT_EQ(*memory.contents(0, "OUT"), "abcdefghijkl");
  host.fail(Operation::kClose, 1);
  EXPECT_FALSE(file->close());
  EXPECT_TRUE(file->close());  // the failed close left it open

  // With true the fault stays: every remove from the first on fails until the faults are cleared.
  host.fail(Operation::kRemove, 1, true);
  EXPECT_FALSE(host.remove(0, "OUT"));
  EXPECT_FALSE(host.remove(0, "OUT"));
  host.clear_faults();
  EXPECT_TRUE(host.remove(0, "OUT"));
  // Clearing the faults keeps the counters: one write, one close and two removes have failed. The
  // calls to remove count failed and successful ones alike.
  EXPECT_EQ(host.failures(), 4);
  EXPECT_EQ(host.calls(Operation::kRemove), 3);
}

TEST(FaultyHost, AFullDiskTakesOnlyWhatIsLeftUntilSpaceIsFreed) {
  MemoryHost memory;
  FaultyHost host(memory);
  std::unique_ptr<host::File> file = host.create(0, "OUT", CreateMode::kTruncate, 0x20);
  host.fill_disk(4);
  EXPECT_EQ(write(*file, 0, "abc"), 3u);
  // Of the 4 bytes left the first write took 3, so this one gets 1 and the next none. A full disk
  // shows as a short count.
  EXPECT_EQ(write(*file, 3, "def"), 1u);
  EXPECT_EQ(write(*file, 4, "ef"), 0u);
  host.free_space();
  EXPECT_EQ(write(*file, 4, "ef"), 2u);
  EXPECT_EQ(*memory.contents(0, "OUT"), "abcdef");
}

TEST(FaultyHost, ReportsFakeSizesAndReadsZerosBeyondTheData) {
  MemoryHost memory;
  memory.add_file(0, "BIG.DAT", "data");
  FaultyHost host(memory);
  // This is 5368709120, above the largest 32-bit value of 4294967295, so a size cut to 32 bits
  // along the way would be noticed.
  constexpr uint64_t kFiveGiB = 5ull << 30;
  host.fake_size("big.dat", kFiveGiB);
  EXPECT_EQ(host.find(0, "BIG.DAT", 0x27)->size, kFiveGiB);
  std::unique_ptr<host::Search> search = host.find_first(0, "???????????", 0x27);
  EXPECT_EQ(search->next()->size, kFiveGiB);
  std::unique_ptr<host::File> file = host.open(0, "BIG.DAT", OpenMode::kRead);
  EXPECT_EQ(file->size(), kFiveGiB);
  // The four real bytes come first, then zeros fill the rest of the request because the faked size
  // reaches further.
  EXPECT_EQ(read_all(*file, 6), std::string("data\0\0", 6));
  uint8_t tail[8];
  // Reading still ends at the faked size: 2 of the 8 bytes asked for lie before it.
  EXPECT_EQ(file->read_at(kFiveGiB - 2, tail, sizeof tail), 2u);
}

}  // namespace
}  // namespace zop::fixtures
