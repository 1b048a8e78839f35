// A move deletes its sources a group of files at a time, after one flush of
// the archive holding their entries. Whatever happens to a deletion, the
// run ends as one that dealt with one file at a time: what it printed, the
// archive with its date, and the files left.
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/fault_fixture.h"

namespace zop::fixtures {
namespace {

constexpr int kFiles = 6;

// Six files dated one day apart, the last one the latest.
std::string name_of(int i) { return "N" + std::to_string(i) + ".TXT"; }
std::string data_of(int i) {
  return i % 2 == 0 ? random_bytes(150 + 30 * i, i) : numbered_lines(15 * i);
}
host::DosStamp stamp_of(int i) { return {0x6000, static_cast<uint16_t>(0x5020 + i)}; }

struct Moved {
  int status = 0;
  std::string output;
  Snapshot files;
  uint16_t archive_date = 0;
};

Moved move_files(const std::vector<std::string>& arguments, int failed_removal,
                 const std::string& answers) {
  MemoryHost memory;
  for (int i = 1; i <= kFiles; ++i) {
    memory.add_file(0, "\\" + name_of(i), data_of(i), host::kAttrArchive, stamp_of(i));
  }
  memory.set_input(answers);
  FaultyHost host(memory);
  if (failed_removal > 0) host.fail(Operation::kRemove, failed_removal);
  Moved moved;
  moved.status = startup::run_zop(host, arguments);
  moved.output = memory.output();
  moved.files = snapshot_of(memory);
  if (const auto stamp = memory.stamp(0, kArchive)) moved.archive_date = stamp->date;
  return moved;
}

// Where the output of the clean run's file `count` ends: before the next
// "Adding", or the count of files.
size_t after_file_lines(const std::string& output, int count) {
  size_t at = 0;
  for (int i = 0; i <= count; ++i) at = output.find("Adding ", at + 1);
  return at != std::string::npos ? at : output.rfind(std::to_string(kFiles) + " file(s)");
}

TEST(MoveGroups, ADeletionAbortedLeavesWhatAMoveOfOneFileAtATimeLeaves) {
  // The first file goes on its own, the others in a group: an Abort at the
  // first deletion, inside the group, and at its last.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"m", "arc", "n*.txt"},
        std::vector<std::string>{"m", "-l", "arc", "n*.txt"}}) {
    const Moved clean = move_files(arguments, 0, "");
    ASSERT_EQ(clean.status, 0);
    const ArchiveContents entries = read_archive(clean.files.at(kArchive));
    ASSERT_EQ(entries.entries.size(), static_cast<size_t>(kFiles));
    for (int failed : {1, 2, 4, kFiles}) {
      SCOPED_TRACE(arguments[1] + " abort at deletion " + std::to_string(failed));
      const Moved aborted = move_files(arguments, failed, "a\n");
      EXPECT_EQ(aborted.status, 2);
      const size_t printed = after_file_lines(clean.output, failed);
      EXPECT_EQ(aborted.output, clean.output.substr(0, printed) + "\r\nCan't delete " +
                                    field(name_of(failed)) + "\r\n" + std::string(kQuestion) +
                                    "\r\n\r\n");
      // The archive holds the entries up to the file whose deletion failed,
      // dated as it was then.
      const ArchivedEntry& last = entries.entries[failed - 1];
      const size_t end = last.start + last.prefixes.size() + format::kHeaderSize + last.data.size();
      EXPECT_EQ(file_or_nothing(aborted.files, kArchive), clean.files.at(kArchive).substr(0, end));
      if (arguments[1] == "-l") {
        EXPECT_EQ(aborted.archive_date, stamp_of(failed).date);
      }
      for (int i = 1; i <= kFiles; ++i) {
        EXPECT_EQ(aborted.files.count("\\" + name_of(i)), i < failed ? 0u : 1u) << name_of(i);
      }
    }
  }
}

TEST(MoveGroups, ADeletionAnsweredIgnoreOrRetryPrintsItsQuestionAtItsFile) {
  const std::vector<std::string> arguments = {"m", "arc", "n*.txt"};
  const Moved clean = move_files(arguments, 0, "");
  const size_t printed = after_file_lines(clean.output, 3);
  const std::string question =
      "\r\nCan't delete " + field(name_of(3)) + "\r\n" + std::string(kQuestion) + "\r\n";

  const Moved ignored = move_files(arguments, 3, "i\n");
  EXPECT_EQ(ignored.status, 1);
  EXPECT_EQ(ignored.output,
            clean.output.substr(0, printed) + question + clean.output.substr(printed));
  EXPECT_EQ(file_or_nothing(ignored.files, kArchive), clean.files.at(kArchive));
  EXPECT_EQ(ignored.files.count("\\" + name_of(3)), 1u);
  EXPECT_EQ(ignored.files.size(), 2u);

  const Moved retried = move_files(arguments, 3, "r\n");
  EXPECT_EQ(retried.status, 0);
  EXPECT_EQ(retried.output,
            clean.output.substr(0, printed) + question + clean.output.substr(printed));
  EXPECT_EQ(retried.files, clean.files);
}

}  // namespace
}  // namespace zop::fixtures
