// The add family under pressure: interrupted runs, planted work files, list
// files that feed one run from another, drives in full-path mode.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"
#include "startup/run_zop.h"
#include "support/faulty_host.h"
#include "support/memory_host.h"

namespace zop::fixtures {
namespace {

// Runs whole add commands and judges them by the archive bytes, console text and exit status they
// leave. The write-failure test runs in process, with a FaultyHost around a MemoryHost, because it
// must choose which write fails; the other tests run the built program in a CliSandbox on real
// files. kSources feeds both the set-up and the checks of the first test, and entry i is compared
// with element i, so its order must stay the order in which the scan adds the files.
const std::vector<std::pair<std::string, std::string>> kSources = {
    {"A.TXT", numbered_lines(900)},
    {"B.BIN", random_bytes(3000)},
    {"C.TXT", numbered_lines(50)},
    {"D.TXT", ""},
};

// Every write of the run fails in turn (answered Abort at the end of the
// input): what is left must list as complete entries of the first files,
// in order, each decoding to its file, and nothing readable after them.
TEST(AddRobustness, AnInterruptedRunKeepsEveryFinishedEntry) {
  bool finished = false;
  size_t longest = 0;
  // Each pass starts on a fresh drive and moves the failing write one further. Once nth is past
  // the last write of a run nothing fails, the status is 0 and the loop ends; the bound of 400
  // stops a run that would never succeed.
  for (int nth = 1; !finished && nth < 400; ++nth) {
    MemoryHost memory;
    for (const auto& [name, data] : kSources) memory.add_file(0, "\\" + name, data);
    // An archive that exists beforehand survives an abort, so its bytes can be examined; *.* would
    // match it too, hence -xarc.zop.
    memory.add_file(0, "\\ARC.ZOP", "");
    FaultyHost host(memory);
    host.fail(Operation::kWrite, nth);
    int status = startup::run_zop(host, {"a", "arc", "*.*", "-xarc.zop"});
    finished = status == 0;
    std::string archive = memory.contents(0, "\\ARC.ZOP").value_or("");
    ArchiveContents contents = read_archive(archive);
    EXPECT_FALSE(contents.truncated_header) << "write " << nth;
    // Has to end the test, since a surplus entry would index past the end of kSources.
    ASSERT_LE(contents.entries.size(), kSources.size()) << "write " << nth;
    uint64_t end = 0;
    for (size_t i = 0; i < contents.entries.size(); ++i) {
      const ArchivedEntry& entry = contents.entries[i];
      format::EntryName expected = dos_name(kSources[i].first);
      EXPECT_EQ(entry.name(), std::string(expected.begin(), expected.end()));
      EXPECT_TRUE(decoded(entry) == kSources[i].second) << "write " << nth << " entry " << i;
      // The offset just past the last finished entry; without entries it stays 0 and the whole
      // archive counts as the tail.
      end = entry.start + format::kHeaderSize + entry.data.size();
    }
    // After the finished entries: nothing, or one header still holding 0.
    if (archive.size() > end) {
      ASSERT_GE(archive.size(), end + format::kHeaderSize) << "write " << nth;
      EXPECT_EQ(
          format::decode_header(reinterpret_cast<const uint8_t*>(archive.data()) + end).entry_size,
          0u)
          << "write " << nth;
    }
    longest = std::max(longest, contents.entries.size());
  }
  EXPECT_TRUE(finished);
  EXPECT_EQ(longest, kSources.size());
}

TEST(AddRobustness, APlantedWorkFileLinkIsNeitherFollowedNorInTheWay) {
  CliSandbox sandbox;
  sandbox.write_file("victim.txt", "keep me");
  sandbox.write_file("t.txt", numbered_lines(100));
  // The relative target resolves beside the link, so a run that wrote through this name would
  // overwrite victim.txt.
  std::filesystem::create_symlink("victim.txt", sandbox.root() + "/zopstmp2.tmp");
  CliResult result = sandbox.run({"a", "arc", "t.txt"});
  EXPECT_EQ(result.files.at("victim.txt"), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(sandbox.root() + "/zopstmp2.tmp"));
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_EQ(sandbox.run({"t", "arc"}).exit_status, 0);
}

TEST(AddRobustness, AKeptListFileFeedsAnotherRun) {
  CliSandbox sandbox;
  sandbox.write_file("a.c", "alpha");
  sandbox.write_file("sub/b.c", "bravo");
  sandbox.write_file("x.txt", "x-ray");
  CliResult first = sandbox.run({"a", "-m0", "-r", "-fpicked.lst", "arc", "*.c"});
  // Four blanks follow each path before the CR LF, and the second run must read the names without
  // them.
  EXPECT_EQ(first.files.at("picked.lst"), "A.C    \r\nSUB\\B.C    \r\n");
  CliResult second = sandbox.run({"a", "-m0", "arc2", "-upicked.lst"});
  EXPECT_EQ(second.output, kBanner + "  Using list file " + field("PICKED.LST") + "\r\n" +
                               "\r\nCreating archive: ARC2.ZOP     \r\n" + "Adding " +
                               field("A.C") + "5 bytes original 5 compressed\r\nAdding SUB\\" +
                               field("B.C") + "5 5\r\n" + file_count(2));
  EXPECT_EQ(second.files.at("arc2.zop"), first.files.at("arc.zop"));
  EXPECT_EQ(second.files.count("zopnames.lst"), 0u);  // the default list file is removed
}

TEST(AddRobustness, FullPathModeRecordsDrivesAndPathsFromTheRoot) {
  CliSandbox sandbox;
  sandbox.write_file("d/x.c", "xx");
  sandbox.write_file("d/sub/y.c", "yyy");
  sandbox.write_file("e/z.c", "zzzz");
  CliRun run;
  run.arguments = {"a", "-m0", "-hf", "-r", "arc", "d:*.c", "e:z.c"};
  // Each variable makes a sandbox directory the root of a drive, so d/sub/y.c is recorded under
  // D:\SUB\.
  run.environment = {{"ZOP_DRIVE_D", sandbox.root() + "/d"},
                     {"ZOP_DRIVE_E", sandbox.root() + "/e"}};
  CliResult result = sandbox.run(run);
  EXPECT_EQ(result.output, kBanner + creating() + "Adding D:\\" + field("X.C") +
                               "2 bytes original 2 compressed\r\nAdding D:\\SUB\\" + field("Y.C") +
                               "3 3\r\nAdding E:\\" + field("Z.C") + "4 4\r\n" + file_count(3));
  ArchiveContents contents = read_archive(result.files.at("arc.zop"), true);
  ASSERT_EQ(contents.entries.size(), 3u);
  EXPECT_EQ(contents.entries[0].prefixes, "D:\\");
  EXPECT_EQ(contents.entries[1].prefixes, "D:\\SUB\\");
  EXPECT_EQ(contents.entries[2].prefixes, "E:\\");
  for (const ArchivedEntry& entry : contents.entries) EXPECT_EQ(entry.header.flags, 0xA0);
  // Drives count from A as 1, which makes D 4 and E 5.
  EXPECT_EQ(contents.entries[1].drive, 4);
  EXPECT_EQ(contents.entries[2].drive, 5);
}

}  // namespace
}  // namespace zop::fixtures
