// The program as a user runs it: the built binary over the real file system.
#include <gtest/gtest.h>

#include "startup/help_text.h"
#include "support/cli_harness.h"

namespace zop::fixtures {
namespace {

const std::string kBanner(startup::banner_text());
// What a command that reads the archive prints when it is missing and the
// question meets the end of the input.
const std::string kMissingArchive =
    "\r\nCan't open as source ARC.ZOP      \r\nRetry, Ignore or Abort? \r\n\r\n";

TEST(Cli, HelpGoesToTheRedirectedOutputWithoutWaiting) {
  CliSandbox sandbox;
  CliResult result = sandbox.run({"?"});
  EXPECT_EQ(result.output, kBanner + std::string(startup::long_help_text()));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(result.files.empty());
}

// The two flags count in first place, where they end the run before ZOP_SW or the words behind
// them matter; --version even leaves out the banner. In `l --help` the run goes on to an archive
// that cannot be opened, and the question at the end of the input gives status 2.
TEST(Cli, TheLinuxHelpAndVersionFlagsEndTheRunAtOnce) {
  CliSandbox sandbox;
  CliRun run;
  run.zop_sw = "-gSecret";  // not read: no notice follows
  run.arguments = {"--help"};
  CliResult help = sandbox.run(run);
  EXPECT_EQ(help.output, kBanner + std::string(startup::long_help_text()));
  EXPECT_EQ(help.exit_status, 0);
  run.arguments = {"--version", "a", "arc"};
  CliResult version = sandbox.run(run);
  EXPECT_EQ(version.output, "ZOP 3.00\n");
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(version.files.empty());
  // Elsewhere on the line they are what they always were.
  CliResult later = sandbox.run({"l", "--help"});
  EXPECT_EQ(later.exit_status, 2);
  EXPECT_TRUE(later.output.ends_with("Retry, Ignore or Abort? \r\n\r\n")) << later.output;
}

// Three pages have two waits between them, so "xy" is used up and each key shows in the output
// behind its page. The empty command line ends with 0; the unknown command q, and a without an
// archive name, show the same pages but end with 2.
TEST(Cli, UsagePagesTakeOneKeyEachAndTellAnUnknownCommandByItsStatus) {
  CliSandbox sandbox;
  const auto& pages = startup::usage_pages();
  std::string shown =
      kBanner + std::string(pages[0]) + "x" + std::string(pages[1]) + "y" + std::string(pages[2]);
  CliResult empty = sandbox.run({}, "xy");
  EXPECT_EQ(empty.output, shown);
  EXPECT_EQ(empty.exit_status, 0);
  CliResult unknown = sandbox.run({"q", "arc"}, "xy");
  EXPECT_EQ(unknown.output, shown);
  EXPECT_EQ(unknown.exit_status, 2);
  // At the end of input the key waits go on.
  CliResult no_input = sandbox.run({"a"});
  EXPECT_EQ(no_input.output,
            kBanner + std::string(pages[0]) + std::string(pages[1]) + std::string(pages[2]));
  EXPECT_EQ(no_input.exit_status, 2);
}

// The six letters of the password become six asterisks, and the option before it stays readable.
// Status 2 comes from the missing archive.
TEST(Cli, TheEnvironmentNoticeHidesThePassword) {
  CliSandbox sandbox;
  CliRun run;
  run.arguments = {"t", "arc"};
  run.zop_sw = "-p -gGeHeim";
  CliResult result = sandbox.run(run);
  EXPECT_EQ(result.output,
            kBanner + "\r\nUsing environment variable: ZOP_SW=-p -g******\r\n" + kMissingArchive);
  EXPECT_EQ(result.exit_status, 2);
}

// The path is made level by level, so two directories are reported, in upper case with
// backslashes, while the disk gets new and new/sub. They lie below start, the working directory,
// and stay although the archive is missing.
TEST(Cli, TheBaseDirectoryIsCreatedInLowerCaseAndTheRunEndsWhereItBegan) {
  CliSandbox sandbox;
  sandbox.make_directory("start");
  CliRun run;
  run.arguments = {"e", "-hanew/sub/", "arc"};
  run.working_directory = "start";
  CliResult result = sandbox.run(run);
  EXPECT_EQ(result.output, kBanner +
                               "\r\nCan't change directory NEW  - Creating..."
                               "\r\nCan't change directory NEW\\SUB  - Creating...\r\n" +
                               kMissingArchive);
  EXPECT_EQ(result.directories, (std::set<std::string>{"start", "start/new", "start/new/sub"}));
  EXPECT_EQ(result.exit_status, 2);
}

// The command line has no archive name, so the first line of the list, arc, serves as one, and the
// message asks for ARC.ZOP. The list therefore has to be read before the archive is looked for.
TEST(Cli, AListFileBeforeTheArchiveNameIsOpenedAtOnce) {
  CliSandbox sandbox;
  sandbox.write_file("names.lst", "arc\r\nsub/b.txt\r\n");
  CliResult result = sandbox.run({"t", "-unames.lst"});
  EXPECT_EQ(result.output, kBanner + "  Using list file NAMES.LST    \r\n" + kMissingArchive);
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.files.size(), 1u);  // nothing created or left behind
}

TEST(Cli, TheHarnessSetsFileTimes) {
  CliSandbox sandbox;
  sandbox.write_file("d/x.txt", "12345", utc_time(2003, 4, 5, 6, 7, 8));
  CliResult result = sandbox.run({"l", "arc"});
  EXPECT_EQ(result.files.at("d/x.txt"), "12345");
  EXPECT_EQ(result.directories, std::set<std::string>{"d"});
}

}  // namespace
}  // namespace zop::fixtures
