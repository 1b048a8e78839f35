// Several files compressed at once: the archive, the console output, the
// files left on the drive and the exit status are those of the run that
// compresses one file at a time (-hj1), also where a file cannot be opened
// or read, and where a file changes after it was read ahead.
#include <gtest/gtest.h>

#include <functional>

#include "commands/fault_fixture.h"
#include "support/case_names.h"

namespace zop::fixtures {
namespace {

const std::vector<std::pair<std::string, std::string>>& tree() {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"\\A.TXT", numbered_lines(300)},
      {"\\B.BIN", random_bytes(900)},
      {"\\C.TXT", numbered_lines(20)},
      {"\\D.TXT", ""},
      {"\\E.TXT", "abc"},
      {"\\F.TXT", numbered_lines(3000)},
      {"\\G.BIN", random_bytes(5000, 3)},
      {"\\H.TXT", numbered_lines(700) + random_bytes(300, 5) + numbered_lines(90)},
      {"\\SUB\\I.TXT", numbered_lines(120)},
      {"\\SUB\\J.BIN", random_bytes(40, 9)},
      {"\\DICT.DIC", numbered_lines(50)},
  };
  return files;
}

struct Case {
  std::string name;
  std::vector<std::string> arguments;
  std::string input{};
  bool old_archive = false;  // the archive of fault_fixture.h is there first
  std::function<void(FaultyHost&)> faults{};
};

Outcome run_with(const Case& c, const std::string& workers) {
  MemoryHost memory;
  for (const auto& [path, data] : tree()) memory.add_file(0, path, data);
  // Newer than its entry in the old archive.
  memory.add_file(0, "\\OLD.TXT", numbered_lines(250), host::kAttrArchive,
                  {0, (50 << 9) | (1 << 5) | 1});
  if (c.old_archive) archive_only(memory);
  memory.set_input(c.input);
  FaultyHost host(memory);
  if (c.faults) c.faults(host);
  std::vector<std::string> arguments = c.arguments;
  arguments.insert(arguments.begin() + 1, workers);
  Command command{c.name, Family::add, arguments};
  return run_through(command, memory, host);
}

class ParallelAdd : public ::testing::TestWithParam<Case> {};

TEST_P(ParallelAdd, GivesWhatOneFileAtATimeGives) {
  const Case& c = GetParam();
  const Outcome one = run_with(c, "-hj1");
  for (const std::string workers : {"-hj2", "-hj5"}) {
    const Outcome several = run_with(c, workers);
    EXPECT_EQ(several.status, one.status) << workers;
    EXPECT_EQ(several.output, one.output) << workers;
    EXPECT_EQ(several.files, one.files) << workers;
  }
}

const Case kCases[] = {
    {"A", {"a", "arc"}},
    {"A -r -c", {"a", "-r", "-c", "arc"}},
    {"A -r -m3 -gsecret", {"a", "-r", "-m3", "-gsecret", "arc"}},
    {"A -hn5 -hl300", {"a", "-hn5", "-hl300", "arc"}},
    {"A -hu dictionary", {"a", "-hudict.dic", "arc", "*.txt"}},
    {"A -ho solid", {"a", "-ho", "arc"}},
    {"M -r", {"m", "-r", "arc"}},
    {"U over an archive", {"u", "arc", "*.*", "old.txt"}, "", true},
    {"F over an archive", {"f", "-r", "arc"}, "", true},
    {"A, a file that cannot be opened, Ignore",
     {"a", "arc"},
     "i\n",
     false,
     [](FaultyHost& host) { host.fail_file(Operation::kOpen, "C.TXT"); }},
    {"A, a file that cannot be opened, Retry then Abort",
     {"a", "arc"},
     "r\na\n",
     false,
     [](FaultyHost& host) { host.fail_file(Operation::kOpen, "F.TXT"); }},
    {"M, a file that cannot be read, Ignore",
     {"m", "arc"},
     "i\ni\ni\ni\n",
     false,
     [](FaultyHost& host) { host.fail_file(Operation::kRead, "H.TXT"); }},
    {"A, the archive cannot be written",
     {"a", "arc"},
     "r\ni\ni\n",
     false,
     [](FaultyHost& host) { host.fail_file(Operation::kWrite, "ARC.ZOP"); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParallelAdd, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return case_name(info.param.name);
                         });

// A of the tree, F.TXT first as `prepare` leaves it, then with `change` made
// to it: with -hj1 before the run; with several workers as it is first read
// (ahead of its turn).
Outcome run_with_change(const std::string& workers, const std::function<void(MemoryHost&)>& prepare,
                        const std::function<void(MemoryHost&)>& change) {
  MemoryHost memory;
  for (const auto& [path, data] : tree()) memory.add_file(0, path, data);
  prepare(memory);
  const bool during_run = workers != "-hj1";
  if (!during_run) change(memory);
  FaultyHost host(memory);
  bool done = false;
  host.on_read([&](const std::string& dos_name, int) {
    if (!during_run || done || dos_name != "F.TXT") return;
    done = true;
    change(memory);
  });
  Command command{"A", Family::add, {"a", workers, "arc"}};
  return run_through(command, memory, host);
}

void expect_same(const Outcome& several, const Outcome& expected) {
  EXPECT_EQ(several.status, expected.status);
  EXPECT_EQ(several.output, expected.output);
  EXPECT_EQ(several.files, expected.files);
}

// A file written to after it was read ahead, before its turn: its entry is
// made at its turn from what it holds then, as in a run that found it so.
TEST(ParallelAddChange, AFileChangedAfterItWasReadAheadIsCompressedAtItsTurn) {
  const std::string changed = numbered_lines(310) + "changed";
  const auto prepare = [](MemoryHost&) {};
  const auto change = [&](MemoryHost& memory) { memory.overwrite(0, "\\F.TXT", changed); };
  const Outcome expected = run_with_change("-hj1", prepare, change);
  expect_same(run_with_change("-hj4", prepare, change), expected);
  EXPECT_NE(expected.output.find(" " + std::to_string(changed.size()) + " "), std::string::npos);
}

// A file put in the place of one read ahead, before its turn, with the same
// length and change times: the file read ahead, held open since, is no
// longer the one the name reaches, and the new one is added.
TEST(ParallelAddChange, AFileReplacedAfterItWasReadAheadIsTheOneAdded) {
  const std::string before = numbered_lines(310);
  std::string after = before;
  after[5] = 'X';
  // Written once: times that a new file does not have.
  const auto prepare = [&](MemoryHost& memory) { memory.overwrite(0, "\\F.TXT", before); };
  const auto change = [&](MemoryHost& memory) { memory.add_file(0, "\\F.TXT", after); };
  expect_same(run_with_change("-hj4", prepare, change), run_with_change("-hj1", prepare, change));
}

}  // namespace
}  // namespace zop::fixtures
