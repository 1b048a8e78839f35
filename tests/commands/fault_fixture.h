// Helpers of the fault and interruption tests: one archive and its
// sources, the commands run over them, the whole drive as a snapshot after
// a run, and the checks of what an abandoned run leaves.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"
#include "services/program_exit.h"
#include "startup/run_zop.h"
#include "support/faulty_host.h"
#include "support/memory_host.h"

namespace zop::fixtures {

inline constexpr std::string_view kQuestion = "Retry, Ignore or Abort? ";
inline const std::vector<std::string> kWorkFiles = {"ZOPSTMP0.TMP", "ZOPSTMP1.TMP", "ZOPSTMP2.TMP",
                                                    "ZOPSTMP3.TMP", "ZOPNAMES.LST"};

// Every file and directory of drive C:, by path from the root; a directory
// holds kDirectoryMark.
inline constexpr std::string_view kDirectoryMark = "<directory>";
using Snapshot = std::map<std::string, std::string>;

inline void take_snapshot(const MemoryHost& host, const std::string& directory,
                          Snapshot& snapshot) {
  for (const std::string& name : host.names(0, directory)) {
    std::string path = directory + "\\" + name;
    std::optional<std::string> contents = host.contents(0, path);
    if (contents) {
      snapshot[path] = *contents;
    } else {
      snapshot[path] = std::string(kDirectoryMark);
      take_snapshot(host, path, snapshot);
    }
  }
}

inline Snapshot snapshot_of(const MemoryHost& host) {
  Snapshot snapshot;
  take_snapshot(host, "", snapshot);
  return snapshot;
}

inline const std::string kArchive = "\\ARC.ZOP";
inline const std::string kBackup = "\\ARC.BAK";

inline std::string original_archive() {
  return build_archive({compressed_entry("OLD.TXT", numbered_lines(200)),
                        entry("DEEP.TXT").flags(0xA0).path("SUB\\IN\\").data("deep data"),
                        compressed_entry("RAW.BIN", random_bytes(700, 7))});
}

inline constexpr size_t kOldEntries = 3;

// The files A and M add, by path.
inline const std::vector<std::pair<std::string, std::string>>& sources() {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"\\A.TXT", numbered_lines(300)},
      {"\\B.BIN", random_bytes(900)},
      {"\\C.TXT", numbered_lines(20)}};
  return files;
}

inline void add_sources(MemoryHost& host) {
  for (const auto& [path, data] : sources()) host.add_file(0, path, data);
}

inline void archive_only(MemoryHost& host) { host.add_file(0, kArchive, original_archive()); }

inline void archive_and_sources(MemoryHost& host) {
  add_sources(host);
  archive_only(host);
}

// The commands, each over the same archive.
enum class Family { add, extract, modify };
struct Command {
  std::string name;
  Family family;
  std::vector<std::string> arguments;
  bool backup = false;  // -hk
};

inline const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"A", Family::add, {"a", "arc", "a.txt", "b.bin", "c.txt"}},
      {"M", Family::add, {"m", "arc", "a.txt", "b.bin", "c.txt"}},
      {"E", Family::extract, {"e", "arc"}},
      {"X", Family::extract, {"x", "arc"}},
      {"T", Family::extract, {"t", "arc"}},
      {"D", Family::modify, {"d", "arc", "old.txt"}},
      {"D -hk", Family::modify, {"d", "-hk", "arc", "old.txt"}, true},
      {"G -hk", Family::modify, {"g", "-hk", "-gsecret", "arc"}, true},
  };
  return list;
}

inline void set_up(const Command& command, MemoryHost& host) {
  if (command.family == Family::add) {
    archive_and_sources(host);
  } else {
    archive_only(host);
  }
}

struct Outcome {
  int status = -1;
  std::string output;
  Snapshot files;
  std::array<int, kOperationCount> calls{};
};

// Runs the command over a fresh drive through `host`, a fault-injecting
// host over `memory`; the input answers the questions.
inline Outcome run_through(const Command& command, MemoryHost& memory, FaultyHost& host) {
  Outcome outcome;
  outcome.status = startup::run_zop(host, command.arguments);
  outcome.output = memory.output();
  outcome.files = snapshot_of(memory);
  for (size_t i = 0; i < kOperationCount; ++i) {
    outcome.calls[i] = host.calls(static_cast<Operation>(i));
  }
  return outcome;
}

// The name the first failure message gives ("ZOPSTMP2.TMP" of "\r\nCan't
// delete ZOPSTMP2.TMP \r\n").
inline std::string failed_name(const std::string& output) {
  size_t question = output.find(kQuestion);
  size_t message = output.rfind("\r\nCan't ", question);
  if (question == std::string::npos || message == std::string::npos) return "";
  std::string line = output.substr(message, question - message);
  size_t end = line.find_last_not_of(" \r\n");
  size_t start = line.find_last_of(" ", end);
  return line.substr(start + 1, end - start);
}

// The work files left, except one whose own deletion was answered Ignore.
inline std::vector<std::string> work_files_left(const Outcome& outcome) {
  std::vector<std::string> left;
  const bool delete_ignored =
      outcome.output.find("\r\nCan't delete ") != std::string::npos && outcome.status == 1;
  for (const std::string& name : kWorkFiles) {
    if (delete_ignored && name == failed_name(outcome.output)) continue;
    if (outcome.files.count("\\" + name) != 0) left.push_back(name);
  }
  return left;
}

inline constexpr std::string_view kNoFile = "<none>";

// The file's bytes, or kNoFile.
inline std::string file_or_nothing(const Snapshot& files, const std::string& path) {
  auto found = files.find(path);
  return found == files.end() ? std::string(kNoFile) : found->second;
}

// The files whose "Adding" line was finished before the first question, or
// before the break.
inline size_t added_before_failure(const std::string& output) {
  std::string before = output.substr(0, output.rfind(services::kBreakMessage));
  if (size_t question = before.find(kQuestion); question != std::string::npos) {
    before = before.substr(0, before.rfind("\r\nCan't ", question));
  }
  size_t count = 0;
  for (size_t at = 0; (at = before.find("Adding ", at)) != std::string::npos; ++at) {
    if (before.find("\r\n", at) != std::string::npos) ++count;
  }
  return count;
}

// After an abandoned add: the archive holds entries that are, in order,
// byte for byte the entries of the clean run, at least the old ones and
// those added before the failure, followed by at most one entry whose
// entry_size is still 0.
inline std::string check_added_entries(const std::string& archive, const std::string& clean,
                                       size_t complete_before) {
  ArchiveContents left = read_archive(archive);
  ArchiveContents complete = read_archive(clean);
  if (left.truncated_header) return "a truncated header";
  if (left.entries.size() > complete.entries.size()) return "more entries than the clean run";
  if (left.entries.size() < complete_before) return "a complete entry lost";
  uint64_t end = 0;
  for (size_t i = 0; i < left.entries.size(); ++i) {
    const ArchivedEntry& entry = left.entries[i];
    const ArchivedEntry& expected = complete.entries[i];
    end = entry.start + entry.prefixes.size() + format::kHeaderSize + entry.data.size();
    if (archive.substr(entry.start, end - entry.start) !=
        clean.substr(expected.start, end - expected.start)) {
      return "entry " + std::to_string(i) + " differs";
    }
  }
  if (archive.size() > end) {
    // What follows is the incomplete entry: prefixes, a header holding 0.
    ArchiveContents rest = read_archive(archive.substr(end));
    if (!rest.entries.empty() && rest.entries[0].header.entry_size != 0) {
      return "an entry after the complete ones";
    }
  }
  return "";
}

// An entry as it stands for itself: path, header and data.
inline std::string entry_text(const ArchivedEntry& entry) {
  format::HeaderBytes header = format::encode_header(entry.header);
  return entry.path + "|" + std::string(header.begin(), header.end()) + entry.data;
}

// A source file is deleted (by M) only when the archive holds it intact:
// an entry of its name whose data gives the file's bytes and checksum.
inline std::string check_sources_kept(const Outcome& run) {
  const ArchiveContents contents = read_archive(file_or_nothing(run.files, kArchive));
  for (const auto& [path, data] : sources()) {
    if (run.files.count(path) != 0) continue;
    const format::EntryName name = dos_name(path.substr(1));
    bool held = false;
    for (const ArchivedEntry& entry : contents.entries) {
      if (entry.header.name != name || entry.header.checksum != entry_checksum(data)) continue;
      const bool stored = entry.data.size() == entry.header.original_length;
      held = held || (stored ? entry.data : decoded(entry)) == data;
    }
    if (!held) return path + " deleted but not in the archive";
  }
  return "";
}

// What an abandoned run (Abort, Ctrl-Break) must leave; empty when sound: no
// work file; after an add, the entries completed before, intact; after an
// extraction, the archive as it was; after a rewrite with -hk, the old
// archive still in place or held by the backup.
inline std::string check_abandoned(const Command& command, const Outcome& abandoned,
                                   const Outcome& clean) {
  std::vector<std::string> left = work_files_left(abandoned);
  if (!left.empty()) return "work file left: " + left.front();
  const std::string archive = file_or_nothing(abandoned.files, kArchive);
  switch (command.family) {
    case Family::add: {
      std::string problem = check_sources_kept(abandoned);
      if (!problem.empty()) return problem;
      return check_added_entries(archive, file_or_nothing(clean.files, kArchive),
                                 kOldEntries + added_before_failure(abandoned.output));
    }
    case Family::extract:
      return archive == original_archive() ? "" : "the archive changed";
    case Family::modify:
      if (command.backup) {
        const std::string backup = file_or_nothing(abandoned.files, kBackup);
        if (backup == kNoFile ? archive != original_archive() : backup != original_archive()) {
          return "the backup does not hold the archive";
        }
      }
      return "";
  }
  return "";
}

}  // namespace zop::fixtures
