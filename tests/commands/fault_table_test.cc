// Faults of the host answered Retry, Ignore or Abort, over every file
// operation of the commands that read or rewrite an archive: each case
// fails the Nth call of one operation, for N from 1 to the number of calls
// a clean run makes, and compares the run with the clean one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"
#include "startup/run_zop.h"
#include "support/faulty_host.h"
#include "support/memory_host.h"

namespace zop::fixtures {
namespace {

constexpr std::string_view kQuestion = "Retry, Ignore or Abort? ";
const std::vector<std::string> kWorkFiles = {"ZOPSTMP0.TMP", "ZOPSTMP1.TMP", "ZOPSTMP2.TMP",
                                             "ZOPSTMP3.TMP", "ZOPNAMES.LST"};

// Every file and directory of drive C:, by path from the root.
using Snapshot = std::map<std::string, std::string>;

void take_snapshot(const MemoryHost& host, const std::string& directory, Snapshot& snapshot) {
  for (const std::string& name : host.names(0, directory)) {
    std::string path = directory + "\\" + name;
    std::optional<std::string> contents = host.contents(0, path);
    if (contents) {
      snapshot[path] = *contents;
    } else {
      snapshot[path] = "<directory>";
      take_snapshot(host, path, snapshot);
    }
  }
}

Snapshot snapshot_of(const MemoryHost& host) {
  Snapshot snapshot;
  take_snapshot(host, "", snapshot);
  return snapshot;
}

// The output without the first failure message, its question and the line
// end after the answer (and the notice a retried directory creation prints
// again).
std::optional<std::string> without_question(const std::string& output) {
  size_t question = output.find(kQuestion);
  if (question == std::string::npos) return std::nullopt;
  size_t message = output.rfind("\r\nCan't ", question);
  if (message == std::string::npos) return std::nullopt;
  size_t rest = question + kQuestion.size() + 2;
  constexpr std::string_view kCreatingAgain = "  - Creating...";
  if (output.compare(message, 28, "\r\nCan't create directory for") == 0 &&
      output.compare(rest, kCreatingAgain.size(), kCreatingAgain) == 0) {
    rest += kCreatingAgain.size();
  }
  return output.substr(0, message) + output.substr(rest);
}

const std::string kArchive = "\\ARC.ZOP";
const std::string kBackup = "\\ARC.BAK";

std::string original_archive() {
  return build_archive({compressed_entry("OLD.TXT", numbered_lines(200)),
                        entry("DEEP.TXT").flags(0xA0).path("SUB\\").data("deep data"),
                        compressed_entry("RAW.BIN", random_bytes(700, 7))});
}

constexpr size_t kOldEntries = 3;

void add_sources(MemoryHost& host) {
  host.add_file(0, "\\A.TXT", numbered_lines(300));
  host.add_file(0, "\\B.BIN", random_bytes(900));
  host.add_file(0, "\\C.TXT", numbered_lines(20));
}

void archive_only(MemoryHost& host) { host.add_file(0, kArchive, original_archive()); }

void archive_and_sources(MemoryHost& host) {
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

const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"A", Family::add, {"a", "arc", "a.txt", "b.bin", "c.txt"}},
      {"E", Family::extract, {"e", "arc"}},
      {"X", Family::extract, {"x", "arc"}},
      {"T", Family::extract, {"t", "arc"}},
      {"D", Family::modify, {"d", "arc", "old.txt"}},
      {"D -hk", Family::modify, {"d", "-hk", "arc", "old.txt"}, true},
      {"G -hk", Family::modify, {"g", "-hk", "-gsecret", "arc"}, true},
  };
  return list;
}

void set_up(const Command& command, MemoryHost& host) {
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

Outcome run_command(const Command& command, std::optional<Operation> operation, int nth,
                    const std::string& answer) {
  MemoryHost memory;
  set_up(command, memory);
  memory.set_input(answer);
  FaultyHost host(memory);
  if (operation) host.fail(*operation, nth);
  Outcome outcome;
  outcome.status = startup::run_zop(host, command.arguments);
  outcome.output = memory.output();
  outcome.files = snapshot_of(memory);
  for (size_t i = 0; i < kOperationCount; ++i) {
    outcome.calls[i] = host.calls(static_cast<Operation>(i));
  }
  return outcome;
}

const char* operation_name(Operation operation) {
  static const char* const kNames[] = {"open",  "create", "read",   "write",     "close",
                                       "remove", "rename", "mkdir", "chdir", "set_size"};
  return kNames[static_cast<size_t>(operation)];
}

// The name the first failure message gives ("ZOPSTMP2.TMP" of "\r\nCan't
// delete ZOPSTMP2.TMP \r\n").
std::string failed_name(const std::string& output) {
  size_t question = output.find(kQuestion);
  size_t message = output.rfind("\r\nCan't ", question);
  if (question == std::string::npos || message == std::string::npos) return "";
  std::string line = output.substr(message, question - message);
  size_t end = line.find_last_not_of(" \r\n");
  size_t start = line.find_last_of(" ", end);
  return line.substr(start + 1, end - start);
}

// The work files left, except one whose own deletion was answered Abort or
// Ignore: the exit sequence does not try a step twice.
std::vector<std::string> work_files_left(const Outcome& outcome) {
  std::vector<std::string> left;
  const bool delete_failed = outcome.output.find("\r\nCan't delete ") != std::string::npos;
  for (const std::string& name : kWorkFiles) {
    if (delete_failed && name == failed_name(outcome.output)) continue;
    if (outcome.files.count("\\" + name) != 0) left.push_back(name);
  }
  return left;
}

std::string file_or_nothing(const Snapshot& files, const std::string& path) {
  auto found = files.find(path);
  return found == files.end() ? "<none>" : found->second;
}

// The files whose "Adding" line was finished before the first question.
size_t added_before_question(const std::string& output) {
  size_t question = output.find(kQuestion);
  std::string before = output.substr(0, output.rfind("\r\nCan't ", question));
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
std::string check_added_entries(const std::string& archive, const std::string& clean,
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
    end = entry.start + entry.prefixes.size() + catalogue::kHeaderSize + entry.data.size();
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
std::string entry_text(const ArchivedEntry& entry) {
  catalogue::HeaderBytes header = catalogue::encode_header(entry.header);
  return entry.path + "|" + std::string(header.begin(), header.end()) + entry.data;
}

// After an ignored failure of an add: the archive walks to its end, and its
// entries are entries of the clean run in their order, some perhaps left
// out (a file that was not read, an empty list file), with at most one that
// differs (the file the failure hit).
std::string check_ignored_add(const std::string& archive, const std::string& clean) {
  ArchiveContents left = read_archive(archive);
  if (left.truncated_header) return "a truncated header";
  std::vector<std::string> expected;
  for (const ArchivedEntry& entry : read_archive(clean).entries) {
    expected.push_back(entry_text(entry));
  }
  size_t next = 0;
  int damaged = 0;
  for (const ArchivedEntry& entry : left.entries) {
    auto found = std::find(expected.begin() + static_cast<ptrdiff_t>(next), expected.end(),
                           entry_text(entry));
    if (found == expected.end()) {
      if (++damaged > 1) return "two entries damaged";
    } else {
      next = static_cast<size_t>(found - expected.begin()) + 1;
    }
  }
  return "";
}

// The observed state after a fault answered Abort; empty when sound.
std::string check_abort(const Command& command, const Outcome& aborted, const Outcome& clean) {
  if (aborted.status != 2) return "status " + std::to_string(aborted.status);
  std::vector<std::string> left = work_files_left(aborted);
  if (!left.empty()) return "work file left: " + left.front();
  const std::string archive = file_or_nothing(aborted.files, kArchive);
  switch (command.family) {
    case Family::add:
      return check_added_entries(archive, file_or_nothing(clean.files, kArchive),
                                 kOldEntries + added_before_question(aborted.output));
    case Family::extract:
      if (archive != original_archive()) return "the archive changed";
      return "";
    case Family::modify:
      if (command.backup) {
        // The old archive is either still in place or held by the backup.
        const std::string backup = file_or_nothing(aborted.files, kBackup);
        if (backup == "<none>" ? archive != original_archive() : backup != original_archive()) {
          return "the backup does not hold the archive";
        }
      }
      return "";
  }
  return "";
}

// After Ignore: the run goes on with what was transferred. It marks the
// run failed (status 1) unless the damage it left ends the run (status 2);
// no work file stays; and the damage stays within the file the fault hit.
std::string check_ignore(const Command& command, const Outcome& ignored, const Outcome& clean) {
  if (ignored.status != 1 && ignored.status != 2) return "status " + std::to_string(ignored.status);
  std::vector<std::string> left = work_files_left(ignored);
  if (!left.empty()) return "work file left: " + left.front();
  if (command.family == Family::add) {
    std::string problem = check_ignored_add(file_or_nothing(ignored.files, kArchive),
                                            file_or_nothing(clean.files, kArchive));
    if (!problem.empty()) return problem;
  }
  if (command.backup) {
    const std::string backup = file_or_nothing(ignored.files, kBackup);
    if (backup != "<none>" && backup != original_archive()) return "the backup changed";
  }
  return "";
}

// Retry: the run ends as the clean one, with the same files and the same
// output but for the message and the question.
std::string check_retry(const Outcome& retried, const Outcome& clean) {
  if (retried.status != clean.status) return "status " + std::to_string(retried.status);
  if (without_question(retried.output) != clean.output) return "output: " + retried.output;
  if (retried.files != clean.files) return "other files";
  return "";
}

// A failure that asks nothing leaves the run as the clean one. A failed
// change into an existing directory is mended by walking the path one level
// at a time, which ends with a line end of its own.
std::string check_silent(Operation operation, const Outcome& failed, const Outcome& clean) {
  if (failed.status != clean.status) return "status " + std::to_string(failed.status);
  if (failed.files != clean.files) return "other files";
  if (failed.output == clean.output) return "";
  if (operation == Operation::kChangeDirectory) {
    for (size_t at = 0; (at = failed.output.find("\r\n", at)) != std::string::npos; ++at) {
      if (failed.output.substr(0, at) + failed.output.substr(at + 2) == clean.output) return "";
    }
  }
  return "output: " + failed.output;
}

const std::vector<Operation> kOperations = {
    Operation::kOpen,   Operation::kCreate, Operation::kRead,          Operation::kWrite,
    Operation::kClose,  Operation::kRemove, Operation::kRename,        Operation::kMakeDirectory,
    Operation::kChangeDirectory, Operation::kSetSize};

TEST(FaultTable, EveryFailedOperationAnsweredRetryIgnoreOrAbort) {
  std::map<std::string, int> tally;
  for (const Command& command : commands()) {
    Outcome clean = run_command(command, std::nullopt, 0, "");
    ASSERT_EQ(clean.status, 0) << command.name << clean.output;
    for (Operation operation : kOperations) {
      const int count = clean.calls[static_cast<size_t>(operation)];
      for (int nth = 1; nth <= count; ++nth) {
        std::ostringstream where;
        where << command.name << " " << operation_name(operation) << " #" << nth;
        Outcome retried = run_command(command, operation, nth, "r\n");
        if (retried.output.find(kQuestion) == std::string::npos) {
          // The operation asks nothing here: the run absorbs the failure.
          ++tally["silent"];
          EXPECT_EQ(check_silent(operation, retried, clean), "") << where.str();
          continue;
        }
        ++tally["retry"];
        EXPECT_EQ(check_retry(retried, clean), "") << where.str();

        Outcome ignored = run_command(command, operation, nth, "i\n");
        ++tally["ignore"];
        EXPECT_EQ(check_ignore(command, ignored, clean), "") << where.str() << ignored.output;

        Outcome aborted = run_command(command, operation, nth, "a\n");
        ++tally["abort"];
        EXPECT_EQ(check_abort(command, aborted, clean), "") << where.str() << aborted.output;
      }
    }
  }
  for (const auto& [kind, cases] : tally) std::cout << kind << ": " << cases << " cases\n";
}

}  // namespace
}  // namespace zop::fixtures

namespace zop::fixtures {
namespace {

// A disk that fills up: the first answer to the question finds it still
// full, the second has made room.
class FillingDisk : public FaultyHost {
 public:
  using FaultyHost::FaultyHost;
  std::optional<std::string> read_line() override {
    if (++answers_ == 2) free_space();
    return FaultyHost::read_line();
  }

 private:
  int answers_ = 0;
};

TEST(FaultTable, AFullDiskAnsweredRetryOnceSpaceIsFreeLosesAndDoublesNoByte) {
  int cases = 0;
  for (const Command& command : commands()) {
    if (command.family == Family::extract && command.name != "E") continue;
    Outcome clean = run_command(command, std::nullopt, 0, "");
    uint64_t written = 0;
    for (const auto& [path, bytes] : clean.files) written += bytes.size();
    for (uint64_t room = 0; room < written; room += room < 64 ? 7 : 61) {
      MemoryHost memory;
      set_up(command, memory);
      memory.set_input("r\nr\n");
      FillingDisk host(memory);
      host.fill_disk(room);
      Outcome retried;
      retried.status = startup::run_zop(host, command.arguments);
      retried.output = memory.output();
      retried.files = snapshot_of(memory);
      if (retried.output.find(kQuestion) == std::string::npos) continue;  // it all fitted
      ++cases;
      // The question comes twice: once full, once with room.
      std::string once = without_question(retried.output).value_or("");
      EXPECT_EQ(check_retry({retried.status, once, retried.files, {}}, clean), "")
          << command.name << " with room for " << room << " bytes";
    }
  }
  std::cout << cases << " full-disk cases\n";
}

}  // namespace
}  // namespace zop::fixtures
