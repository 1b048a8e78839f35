/*
 * Checks how a run of the program ends: which work files, backups and directories remain, what is
 * printed last and which status comes back. run() puts an action into the after_names() hook and
 * calls run_zop in the same process on a host in memory; the action then ends the run by
 * returning, by one of the exit functions or by an exception. The memory host lives as long as one
 * test, so a second run in a test finds the files the first one left.
 */
#include <gtest/gtest.h>

#include <new>

#include "startup/help_text.h"
#include "startup/in_process.h"
#include "support/faulty_host.h"

namespace zop::testing {
namespace {

using ZopRun = commands::CommandRun;
using services::WorkFileKind;

class ExitSequenceTest : public ::testing::Test {
 protected:
  // The hook is not part of the fixture, so an action left in it would outlive the test together
  // with the references it captured.
  void TearDown() override { after_names() = nullptr; }
  // Runs the command with a handler that does `action` after reading the names.
  InProcessResult run(const std::vector<std::string>& arguments,
                      std::function<void(ZopRun&)> action, host::Host* through = nullptr) {
    // The output is cleared first, so that a second run in the same test does not return the text
    // of the first. The banner is cut off by its length without being compared. Output is read
    // from `memory` even if the run goes `through` another host, which therefore has to pass its
    // output on to it.
    after_names() = std::move(action);
    memory.clear_output();
    int status = startup::run_zop(through ? *through : memory, arguments, recording_table());
    return {memory.output().substr(startup::banner_text().size()), status};
  }
  static void create(ZopRun& run, WorkFileKind kind) {
    run.work_files.create(kind);
    run.files.write(reinterpret_cast<const uint8_t*>("w"), 1);
  }

  fixtures::MemoryHost memory;
};

// The stale file has the name of a work file, but of none of the three kinds created here. It
// stays because deletion goes by what this run created and not by what a name looks like.
TEST_F(ExitSequenceTest, OnlyTheWorkFilesCreatedInTheRunAreDeleted) {
  memory.add_file(0, "ZOPSTMP1.TMP", "stale, not created by this run");
  InProcessResult result = run({"a", "arc"}, [](ZopRun& run) {
    create(run, WorkFileKind::kTokens);
    create(run, WorkFileKind::kTrial0);
    create(run, WorkFileKind::kListOutput);
    services::normal_exit("\r\n2 file(s)");
  });
  EXPECT_EQ(result.output, "\r\n2 file(s)\r\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(memory.names(0, "\\"), std::vector<std::string>{"ZOPSTMP1.TMP"});
}

// The list file is kept under the name given with -f, while the token file next to it in the same
// directory is deleted.
TEST_F(ExitSequenceTest, MinusFKeepsTheListFileInTheWorkDirectory) {
  memory.add_directory(0, "\\WORK");
  InProcessResult result = run({"a", "-hw\\work\\", "-fnames.out", "arc"}, [](ZopRun& run) {
    create(run, WorkFileKind::kListOutput);
    create(run, WorkFileKind::kTokens);
  });
  EXPECT_EQ(memory.names(0, "\\WORK"), std::vector<std::string>{"NAMES.OUT"});
  EXPECT_EQ(result.status, 0);
}

TEST_F(ExitSequenceTest, TheErrorExitCleansUpToo) {
  InProcessResult result = run({"a", "arc"}, [](ZopRun& run) {
    create(run, WorkFileKind::kTrial1);
    services::error_exit("\r\nThe archive is broken...");
  });
  EXPECT_EQ(result.output, "\r\nThe archive is broken...\r\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(memory.names(0, "\\").empty());
}

// The action returns normally and leaves just the mark, so nothing but `failure` accounts for the
// 1.
TEST_F(ExitSequenceTest, AFailureMarkGivesStatusOne) {
  InProcessResult result = run({"t", "arc"}, [](ZopRun& run) { run.failure = true; });
  EXPECT_EQ(result.status, 1);
}

// The update leaves the old archive as ARC.BAK. The normal end removes it; the error exit after
// the same update keeps it, so that the old state is not lost. The second run updates the archive
// that the first one wrote.
TEST_F(ExitSequenceTest, TheBackupOfMinusHkGoesAtANormalEndOnly) {
  auto update = [](ZopRun& run) {
    run.files.open_archive_for_update();
    run.files.close_with_date(std::nullopt);
  };
  memory.add_file(0, "ARC.ZOP", "old");
  EXPECT_EQ(run({"a", "-hk", "arc"}, update).status, 0);
  EXPECT_EQ(memory.names(0, "\\"), std::vector<std::string>{"ARC.ZOP"});

  InProcessResult result = run({"a", "-hk", "arc"}, [&](ZopRun& run) {
    update(run);
    services::error_exit();
  });
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(memory.names(0, "\\"), (std::vector<std::string>{"ARC.BAK", "ARC.ZOP"}));
}

TEST_F(ExitSequenceTest, ABreakTakesTheErrorExitAndKeepsTheBackup) {
  memory.add_file(0, "ARC.ZOP", "old");
  InProcessResult result = run({"a", "-hk", "arc"}, [this](ZopRun& run) {
    run.files.open_archive_for_update();
    create(run, WorkFileKind::kTokens);
    memory.signal_break();
    // The break is noticed at this write, which must not return. The line after it is reached only
    // if it does.
    run.files.write(reinterpret_cast<const uint8_t*>("x"), 1);
    ADD_FAILURE() << "the break was not noticed";
  });
  EXPECT_EQ(result.output, "\r\nUpdating archive: ARC.ZOP      \r\n\r\n  Break signaled!\r\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(memory.names(0, "\\"), (std::vector<std::string>{"ARC.BAK", "ARC.ZOP"}));
  EXPECT_TRUE(memory.breaks_ignored());
}

// The exception leaves the handler and is turned into the message and status 2; the token file
// created before it must still be deleted.
TEST_F(ExitSequenceTest, ShortMemoryIsTheErrorExitWithItsMessage) {
  InProcessResult result = run({"e", "arc"}, [](ZopRun& run) {
    create(run, WorkFileKind::kTokens);
    throw std::bad_alloc();
  });
  EXPECT_EQ(result.output, "\r\nFree memory too small\r\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(memory.names(0, "\\").empty());
}

TEST_F(ExitSequenceTest, ADeletionThatAlwaysFailsEndsWithEachStepRunOnce) {
  fixtures::FaultyHost faulty(memory);
  faulty.fail(fixtures::Operation::kRemove, 1, true);
  // The action itself ends normally, so status 2 comes from the failed deletions. There is no
  // input, so both questions meet its end. The work file created second is not skipped because the
  // other could not be deleted.
  InProcessResult result = run(
      {"a", "-hy", "arc"},
      [](ZopRun& run) {
        create(run, WorkFileKind::kTokens);
        create(run, WorkFileKind::kTrial1);
      },
      &faulty);
  EXPECT_EQ(result.output,
            "\r\nCan't delete ZOPSTMP2.TMP \r\nRetry, Ignore or Abort? \r\n"
            "\r\nCan't delete ZOPSTMP1.TMP \r\nRetry, Ignore or Abort? \r\n\r\n");
  EXPECT_EQ(result.status, 2);
  // Each deletion is asked about once, then tried once more without a question.
  EXPECT_EQ(faulty.calls(fixtures::Operation::kRemove), 4);
}

// The part behind the last separator, "name", is not made into a directory. Inside the run the
// current directory is the new one; afterwards it is the root again, and the directories stay.
TEST_F(ExitSequenceTest, TheBaseDirectoryIsMadeAtOnceAndLeftAtTheEnd) {
  InProcessResult result = run({"a", "-ha/new/sub/name", "arc"}, [this](ZopRun&) {
    EXPECT_EQ(memory.current_directory(0, 100), "\\NEW\\SUB\\");
  });
  EXPECT_EQ(result.output,
            "\r\nCan't change directory \\NEW  - Creating..."
            "\r\nCan't change directory \\NEW\\SUB  - Creating...\r\n\r\n");
  EXPECT_EQ(memory.current_directory(0, 100), "\\");
  EXPECT_TRUE(memory.exists(0, "\\NEW\\SUB"));
}

// In "\tmp" the path up to the last backslash is the root alone, so the existing \TMP is not
// entered. With a backslash at the end the whole of "\tmp\" counts.
TEST_F(ExitSequenceTest, OnlyThePathUpToTheLastBackslashIsTheBaseDirectory) {
  memory.add_directory(0, "\\TMP");
  run({"e", "-ha\\tmp", "arc"},
      [this](ZopRun&) { EXPECT_EQ(memory.current_directory(0, 100), "\\"); });
  run({"e", "-ha\\tmp\\", "arc"},
      [this](ZopRun&) { EXPECT_EQ(memory.current_directory(0, 100), "\\TMP\\"); });
}

// immediate_exit does not go back to the starting directory, unlike the normal end in the test of
// the base directory above.
TEST_F(ExitSequenceTest, NothingToDoLeavesTheDirectoryWhereMinusHaPutIt) {
  memory.add_directory(0, "\\TMP");
  memory.add_file(0, "\\TMP\\ZOPSTMP2.TMP", "");
  InProcessResult result = run({"e", "-ha\\tmp\\", "arc"},
                               [](ZopRun&) { services::immediate_exit("\r\nNothing to do!"); });
  EXPECT_EQ(result.output, "\r\nNothing to do!\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(memory.current_directory(0, 100), "\\TMP\\");
}

}  // namespace
}  // namespace zop::testing
