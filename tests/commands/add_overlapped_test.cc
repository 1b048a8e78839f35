// The add command on a machine of four processors, where the passes of a
// file run at once with their files in memory (with -hj1 at the file's
// turn; for a single file, on the worker that compresses it ahead), against
// the same run on one processor: the same archive and the same output, and
// a failing write of the archive asks its question at the same point of the
// output.
#include <gtest/gtest.h>

#include <set>

#include "commands/fault_fixture.h"
#include "startup/run_zop.h"

namespace zop::fixtures {
namespace {

class Processors final : public FaultyHost {
 public:
  Processors(MemoryHost& memory, unsigned count) : FaultyHost(memory), count_(count) {}
  unsigned processor_count() override { return count_; }

 private:
  unsigned count_;
};

// Letters of four bits each: a stream of two blocks, written to the archive
// in three pieces.
std::string sixteen_letters(size_t count) {
  std::string text = random_bytes(count, 9);
  for (char& c : text) c = static_cast<char>('a' + (static_cast<uint8_t>(c) & 15));
  return text;
}

// Text of several blocks, a small file and one that is stored.
const std::vector<std::pair<std::string, std::string>>& files() {
  static const std::vector<std::pair<std::string, std::string>> list = {
      {"\\BIG.TXT", sixteen_letters(130000)},
      {"\\SMALL.TXT", numbered_lines(30)},
      {"\\RAW.BIN", random_bytes(3000, 5)}};
  return list;
}

struct AddRun {
  int status = -1;
  std::string output;
  std::string archive;
  int writes = 0;
};

const std::vector<std::string> kAllFiles = {"big.txt", "small.txt", "raw.bin"};

AddRun add(unsigned processors, const std::vector<std::string>& options, int failing_write = 0,
           const std::string& answer = "", const std::vector<std::string>& names = kAllFiles) {
  MemoryHost memory;
  for (const auto& [path, data] : files()) memory.add_file(0, path, data);
  memory.set_input(answer);
  Processors host(memory, processors);
  if (failing_write > 0) host.fail(Operation::kWrite, failing_write);
  std::vector<std::string> arguments = {"a"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("arc");
  arguments.insert(arguments.end(), names.begin(), names.end());
  AddRun run;
  run.status = startup::run_zop(host, arguments);
  run.output = memory.output();
  run.archive = memory.contents(0, kArchive).value_or("");
  run.writes = host.calls(Operation::kWrite);
  return run;
}

TEST(AddOverlapped, ArchiveAndOutputAsOnOneProcessor) {
  const std::vector<std::vector<std::string>> settings = {{},      {"-c"}, {"-ho"},    {"-gsecret"},
                                                          {"-m1"}, {"-1"}, {"-hc1024"}};
  for (const std::vector<std::string>& options : settings) {
    const std::string name = options.empty() ? "default" : options[0];
    const AddRun one = add(1, options);
    const AddRun four = add(4, options);
    ASSERT_EQ(one.status, 0) << name << one.output;
    EXPECT_EQ(four.status, 0) << name;
    EXPECT_EQ(four.output, one.output) << name;
    EXPECT_EQ(four.archive, one.archive) << name;
    // The work files of the passes are not written.
    EXPECT_LT(four.writes, one.writes) << name;
  }
  // A single file, compressed ahead by a worker that has the threads.
  const AddRun one = add(1, {}, 0, "", {"big.txt"});
  const AddRun four = add(4, {}, 0, "", {"big.txt"});
  EXPECT_EQ(four.output, one.output);
  EXPECT_EQ(four.archive, one.archive);
}

// Each write failing in turn, answered Retry: the four-processor run asks
// exactly the questions the one-processor run asks but those about the work
// files of the passes, each at the same point of the output (about the
// archive, between the same progress dots), and the archive comes out the
// same.
TEST(AddOverlapped, AFailingWriteAsksAtTheSamePointAsOnOneProcessor) {
  auto failed_runs = [](unsigned processors) {
    std::set<std::pair<std::string, std::string>> runs;
    const int writes = add(processors, {"-hj1"}).writes;
    for (int nth = 1; nth <= writes; ++nth) {
      const AddRun failed = add(processors, {"-hj1"}, nth, "r\n");
      EXPECT_NE(failed.output.find(kQuestion), std::string::npos) << processors << " #" << nth;
      if (failed_name(failed.output).starts_with("ZOPSTMP")) continue;
      runs.insert({failed.output, failed.archive});
    }
    return runs;
  };
  const auto one = failed_runs(1);
  const auto four = failed_runs(4);
  EXPECT_GT(one.size(), 5u);
  EXPECT_EQ(four, one);
}

}  // namespace
}  // namespace zop::fixtures
