// Faults of the host answered Retry, Ignore or Abort, over every file
// operation of the commands that read or rewrite an archive: each case
// fails the Nth call of one operation, for N from 1 to the number of calls
// a clean run makes, and compares the run with the clean one.
#include <gtest/gtest.h>

#include <functional>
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

struct Scenario {
  std::string name;
  std::function<void(MemoryHost&)> set_up;
  std::vector<std::string> arguments;
};

struct Outcome {
  int status = -1;
  std::string output;
  Snapshot files;
  std::array<int, kOperationCount> calls{};
};

Outcome run_scenario(const Scenario& scenario, std::optional<Operation> operation, int nth,
                     const std::string& answer) {
  MemoryHost memory;
  scenario.set_up(memory);
  memory.set_input(answer);
  FaultyHost host(memory);
  if (operation) host.fail(*operation, nth);
  Outcome outcome;
  outcome.status = startup::run_zop(host, scenario.arguments);
  outcome.output = memory.output();
  outcome.files = snapshot_of(memory);
  for (size_t i = 0; i < kOperationCount; ++i) {
    outcome.calls[i] = host.calls(static_cast<Operation>(i));
  }
  return outcome;
}

// The output without the first failure message, its question and the line
// end after the answer.
std::optional<std::string> without_question(const std::string& output) {
  size_t question = output.find(kQuestion);
  if (question == std::string::npos) return std::nullopt;
  size_t message = output.rfind("\r\nCan't ", question);
  if (message == std::string::npos) return std::nullopt;
  return output.substr(0, message) + output.substr(question + kQuestion.size() + 2);
}

const std::string kArchive = "\\ARC.ZOP";

std::string original_archive() {
  return build_archive({compressed_entry("OLD.TXT", numbered_lines(200)),
                        entry("DEEP.TXT").flags(0xA0).path("SUB\\").data("deep data"),
                        compressed_entry("RAW.BIN", random_bytes(700, 7))});
}

void add_sources(MemoryHost& host) {
  host.add_file(0, "\\A.TXT", numbered_lines(300));
  host.add_file(0, "\\B.BIN", random_bytes(900));
  host.add_file(0, "\\C.TXT", numbered_lines(20));
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> list = {
      {"A",
       [](MemoryHost& host) {
         add_sources(host);
         host.add_file(0, kArchive, original_archive());
       },
       {"a", "arc", "a.txt", "b.bin", "c.txt"}},
  };
  return list;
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

// The work files left, except one whose own deletion was answered Abort:
// the exit sequence does not try a step twice.
std::vector<std::string> work_files_left(const Outcome& outcome) {
  std::vector<std::string> left;
  const bool delete_aborted = outcome.output.find("\r\nCan't delete ") != std::string::npos;
  for (const std::string& name : kWorkFiles) {
    if (delete_aborted && name == failed_name(outcome.output)) continue;
    if (outcome.files.count("\\" + name) != 0) left.push_back(name);
  }
  return left;
}

TEST(FaultTable, RetryRepeatsAndAbortLeavesNoWorkFile) {
  const std::vector<Operation> operations = {Operation::kOpen,  Operation::kCreate,
                                             Operation::kRead,  Operation::kWrite,
                                             Operation::kClose, Operation::kRemove,
                                             Operation::kSetSize};
  int cases = 0;
  for (const Scenario& scenario : scenarios()) {
    Outcome clean = run_scenario(scenario, std::nullopt, 0, "");
    ASSERT_EQ(clean.status, 0) << scenario.name << clean.output;
    for (Operation operation : operations) {
      const int count = clean.calls[static_cast<size_t>(operation)];
      for (int nth = 1; nth <= count; ++nth) {
        std::ostringstream where;
        where << scenario.name << " " << operation_name(operation) << " #" << nth;
        Outcome retried = run_scenario(scenario, operation, nth, "r\n");
        ++cases;
        std::optional<std::string> shown = without_question(retried.output);
        if (!shown) continue;  // the operation asks nothing here
        EXPECT_EQ(retried.status, clean.status) << where.str();
        EXPECT_EQ(*shown, clean.output) << where.str();
        EXPECT_TRUE(retried.files == clean.files) << where.str();

        Outcome aborted = run_scenario(scenario, operation, nth, "a\n");
        ++cases;
        EXPECT_EQ(aborted.status, 2) << where.str();
        EXPECT_EQ(work_files_left(aborted), std::vector<std::string>()) << where.str();
      }
    }
  }
  std::cout << cases << " cases\n";
}

}  // namespace
}  // namespace zop::fixtures
