// Faults of the host answered Retry, Ignore or Abort, over every file
// operation of the commands that read or rewrite an archive: each case
// fails the Nth call of one operation, for N from 1 to the number of calls
// a clean run makes, and compares the run with the clean one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "commands/fault_fixture.h"
#include "startup/run_zop.h"
#include "support/faulty_host.h"
#include "support/memory_host.h"

namespace zop::fixtures {
namespace {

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

Outcome run_command(const Command& command, std::optional<Operation> operation, int nth,
                    const std::string& answer) {
  MemoryHost memory;
  set_up(command, memory);
  memory.set_input(answer);
  FaultyHost host(memory);
  if (operation) host.fail(*operation, nth);
  return run_through(command, memory, host);
}

const char* operation_name(Operation operation) {
  static const char* const kNames[] = {"open",   "create", "read",  "write", "close",
                                       "remove", "rename", "mkdir", "chdir", "set_size"};
  return kNames[static_cast<size_t>(operation)];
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
  return check_abandoned(command, aborted, clean);
}

// The file of the last "Extracting" line before the first question
// ("\SUB\IN\DEEP.TXT").
std::string extracting_before_question(const std::string& output) {
  constexpr std::string_view kExtracting = "Extracting ";
  size_t at = output.rfind(kExtracting, output.find(kQuestion));
  if (at == std::string::npos) return "";
  size_t start = at + kExtracting.size();
  return "\\" + output.substr(start, output.find(' ', start) - start);
}

// After an ignored failure of an extraction: the archive is as it was, and
// every file on the drive is the clean run's but for the one being
// extracted and the one the message names (and the work files, which
// work_files_left sees to). Files may be missing: an ignored read of the
// archive during the selection ends the walk where the read stopped. A
// directory level that could not be created, answered Ignore, lets the walk
// go on with the next level from where it stands, which may make that
// directory in the wrong place: directories are not compared.
std::string check_ignored_extract(const Outcome& ignored, const Outcome& clean) {
  if (file_or_nothing(ignored.files, kArchive) != original_archive()) return "the archive changed";
  std::set<std::string> hit = {extracting_before_question(ignored.output),
                               "\\" + failed_name(ignored.output)};
  for (const std::string& name : kWorkFiles) hit.insert("\\" + name);
  for (const auto& [path, bytes] : ignored.files) {
    if (hit.count(path) == 0 && bytes != kDirectoryMark &&
        bytes != file_or_nothing(clean.files, path)) {
      return path + " differs";
    }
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
    if (problem.empty()) problem = check_sources_kept(ignored);
    if (!problem.empty()) return problem;
  }
  if (command.family == Family::extract) {
    std::string problem = check_ignored_extract(ignored, clean);
    if (!problem.empty()) return problem;
  }
  if (command.backup) {
    const std::string backup = file_or_nothing(ignored.files, kBackup);
    if (backup != kNoFile && backup != original_archive()) return "the backup changed";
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
    Operation::kOpen,   Operation::kCreate,        Operation::kRead,
    Operation::kWrite,  Operation::kClose,         Operation::kRemove,
    Operation::kRename, Operation::kMakeDirectory, Operation::kChangeDirectory,
    Operation::kSetSize};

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
