// A crash of the machine at every change a run makes to the disk, modelled
// by the fault-injecting host: the run stops there, and every file keeps
// only what was flushed to the disk before. An update or a deletion then
// leaves the old archive or the finished new one, never a mixture; a move
// never loses a source that is not held intact by the archive on the disk.
#include <gtest/gtest.h>

#include "commands/fault_fixture.h"

namespace zop::fixtures {
namespace {

constexpr host::DosStamp kOld = {0x6000, 0x5021};
constexpr host::DosStamp kNew = {0x6000, 0x5221};

const std::vector<std::pair<std::string, std::string>>& files() {
  static const std::vector<std::pair<std::string, std::string>> list = {
      {"\\A.TXT", numbered_lines(300)},
      {"\\B.BIN", random_bytes(900)},
      {"\\C.TXT", numbered_lines(40)},
      {"\\D.TXT", numbered_lines(120)}};
  return list;
}

// The archive of the four files at their old dates, as a run writes it.
std::string archive_of_old_files() {
  MemoryHost memory;
  for (const auto& [path, data] : files()) memory.add_file(0, path, data, host::kAttrArchive, kOld);
  EXPECT_EQ(startup::run_zop(memory, {"a", "arc", "*.*"}), 0);
  return *memory.contents(0, kArchive);
}

// The drive before the run: the archive, and the files changed since.
void set_up(MemoryHost& memory, const std::string& archive) {
  memory.add_file(0, kArchive, archive);
  for (const auto& [path, data] : files()) {
    memory.add_file(0, path, data + "changed", host::kAttrArchive, kNew);
  }
}

struct Crashed {
  int status = 0;
  Snapshot files;
};

// The run, with the machine crashing before its `nth` change (0: never);
// the number of changes a run that does not crash makes.
Crashed run_crashing(const std::vector<std::string>& arguments, const std::string& archive, int nth,
                     int* changes = nullptr) {
  MemoryHost memory;
  set_up(memory, archive);
  FaultyHost host(memory);
  if (nth > 0) host.crash_before_change(nth, [&memory] { memory.crash(); });
  Crashed crashed;
  crashed.status = startup::run_zop(host, arguments);
  if (changes != nullptr) *changes = host.changes();
  if (nth == 0) memory.crash();  // what the disk holds of a finished run
  crashed.files = snapshot_of(memory);
  return crashed;
}

TEST(Crash, AnUpdateOrADeletionLeavesTheOldArchiveOrTheNewOneAtEveryChange) {
  const std::string before = archive_of_old_files();
  const struct {
    std::string name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"update", {"u", "arc", "*.*"}},
      {"freshen with -m0", {"f", "-m0", "arc", "*.*"}},
      {"delete", {"d", "arc", "b.bin", "d.txt"}},
      {"garble", {"g", "-gpass", "arc", "c.txt"}},
  };
  for (const auto& c : cases) {
    int changes = 0;
    const Crashed finished = run_crashing(c.arguments, before, 0, &changes);
    ASSERT_EQ(finished.status, 0) << c.name;
    const std::string after = finished.files.at(kArchive);
    ASSERT_NE(after, before) << c.name;
    for (int nth = 1; nth <= changes; ++nth) {
      const Crashed crashed = run_crashing(c.arguments, before, nth);
      const std::string left = file_or_nothing(crashed.files, kArchive);
      EXPECT_TRUE(left == before || left == after)
          << c.name << ", crash before change " << nth << " of " << changes << ": " << left.size()
          << " bytes";
    }
  }
}

TEST(Crash, AMoveKeepsEverySourceTheArchiveOnTheDiskDoesNotHold) {
  const std::string before = archive_of_old_files();
  // Every file replaces its entry (-o), so each one is deleted.
  const std::vector<std::string> arguments = {"m", "-o", "arc", "*.*"};
  int changes = 0;
  const Crashed finished = run_crashing(arguments, before, 0, &changes);
  ASSERT_EQ(finished.status, 0);
  ASSERT_EQ(finished.files.count("\\A.TXT"), 0u);
  for (int nth = 1; nth <= changes; ++nth) {
    const Crashed crashed = run_crashing(arguments, before, nth);
    const ArchiveContents contents = read_archive(file_or_nothing(crashed.files, kArchive));
    for (const auto& [path, data] : files()) {
      if (crashed.files.count(path) != 0) continue;
      const std::string wanted = data + "changed";
      bool held = false;
      for (const ArchivedEntry& entry : contents.entries) {
        if (entry.header.name != dos_name(path.substr(1))) continue;
        const bool stored = entry.data.size() == entry.header.original_length;
        held = held || (stored ? entry.data : decoded(entry)) == wanted;
      }
      EXPECT_TRUE(held) << path << " deleted, crash before change " << nth;
    }
  }
}

}  // namespace
}  // namespace zop::fixtures
