// Ctrl-Break during A, M, X and D: in-process after each of the file
// operations of a clean run, and through the built program with SIGINT
// while it waits at a question. Every interrupted run ends with status 2
// and "Break signaled!", leaves no work file, and an interrupted add keeps
// every entry it completed.
#include <gtest/gtest.h>

#include <numeric>

#include "commands/fault_fixture.h"

namespace zop::fixtures {
namespace {

const std::string kBreakLine = std::string(services::kBreakMessage) + "\r\n";

// Signals a break once the run has made `operations` file operations; the
// program sees it at its next check.
class BreakAfter : public FaultyHost {
 public:
  BreakAfter(MemoryHost& memory, int operations)
      : FaultyHost(memory), memory_(memory), operations_(operations) {}
  bool break_pending() override {
    if (operations_done() >= operations_) memory_.signal_break();
    return FaultyHost::break_pending();
  }

 private:
  int operations_done() const {
    int done = 0;
    for (size_t i = 0; i < kOperationCount; ++i) done += calls(static_cast<Operation>(i));
    return done;
  }

  MemoryHost& memory_;
  int operations_;
};

Outcome run_with_break(const Command& command, int operations) {
  MemoryHost memory;
  set_up(command, memory);
  BreakAfter host(memory, operations);
  return run_through(command, memory, host);
}

// What an interrupted run must leave; empty when sound.
std::string check_interrupted(const Command& command, const Outcome& broken, const Outcome& clean) {
  if (broken.status != 2) return "status " + std::to_string(broken.status);
  if (broken.output.size() < kBreakLine.size() ||
      broken.output.compare(broken.output.size() - kBreakLine.size(), kBreakLine.size(),
                            kBreakLine) != 0) {
    return "no break message at the end: " + broken.output;
  }
  return check_abandoned(command, broken, clean);
}

TEST(Interruption, ABreakAfterAnyFileOperationOfAMXOrD) {
  int points = 0;
  for (const Command& command : commands()) {
    const char letter = command.name.front();
    if (letter != 'A' && letter != 'M' && letter != 'X' && letter != 'D') continue;
    MemoryHost memory;
    set_up(command, memory);
    FaultyHost counting(memory);
    const Outcome clean = run_through(command, memory, counting);
    ASSERT_EQ(clean.status, 0) << command.name;
    const int operations = std::accumulate(clean.calls.begin(), clean.calls.end(), 0);
    for (int after = 0; after < operations; ++after) {
      Outcome broken = run_with_break(command, after);
      if (broken.status == 0) break;  // the last check of the run came before the break
      ++points;
      EXPECT_EQ(check_interrupted(command, broken, clean), "")
          << command.name << " after " << after << " operations";
    }
  }
  std::cout << points << " interruption points\n";
}

// --- Through the built program -------------------------------------------------

TEST(Interruption, SigintWhileAddWaitsBeforeTheSecondFile) {
  CliSandbox sandbox;
  const std::string first = numbered_lines(400);
  sandbox.write_file("a.txt", first);
  sandbox.write_file("b.txt", numbered_lines(30));
  CliRun run;
  // -o0q asks before each file that is not in the archive yet.
  run.arguments = {"a", "-o0q", "arc", "a.txt", "b.txt"};
  run.input = "y\n";
  run.interrupt_when_output_shows = field("B.TXT");
  CliResult result = sandbox.run(run);
  EXPECT_EQ(result.exit_status, 2);
  ASSERT_GE(result.output.size(), kBreakLine.size());
  EXPECT_EQ(result.output.substr(result.output.size() - kBreakLine.size()), kBreakLine);
  EXPECT_NE(result.output.find("Adding " + field("A.TXT")), std::string::npos);
  ArchiveContents contents = read_archive(result.files.at("arc.zop"));
  ASSERT_EQ(contents.entries.size(), 1u);
  EXPECT_EQ(contents.entries[0].name(), "A       TXT");
  EXPECT_EQ(decoded(contents.entries[0]), first);
  EXPECT_EQ(contents.entries[0].header.checksum, entry_checksum(first));
  EXPECT_EQ(result.files.size(), 3u);  // a.txt, b.txt, arc.zop: no work file
}

TEST(Interruption, SigintWhileExtractAsksAboutTheSecondFile) {
  CliSandbox sandbox;
  const std::string archive = build_archive(
      {compressed_entry("A.TXT", numbered_lines(300)), entry("B.TXT").data("archived b")});
  sandbox.write_file("arc.zop", archive);
  sandbox.write_file("b.txt", "b on disk");
  CliRun run;
  run.arguments = {"x", "arc"};
  run.interrupt_when_output_shows = "already exists";
  CliResult result = sandbox.run(run);
  EXPECT_EQ(result.exit_status, 2);
  ASSERT_GE(result.output.size(), kBreakLine.size());
  EXPECT_EQ(result.output.substr(result.output.size() - kBreakLine.size()), kBreakLine);
  EXPECT_EQ(result.files,
            (std::map<std::string, std::string>{
                {"arc.zop", archive}, {"a.txt", numbered_lines(300)}, {"b.txt", "b on disk"}}));
}

TEST(Interruption, SigintWhileDeleteAsksAboutItsWorkDirectory) {
  CliSandbox sandbox;
  const std::string archive =
      build_archive({entry("A.TXT").data("alpha"), entry("B.TXT").data("bravo")});
  sandbox.write_file("arc.zop", archive);
  sandbox.write_file("work", "a file where the work directory should be");
  CliRun run;
  run.arguments = {"d", "-hk", "-hwwork\\", "arc", "a.txt"};
  run.interrupt_when_output_shows = std::string(kQuestion);
  CliResult result = sandbox.run(run);
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_NE(result.output.find("\r\nCan't create directory for WORK\\ZOPNAMES.LST"),
            std::string::npos)
      << result.output;
  ASSERT_GE(result.output.size(), kBreakLine.size());
  EXPECT_EQ(result.output.substr(result.output.size() - kBreakLine.size()), kBreakLine);
  EXPECT_EQ(result.files,
            (std::map<std::string, std::string>{
                {"arc.zop", archive}, {"work", "a file where the work directory should be"}}));
}

}  // namespace
}  // namespace zop::fixtures
