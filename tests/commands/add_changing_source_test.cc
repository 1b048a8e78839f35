// A source that another process writes to while it is added: the entry
// never describes bytes other than those it holds. The file is read again
// from the start, and left out (M keeping it) when it keeps changing.
#include <gtest/gtest.h>

#include "commands/add_entry.h"
#include "commands/fault_fixture.h"

namespace zop::fixtures {
namespace {

const std::string kFirst = numbered_lines(400);
const std::string kSecond = numbered_lines(380) + "written meanwhile";

// The entry of `name` in the archive on the drive, decoded.
std::optional<std::string> entry_data(const MemoryHost& memory, const std::string& name) {
  const ArchiveContents contents = read_archive(memory.contents(0, kArchive).value_or(""));
  for (const ArchivedEntry& entry : contents.entries) {
    if (entry.header.name != dos_name(name)) continue;
    const bool stored = entry.data.size() == entry.header.original_length;
    const std::string data = stored ? entry.data : decoded(entry);
    if (entry.header.checksum != entry_checksum(data) ||
        data.size() != entry.header.original_length) {
      return "<entry does not describe its data>";
    }
    return data;
  }
  return std::nullopt;
}

struct Case {
  std::string name;
  std::vector<std::string> arguments;
  int changes;  // how many readings see the file change under them
  int read;     // the read of each reading before which it changes
};

TEST(ChangingSource, IsReadAgainOrLeftOutAndNeverStoredWrong) {
  const Case cases[] = {
      // Between the passes: the tokens describe other bytes than the final pass reads.
      {"A, changed once", {"a", "arc", "*.txt"}, 1, 2},
      {"A -c, changed twice", {"a", "-c", "arc", "*.txt"}, 2, 2},
      // After the file was opened, before its one reading.
      {"A -m0, changed once", {"a", "-m0", "arc", "*.txt"}, 1, 1},
      {"A, changing all the time", {"a", "arc", "*.txt"}, 100, 2},
      {"M, changing all the time", {"m", "arc", "*.txt"}, 100, 2},
  };
  for (const Case& c : cases) {
    MemoryHost memory;
    memory.add_file(0, "\\A.TXT", kFirst);
    memory.add_file(0, "\\B.TXT", "steady");
    FaultyHost host(memory);
    int changed = 0;
    std::string now = kFirst;
    host.on_read([&](const std::string& dos_name, int reads) {
      if (dos_name != "A.TXT" || reads != c.read || changed == c.changes) return;
      ++changed;
      now = changed % 2 == 1 ? kSecond : kFirst + std::to_string(changed);
      memory.overwrite(0, "\\A.TXT", now);
    });
    const int status = startup::run_zop(host, c.arguments);
    const std::string& output = memory.output();
    const bool left_out = c.changes >= commands::kAttemptsWhileChanging;
    EXPECT_EQ(status, left_out ? 1 : 0) << c.name << output;
    const std::string again = std::string(commands::kChangedAddingAgain) + field("A.TXT");
    size_t notices = 0;
    for (size_t at = 0; (at = output.find(again, at)) != std::string::npos; ++at) ++notices;
    EXPECT_EQ(notices,
              static_cast<size_t>(std::min(c.changes, commands::kAttemptsWhileChanging - 1)))
        << c.name;
    EXPECT_EQ(
        output.find(std::string(commands::kKeptChanging) + field("A.TXT")) != std::string::npos,
        left_out)
        << c.name;
    EXPECT_EQ(entry_data(memory, "A.TXT"), left_out ? std::nullopt : std::optional(now)) << c.name;
    EXPECT_EQ(entry_data(memory, "B.TXT"), std::optional<std::string>("steady")) << c.name;
    // M deletes B.TXT, which it added, and keeps A.TXT, which it could not.
    const bool move = c.arguments.front() == "m";
    EXPECT_TRUE(memory.exists(0, "\\A.TXT")) << c.name;
    EXPECT_EQ(memory.exists(0, "\\B.TXT"), !move) << c.name;
  }
}

}  // namespace
}  // namespace zop::fixtures
