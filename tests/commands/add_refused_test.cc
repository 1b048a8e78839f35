// A run that creates an archive and can put nothing into it because its
// only file is refused leaves no empty archive behind; an archive that
// existed before stays, and so does one with an entry added.
#include <gtest/gtest.h>

#include "commands/fault_fixture.h"

namespace zop::fixtures {
namespace {

constexpr uint64_t kOver4GiB = uint64_t{5} << 30;

TEST(AddRefused, ARefusedOnlyFileLeavesNoEmptyArchive) {
  const struct {
    std::string name;
    std::vector<std::string> arguments;
    bool archive_before;
    bool archive_after;
  } cases[] = {
      {"the only file refused", {"a", "arc", "big.dat"}, false, false},
      {"the only file refused, M", {"m", "arc", "big.dat"}, false, false},
      {"one of two refused", {"a", "arc", "big.dat", "small.txt"}, false, true},
      {"an archive that existed", {"a", "arc", "big.dat"}, true, true},
  };
  for (const auto& c : cases) {
    MemoryHost memory;
    memory.add_file(0, "\\BIG.DAT", "only these bytes are real");
    memory.add_file(0, "\\SMALL.TXT", "small");
    if (c.archive_before) memory.add_file(0, kArchive, "");
    FaultyHost host(memory);
    host.fake_size("BIG.DAT", kOver4GiB);
    EXPECT_EQ(startup::run_zop(host, c.arguments), 1) << c.name;
    EXPECT_EQ(memory.exists(0, kArchive), c.archive_after) << c.name;
    EXPECT_TRUE(memory.exists(0, "\\BIG.DAT")) << c.name;
  }
}

// Abort at the first question after the archive was created (every read
// fails): the archive the run created goes with it, one that was there stays.
TEST(AddRefused, AnAbortedRunLeavesNoArchiveItCreated) {
  for (bool archive_before : {false, true}) {
    MemoryHost memory;
    memory.add_file(0, "\\SMALL.TXT", "small");
    if (archive_before) memory.add_file(0, kArchive, "");
    memory.set_input("a\r\n");
    FaultyHost host(memory);
    host.fail(Operation::kRead, 1, true);
    EXPECT_EQ(startup::run_zop(host, {"a", "arc", "small.txt"}), 2);
    EXPECT_NE(memory.output().find("Retry, Ignore or Abort? "), std::string::npos);
    EXPECT_EQ(memory.exists(0, kArchive), archive_before) << archive_before;
    EXPECT_TRUE(memory.exists(0, "\\SMALL.TXT"));
  }
}

}  // namespace
}  // namespace zop::fixtures
