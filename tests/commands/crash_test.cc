// A crash of the machine at every change a run makes to the disk, modelled
// by the fault-injecting host: the run stops there, and every file keeps
// only what was flushed to the disk before. An update or a deletion then
// leaves the old archive or the finished new one, never a mixture; a move
// never loses a source that is not held intact by the archive on the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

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

// A file on the drive before the run: its path, bytes and date.
struct Source {
  std::string path;
  std::string data;
  host::DosStamp stamp = kNew;
};

// Whether `contents` hold `source` intact under its name.
bool holds(const ArchiveContents& contents, const Source& source) {
  for (const ArchivedEntry& entry : contents.entries) {
    if (entry.header.name != dos_name(source.path.substr(1))) continue;
    const bool stored = entry.data.size() == entry.header.original_length;
    if ((stored ? entry.data : decoded(entry)) == source.data) return true;
  }
  return false;
}

// A stamp as one number, the date in the high half: later is larger.
uint32_t order_of(uint16_t date, uint16_t time) { return static_cast<uint32_t>(date) << 16 | time; }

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
      {"update keeping a backup", {"u", "-hb", "arc", "*.*"}},
      {"delete with a backup deleted at the end", {"d", "-hk", "arc", "b.bin"}},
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
      // A backup, once it is there, is the old archive.
      if (crashed.files.count(kBackup) != 0) {
        EXPECT_EQ(crashed.files.at(kBackup), before) << c.name << ", change " << nth;
      }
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
      EXPECT_TRUE(holds(contents, {path, data + "changed"}))
          << path << " deleted, crash before change " << nth;
    }
  }
}

// The run over a drive holding `plain` (as they are) and `sources`, the
// machine crashing before its `nth` change (0: never, and the run must
// succeed; then what the disk holds of the finished run); the number of
// changes a run that does not crash makes, and the archive's stamp.
Snapshot run_crashing_over(const Snapshot& plain, const std::vector<Source>& sources,
                           const std::vector<std::string>& arguments, int nth,
                           int* changes = nullptr,
                           std::optional<host::DosStamp>* archive_stamp = nullptr) {
  MemoryHost memory;
  for (const auto& [path, bytes] : plain) memory.add_file(0, path, bytes);
  for (const Source& source : sources) {
    memory.add_file(0, source.path, source.data, host::kAttrArchive, source.stamp);
  }
  FaultyHost host(memory);
  if (nth > 0) host.crash_before_change(nth, [&memory] { memory.crash(); });
  const int status = startup::run_zop(host, arguments);
  if (changes != nullptr) *changes = host.changes();
  if (nth == 0) {
    EXPECT_EQ(status, 0);
    memory.crash();
  }
  if (archive_stamp != nullptr) *archive_stamp = memory.stamp(0, kArchive);
  return snapshot_of(memory);
}

// A move of new files appended in place deletes their sources a group at a
// time, after one flush of the archive that holds all their entries (a long
// file goes on its own): a crash at any change, inside a group or between
// two, leaves every deleted source in the archive on the disk.
TEST(Crash, AMoveInGroupsDeletesNoSourceBeforeTheArchiveOnTheDiskHoldsIt) {
  std::vector<Source> moved;
  for (int i = 1; i <= 9; ++i) {
    moved.push_back({"\\N" + std::to_string(i) + ".TXT",
                     i % 3 == 0 ? random_bytes(200 + 40 * i, i) : numbered_lines(20 * i)});
  }
  moved[5].data = random_bytes(70000, 6);
  const std::vector<std::string> arguments = {"m", "arc", "n*.txt"};
  int changes = 0;
  const Snapshot finished = run_crashing_over({}, moved, arguments, 0, &changes);
  ASSERT_EQ(finished.size(), 1u);  // the archive alone
  int deleted_before_crash = 0;
  for (int nth = 1; nth <= changes; ++nth) {
    const Snapshot crashed = run_crashing_over({}, moved, arguments, nth);
    const ArchiveContents contents = read_archive(file_or_nothing(crashed, kArchive));
    for (const Source& source : moved) {
      if (crashed.count(source.path) != 0) continue;
      ++deleted_before_crash;
      EXPECT_TRUE(holds(contents, source))
          << source.path << " deleted, crash before change " << nth << " of " << changes;
    }
  }
  EXPECT_GT(deleted_before_crash, 0);
}

// A move with -l, into a new archive and appended to one whose entry is
// later than the first source: whenever a crash comes after a source was
// deleted, the archive on the disk holds it, and already carries the date
// the latest of the entries up to that source's gives, not an older one
// brought up to date only at the end. (A later entry's date may be there
// too: an entry may be written and dated before its source goes, and the
// date reaches the disk before the entry's bytes do.)
TEST(Crash, AMoveWithLatestDateDatesTheArchiveBeforeEachSourceGoes) {
  constexpr host::DosStamp kFirst = {0x6000, 0x4E21};
  constexpr host::DosStamp kLatest = {0x6000, 0x5421};
  constexpr host::DosStamp kEarlier = {0x6000, 0x4C21};
  const std::vector<Source> moved = {{"\\A.TXT", numbered_lines(50), kFirst},
                                     {"\\B.TXT", numbered_lines(60), kLatest},
                                     {"\\C.TXT", numbered_lines(70), kEarlier}};
  Snapshot old_archive;
  old_archive[kArchive] =
      build_archive({compressed_entry("OLD.TXT", numbered_lines(30)).time(0x6000).date(0x5021)});
  const struct {
    std::string name;
    Snapshot plain;
    size_t old_entries;
  } cases[] = {{"a new archive", {}, 0}, {"appended", old_archive, 1}};
  const std::vector<std::string> arguments = {"m", "-l", "arc", "a.txt", "b.txt", "c.txt"};
  for (const auto& c : cases) {
    int changes = 0;
    std::optional<host::DosStamp> stamp;
    const Snapshot finished = run_crashing_over(c.plain, moved, arguments, 0, &changes, &stamp);
    ASSERT_EQ(finished.size(), 1u) << c.name;  // the archive alone
    const ArchiveContents all = read_archive(finished.at(kArchive));
    ASSERT_EQ(all.entries.size(), c.old_entries + moved.size()) << c.name;
    // latest[k]: the latest date of the first k entries.
    std::vector<uint32_t> latest = {0};
    for (size_t k = 0; k < all.entries.size(); ++k) {
      const format::EntryHeader& header = all.entries[k].header;
      latest.push_back(std::max(latest.back(), order_of(header.date, header.time)));
      if (k >= c.old_entries) {
        EXPECT_EQ(header.name, dos_name(moved[k - c.old_entries].path.substr(1))) << c.name;
      }
    }
    for (const Source& source : moved) EXPECT_TRUE(holds(all, source)) << c.name << source.path;
    ASSERT_TRUE(stamp) << c.name;
    EXPECT_EQ(order_of(stamp->date, stamp->time), order_of(kLatest.date, kLatest.time)) << c.name;
    int checked = 0;
    for (int nth = 1; nth <= changes; ++nth) {
      const Snapshot crashed = run_crashing_over(c.plain, moved, arguments, nth, nullptr, &stamp);
      const ArchiveContents contents = read_archive(file_or_nothing(crashed, kArchive));
      // The entries up to the last one whose source is gone.
      size_t needed = 0;
      for (size_t i = 0; i < moved.size(); ++i) {
        if (crashed.count(moved[i].path) != 0) continue;
        EXPECT_TRUE(holds(contents, moved[i]))
            << c.name << ", " << moved[i].path << " deleted, crash before change " << nth;
        needed = c.old_entries + i + 1;
      }
      if (needed == 0) continue;
      ++checked;
      ASSERT_TRUE(stamp) << c.name << ", crash before change " << nth;
      // The latest date of the first k entries, for a k from `needed` on.
      const uint32_t dated = order_of(stamp->date, stamp->time);
      EXPECT_TRUE(std::find(latest.begin() + needed, latest.end(), dated) != latest.end())
          << c.name << ", crash before change " << nth << " of " << changes << ": dated "
          << stamp->date << " " << stamp->time << ", " << contents.entries.size() << " entries";
    }
    EXPECT_GT(checked, 2) << c.name;
  }
}

// --- Volumes ---------------------------------------------------------------------

const std::vector<std::pair<std::string, std::string>>& large_files() {
  static const std::vector<std::pair<std::string, std::string>> list = {
      {"\\A.TXT", numbered_lines(300)},
      {"\\B.BIN", random_bytes(90000, 2)},
      {"\\C.TXT", numbered_lines(40)},
      {"\\D.BIN", random_bytes(75000, 3)}};
  return list;
}

// The volume files of the drive (the archive first), by name.
Snapshot volumes_of(const Snapshot& files) {
  Snapshot volumes;
  for (const auto& [path, bytes] : files) {
    if (path.starts_with("\\ARC.Z")) volumes[path] = bytes;
  }
  return volumes;
}

// The volumes as a reader reaches them: from the archive on, while the next exists.
std::vector<std::string> volume_chain(const Snapshot& files) {
  std::vector<std::string> chain;
  if (files.count(kArchive) == 0) return chain;
  chain.push_back(files.at(kArchive));
  for (int volume = 1;; ++volume) {
    const std::string name =
        std::string("\\ARC.Z") + char('0' + volume / 10) + char('0' + volume % 10);
    if (files.count(name) == 0) return chain;
    chain.push_back(files.at(name));
  }
}

Snapshot run_on_volumes(const std::vector<std::string>& arguments, const Snapshot& volumes, int nth,
                        int* changes = nullptr) {
  std::vector<Source> changed;
  for (const auto& [path, data] : large_files()) changed.push_back({path, data + "changed"});
  return run_crashing_over(volumes, changed, arguments, nth, changes);
}

// A crash at any change of a rewrite of several volumes leaves, as a reader
// reaches them, the new volumes up to some volume and the old ones from
// there: the new volumes all reach the disk before the first takes its
// name, and they take their names first to last. No volume is ever a
// mixture of both, the old set stays whole until the first rename, and the
// old volumes past the new end go only once the new set is complete.
TEST(Crash, ARewriteOfVolumesLeavesNewVolumesThenOldOnesAtEveryChange) {
  MemoryHost memory;
  for (const auto& [path, data] : large_files()) {
    memory.add_file(0, path, data, host::kAttrArchive, kOld);
  }
  ASSERT_EQ(startup::run_zop(memory, {"a", "-v", "arc", "*.*"}), 0);
  const Snapshot before = volumes_of(snapshot_of(memory));
  ASSERT_EQ(before.size(), 3u);
  const std::vector<std::string> old_chain = volume_chain(before);
  const struct {
    std::string name;
    std::vector<std::string> arguments;
    size_t volumes_after;
  } cases[] = {
      {"update", {"u", "-v", "arc", "*.*"}, 3},
      {"delete", {"d", "-v", "arc", "b.bin"}, 2},
      {"delete all but the first volume's", {"d", "-v", "arc", "*.bin"}, 1},
  };
  for (const auto& c : cases) {
    int changes = 0;
    const Snapshot finished = volumes_of(run_on_volumes(c.arguments, before, 0, &changes));
    ASSERT_EQ(finished.size(), c.volumes_after) << c.name;
    const std::vector<std::string> new_chain = volume_chain(finished);
    ASSERT_EQ(new_chain.size(), c.volumes_after) << c.name;
    std::vector<std::vector<std::string>> allowed;
    for (size_t k = 0; k <= new_chain.size(); ++k) {
      std::vector<std::string> state(new_chain.begin(), new_chain.begin() + k);
      for (size_t i = k; i < old_chain.size(); ++i) state.push_back(old_chain[i]);
      allowed.push_back(state);
    }
    allowed.push_back(new_chain);
    for (int nth = 1; nth <= changes; ++nth) {
      const std::vector<std::string> left = volume_chain(run_on_volumes(c.arguments, before, nth));
      size_t k = 0;
      while (k < allowed.size() && allowed[k] != left) ++k;
      EXPECT_LT(k, allowed.size()) << c.name << ", crash before change " << nth << " of " << changes
                                   << ": " << left.size() << " volumes";
    }
  }
}

// M appending to volumes in place deletes a source once its entry is
// written: every volume the entry went into is on the disk by then.
TEST(Crash, AMoveIntoVolumesKeepsEverySourceTheVolumesOnTheDiskDoNotHold) {
  MemoryHost memory;
  memory.add_file(0, "\\C.TXT", numbered_lines(40), host::kAttrArchive, kOld);
  ASSERT_EQ(startup::run_zop(memory, {"a", "-v", "arc", "c.txt"}), 0);
  const Snapshot before = volumes_of(snapshot_of(memory));
  const std::vector<std::string> arguments = {"m", "-v", "arc", "b.bin", "d.bin"};
  int changes = 0;
  const Snapshot finished = run_on_volumes(arguments, before, 0, &changes);
  ASSERT_EQ(volumes_of(finished).size(), 3u);
  ASSERT_EQ(finished.count("\\B.BIN") + finished.count("\\D.BIN"), 0u);
  for (int nth = 1; nth <= changes; ++nth) {
    const Snapshot crashed = run_on_volumes(arguments, before, nth);
    MemoryHost after;
    for (const auto& [path, bytes] : crashed) after.add_file(0, path, bytes);
    for (const auto& [path, data] : large_files()) {
      if (crashed.count(path) != 0) continue;
      // Deleted: extracting it from the volumes on the disk gives it back.
      startup::run_zop(after, {"e", "-v", "arc", path.substr(1)});
      EXPECT_EQ(after.contents(0, path).value_or("(not extracted)"), data + "changed")
          << path << " deleted, crash before change " << nth << " of " << changes;
    }
  }
}

}  // namespace
}  // namespace zop::fixtures
