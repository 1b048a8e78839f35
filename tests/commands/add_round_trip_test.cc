// What A writes, T tests and X gives back: file for file, bytes and dates.
#include <gtest/gtest.h>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"

namespace zop::fixtures {
namespace {

// Adds files to an archive, extracts them into a separate directory and compares the result with
// what was written. Runs in one test share a sandbox, so each depends on the archive left by the
// run before it. The tree mixes repetitive text, incompressible bytes, an empty file and nested
// directories. The last test uses its own two files to show that a solid entry can't be decoded
// alone.
const std::map<std::string, std::string> kTree = {
    {"readme.txt", numbered_lines(700)},
    {"noise.bin", random_bytes(20000, 3)},
    {"empty.dat", ""},
    {"src/main.c", "int main(void) { return 0; }\n"},
    {"src/lib/util.c", numbered_lines(40) + numbered_lines(40)},
    {"docs/deep/er/note.txt", std::string(5000, 'n')},
};

// Steps on by one character after each match, so overlapping matches count: "aa" is found twice in
// "aaa". The pieces searched for here can't overlap themselves.
size_t count_of(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

TEST(AddRoundTrip, ATreeComesBackFileForFileWithItsDates) {
  CliSandbox sandbox;
  // The seconds are even because DOS file times advance in steps of two; an odd value could not
  // come back exactly from such a field.
  std::time_t when = utc_time(2019, 12, 31, 23, 59, 58);
  for (const auto& [path, data] : kTree) sandbox.write_file("tree/" + path, data, when);
  sandbox.make_directory("out");

  CliRun add;
  // The archive goes one level above the scanned directory, so *.* does not meet it.
  add.arguments = {"a", "-r", "-p", "../arc", "*.*"};
  add.working_directory = "tree";
  CliResult added = sandbox.run(add);
  EXPECT_EQ(added.exit_status, 0);
  EXPECT_EQ(count_of(added.output, "Adding "), kTree.size());

  CliResult tested = sandbox.run({"t", "-r", "arc"});
  EXPECT_EQ(tested.exit_status, 0);
  EXPECT_EQ(count_of(tested.output, "\tOK\r\n"), kTree.size());

  CliRun extract;
  extract.arguments = {"x", "../arc"};
  extract.working_directory = "out";
  CliResult extracted = sandbox.run(extract);
  EXPECT_EQ(extracted.exit_status, 0);
  for (const auto& [path, data] : kTree) {
    // Checked first because at() throws on a missing key, which would end the test without naming
    // the path.
    ASSERT_EQ(extracted.files.count("out/" + path), 1u) << path;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of bytes.
    EXPECT_TRUE(extracted.files.at("out/" + path) == data) << path;
    EXPECT_EQ(modification_time(sandbox, "out/" + path), when) << path;
  }
}

TEST(AddRoundTrip, ASpecificationWithAPathRecursesWithS) {
  CliSandbox sandbox;
  for (const auto& [path, data] : kTree) sandbox.write_file(path, data);
  sandbox.make_directory("out");
  CliResult added = sandbox.run({"a", "-s", "-p", "arc", "src\\*.*", "docs\\"});
  // The three are src/main.c, src/lib/util.c and docs/deep/er/note.txt. The files in the root
  // match neither specification.
  EXPECT_EQ(count_of(added.output, "Adding "), 3u);
  CliRun extract;
  extract.arguments = {"x", "../arc"};
  extract.working_directory = "out";
  CliResult extracted = sandbox.run(extract);
  EXPECT_TRUE(extracted.files.at("out/src/main.c") == kTree.at("src/main.c"));
  EXPECT_TRUE(extracted.files.at("out/src/lib/util.c") == kTree.at("src/lib/util.c"));
  EXPECT_TRUE(extracted.files.at("out/docs/deep/er/note.txt") == kTree.at("docs/deep/er/note.txt"));
}

TEST(AddRoundTrip, SolidEntriesNeedTheEntriesBeforeThem) {
  CliSandbox sandbox;
  std::string first = numbered_lines(600);
  // Starts 100 bytes into the numbered text and runs 50 lines further than the first file, so it
  // differs in length and alignment while repeating most of its content.
  std::string second = numbered_lines(650).substr(100);
  sandbox.write_file("one.txt", first);
  sandbox.write_file("two.txt", second);
  sandbox.make_directory("all");
  sandbox.make_directory("alone");
  CliResult added = sandbox.run({"a", "-ho", "-p", "arc", "one.txt", "two.txt"});
  EXPECT_EQ(added.exit_status, 0);
  ArchiveContents contents = read_archive(added.files.at("arc.zop"));
  ASSERT_EQ(contents.entries.size(), 2u);
  // The second stream reaches back into the first file.
  EXPECT_LT(contents.entries[1].data.size(), 200u);

  CliRun all;
  all.arguments = {"e", "-ho", "../arc"};
  all.working_directory = "all";
  CliResult whole = sandbox.run(all);
  EXPECT_EQ(whole.exit_status, 0);
  EXPECT_TRUE(whole.files.at("all/two.txt") == second);

  CliRun alone;
  // Only the second entry is asked for, so the first file's data is not there for it to refer back
  // to. The result is a CRC failure and status 1, although the archive itself is intact.
  alone.arguments = {"e", "-ho", "../arc", "two.txt"};
  alone.working_directory = "alone";
  CliResult single = sandbox.run(alone);
  EXPECT_NE(single.output.find(" CRC fails !!!"), std::string::npos);
  EXPECT_EQ(single.exit_status, 1);
}

}  // namespace
}  // namespace zop::fixtures
