// A selection larger than the list can hold, the list's capacity made small
// for the run: the command works on the files listed before the list filled
// (the one that filled it included) and ends with status 1; a disk scan
// says so.
#include <gtest/gtest.h>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"
#include "commands/command_run.h"
#include "startup/run_zop.h"
#include "support/memory_host.h"

namespace zop::fixtures {
namespace {

// Three lines of "A.TXT" with its marks and CR LF (11 bytes each) fill it.
constexpr size_t kCapacity = 33;
constexpr std::string_view kWarning = "\r\n***  Warning: too many files  ***";

void run_with_small_list(char letter, commands::CommandRun& run) {
  run.settings.list_capacity = kCapacity;
  startup::find_command(startup::command_table(), letter)->handler(run);
}

std::span<const startup::CommandEntry> small_list_commands() {
  static const startup::CommandEntry table[] = {
      {'A', [](commands::CommandRun& run) { run_with_small_list('A', run); }},
      {'D', [](commands::CommandRun& run) { run_with_small_list('D', run); }},
  };
  return table;
}

// A.TXT .. E.TXT, ten bytes each.
void add_files(MemoryHost& memory) {
  for (char letter : std::string("ABCDE")) {
    memory.add_file(0, std::string("\\") + letter + ".TXT", std::string(10, letter));
  }
}

std::vector<std::string> names_in(const MemoryHost& memory) {
  std::vector<std::string> names;
  for (const ArchivedEntry& entry : read_archive(*memory.contents(0, "\\ARC.ZOP")).entries) {
    names.push_back(entry.name());
  }
  return names;
}

TEST(ListCapacity, ADiskScanStopsAtTheFileThatFillsTheListAndWarns) {
  const struct {
    std::string name;
    std::vector<std::string> specifications;
    bool full;
  } cases[] = {
      {"two lines fit", {"a.txt", "b.txt"}, false},
      {"the third fills it inside a specification", {"*.txt"}, true},
      {"the specifications after it are not scanned", {"a.txt", "b.txt", "c.txt", "d.txt"}, true},
  };
  for (const auto& c : cases) {
    MemoryHost memory;
    add_files(memory);
    std::vector<std::string> arguments = {"a", "-m0", "arc"};
    arguments.insert(arguments.end(), c.specifications.begin(), c.specifications.end());
    const int status = startup::run_zop(memory, arguments, small_list_commands());
    std::string added = stored_line("", "A.TXT", 10, true) + stored_line("", "B.TXT", 10, false);
    if (c.full) added += stored_line("", "C.TXT", 10, false);
    EXPECT_EQ(memory.output(), kBanner + (c.full ? std::string(kWarning) : "") + creating() +
                                   added + file_count(c.full ? 3 : 2))
        << c.name;
    EXPECT_EQ(status, c.full ? 1 : 0) << c.name;
    const std::vector<std::string> full = {"A       TXT", "B       TXT", "C       TXT"};
    const std::vector<std::string> fits = {"A       TXT", "B       TXT"};
    EXPECT_EQ(names_in(memory), c.full ? full : fits) << c.name;
  }
}

TEST(ListCapacity, ASelectionFromTheArchiveStopsSilentlyAtTheEntryThatFillsTheList) {
  MemoryHost memory;
  add_files(memory);
  ASSERT_EQ(startup::run_zop(memory, {"a", "-m0", "arc", "*.txt"}), 0);
  memory.clear_output();
  const int status = startup::run_zop(memory, {"d", "arc", "*.*"}, small_list_commands());
  EXPECT_EQ(memory.output(), kBanner + deleting_from() + "\r\n" + field("A.TXT") + "\r\n" +
                                 field("B.TXT") + "\r\n" + field("C.TXT") + "\r\n" + file_count(3));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(names_in(memory), (std::vector<std::string>{"D       TXT", "E       TXT"}));
}

}  // namespace
}  // namespace zop::fixtures
