// Extraction that nothing can redirect or half-finish: an existing file is
// replaced by a new one only when the entry's data is complete (a hard link
// to it keeps its content; a broken entry or a wrong password leaves it as
// it was, with nothing partial beside it), and directories swapped for links
// while X runs lead nowhere outside the base directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "commands/command_fixture.h"

namespace zop::fixtures {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kInPath = 0xA0;  // archive attribute and the current-path flag

// The command runs inside base, while the sandbox reports files by their path from its root. A
// file written outside base therefore still shows up in the result.
CliRun in_base(std::vector<std::string> arguments) {
  CliRun run;
  run.arguments = std::move(arguments);
  run.working_directory = "base";
  return run;
}

TEST(ExtractSafety, AHardLinkedDestinationIsReplacedAndItsOtherNameKeepsItsContent) {
  CliSandbox sandbox;
  sandbox.write_file("outside/keep.txt", "outside content");
  sandbox.write_file("base/arc.zop", entry("A.TXT").data("from the archive").bytes());
  // Both names now refer to one file. Writing into a.txt in place would change keep.txt too, so
  // the old name has to be detached and given a new file.
  fs::create_hard_link(sandbox.root() + "/outside/keep.txt", sandbox.root() + "/base/a.txt");
  CliResult result = sandbox.run(in_base({"x", "-o", "arc"}));
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_EQ(result.files.at("outside/keep.txt"), "outside content");
  EXPECT_EQ(result.files.at("base/a.txt"), "from the archive");
}

TEST(ExtractSafety, AFailedExtractionLeavesTheExistingFileAsItWasAndNothingBeside) {
  const std::string original = numbered_lines(3000);
  TestEntry whole = compressed_entry("A.TXT", original);
  // Cutting off the header leaves the compressed data, so the damage and the garbling below touch
  // the data and never the header fields.
  std::string stream = whole.bytes().substr(format::kHeaderSize);
  std::string broken = stream;
  // The first third stays intact, so decoding can get under way before it meets the damage. From
  // there every seventh byte is changed.
  for (size_t at = broken.size() / 3; at < broken.size(); at += 7) broken[at] ^= 0x5A;
  // Both archives state the true length and checksum of the original text, which leaves the data
  // or the password as the only cause of failure.
  const struct {
    std::string name;
    std::string archive;
    std::vector<std::string> arguments;
  } cases[] = {
      {"broken stream",
       entry("A.TXT")
           .data(broken)
           .original_length(static_cast<uint32_t>(original.size()))
           .checksum(entry_checksum(original))
           .bytes(),
       {"x", "-o", "arc"}},
      {"wrong password",
       entry("A.TXT")
           .flags(0x60)
           .data(garbled(stream, "right"))
           .original_length(static_cast<uint32_t>(original.size()))
           .checksum(entry_checksum(original))
           .bytes(),
       {"x", "-o", "-gwrong", "arc"}},
  };
  for (const auto& c : cases) {
    CliSandbox sandbox;
    sandbox.write_file("base/arc.zop", c.archive);
    sandbox.write_file("base/a.txt", "the user's good copy");
    CliResult result = sandbox.run(in_base(c.arguments));
    EXPECT_EQ(result.exit_status, 2) << c.name << result.output;
    EXPECT_NE(result.output.find("\r\nThe archive is broken..."), std::string::npos) << c.name;
    EXPECT_EQ(result.files.at("base/a.txt"), "the user's good copy") << c.name;
    // The directory is listed in full because a partly written file could have any name. Sorting
    // is needed since directory_iterator gives no fixed order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(sandbox.root() + "/base")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "arc.zop"})) << c.name;
  }
}

// The counterpart of the broken stream: here all the data arrives and only the checksum disagrees.
// The old file is replaced, the message warns, and the status is 1 instead of 2.
TEST(ExtractSafety, ACompleteEntryFailingItsChecksumIsStillWrittenOverTheOldFile) {
  CliSandbox sandbox;
  sandbox.write_file("base/arc.zop", entry("A.TXT").data("stored data").checksum(1).bytes());
  sandbox.write_file("base/a.txt", "old");
  CliResult result = sandbox.run(in_base({"x", "-o", "arc"}));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.output.find(" CRC fails !!!\a"), std::string::npos) << result.output;
  EXPECT_EQ(result.files.at("base/a.txt"), "stored data");
}

// Another user swaps the directories of the base for links to a directory
// outside, again and again, while X writes into them.
TEST(ExtractSafety, DirectoriesSwappedForLinksDuringXLeadNowhereOutside) {
  // Four directories of 150 files make 600 entries in each trial, giving the swaps many file
  // creations to fall between.
  constexpr int kDirectories = 4;
  constexpr int kFilesEach = 150;
  for (int trial = 0; trial < 2; ++trial) {
    CliSandbox sandbox;
    std::string archive;
    for (int d = 0; d < kDirectories; ++d) {
      const std::string directory = "D" + std::to_string(d);
      // Made before the run starts, so the swapper has directories to rename from its first round.
      sandbox.make_directory("base/" + directory);
      for (int f = 0; f < kFilesEach; ++f) {
        archive += entry("F" + std::to_string(f) + ".TXT")
                       .path(directory + "\\")
                       .flags(kInPath)
                       .data(numbered_lines(20))
                       .bytes();
      }
    }
    sandbox.write_file("arc.zop", archive);
    sandbox.make_directory("outside");
    const std::string base = sandbox.root() + "/base/";
    const std::string outside = sandbox.root() + "/outside";
    // The archive lies beside base and is named through "..", so the swaps inside base do not
    // affect it.
    CliStarted run = sandbox.start(in_base({"x", "-o", "../arc"}));
    // Swaps until the run has ended, each directory back in place after each swap.
    const auto running = [&run] {
      // With WNOHANG, waitid also returns 0 while the process is still running, and then leaves
      // si_pid at 0, so the pid has to be compared. WNOWAIT leaves the ended process to be
      // collected by finish later. A failing waitid counts as ended, which stops the loop.
      siginfo_t ended{};
      return ::waitid(P_PID, static_cast<id_t>(run.pid), &ended, WEXITED | WNOHANG | WNOWAIT) ==
                 0 &&
             ended.si_pid != run.pid;
    };
    // The thread uses run and base by reference, so it must be joined before they go out of scope.
    std::thread swapper([&] {
      while (running()) {
        for (int d = 0; d < kDirectories; ++d) {
          const std::string directory = base + "D" + std::to_string(d);
          const std::string aside = base + "aside" + std::to_string(d);
          // When the directory cannot be moved aside, the rest of the round is skipped, so no link
          // is made or removed in its place.
          if (::rename(directory.c_str(), aside.c_str()) != 0) continue;
          ::symlink(outside.c_str(), directory.c_str());
          // The link stands for at least 300 microseconds and the real directory for at least 100
          // after it, so the run can meet either one.
          std::this_thread::sleep_for(std::chrono::microseconds(300));
          ::unlink(directory.c_str());
          ::rename(aside.c_str(), directory.c_str());
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
      }
    });
    // Joined before finish, while the ended process can still be queried by its pid. The swapper
    // also completes its last round first, so no link is left when the files are collected.
    swapper.join();
    CliResult result = sandbox.finish(run);
    // The exit status is not checked, since an entry may meet a moment when its directory is gone.
    // What counts is that nothing reached the link's target.
    EXPECT_TRUE(fs::is_empty(outside)) << "trial " << trial << ": " << result.output.size();
    for (const auto& [path, bytes] : result.files) {
      // Files under an aside name also pass, because those directories still lie in base.
      EXPECT_TRUE(path == "arc.zop" || path.starts_with("base/")) << path;
    }
  }
}

}  // namespace
}  // namespace zop::fixtures
