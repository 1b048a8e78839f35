/*
 * Checks how the archive reader walks from entry to entry: path and drive prefixes, joined
 * archives, cut archives and repositioning. Archives are built in memory and read through a memory
 * source. Tests that care about the whole sequence collect it with walk() and compare names,
 * paths, drives and the result that ended the walk. Tests that look at the reader's state between
 * two entries drive it by hand, since the signal and the positions change with each read.
 */
#include "catalogue/archive_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/memory_sources.h"
#include "catalogue/selection_list.h"
#include "support/archive_builder.h"

namespace zop::catalogue {
namespace {

using fixtures::build_archive;
using fixtures::entry;

// What the walk saw of one entry.
struct Seen {
  std::string name;  // as in the list file
  std::string path;  // the entry's own directory
  uint8_t drive;
  bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print readable entries. The drive is converted to int because a uint8_t
// would be written as a character.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << int(seen.drive) << ":" << seen.path << seen.name;
}

// `last` is the result that stopped the walk, so it tells a normal end from a truncated header.
struct Walk {
  std::vector<Seen> entries;
  ReadResult last;
};

Walk walk(std::string_view archive, bool full_path_mode = true) {
  MemoryArchiveSource source(archive);
  ArchiveReader reader(source, full_path_mode);
  Walk result;
  // Name, path and drive are taken before the next read, because the reader then describes another
  // entry.
  while ((result.last = reader.read_next_entry()) == ReadResult::kEntry) {
    result.entries.push_back(
        {list_name(reader.header().name), std::string(reader.entry_path()), reader.entry_drive()});
  }
  return result;
}

TEST(ArchiveReader, AnEmptyFileIsAnEmptyArchive) {
  Walk result = walk("");
  EXPECT_TRUE(result.entries.empty());
  EXPECT_EQ(result.last, ReadResult::kEnd);
}

TEST(ArchiveReader, TwoArchivesJoinedReadAsOne) {
  std::string first =
      build_archive({entry("A.TXT").data("alpha"), entry("B.TXT").path("SUB\\").flags(0xA0)});
  std::string second = build_archive({entry("C.TXT").data("gamma")});
  Walk result = walk(first + second);
  EXPECT_EQ(result.last, ReadResult::kEnd);
  EXPECT_EQ(result.entries,
            (std::vector<Seen>{{"A.TXT", "", 0}, {"B.TXT", "SUB\\", 0}, {"C.TXT", "", 0}}));
}

// B.TXT has no data, so the last byte of the archive belongs to its 28-byte header; one byte less
// leaves 27 and the header can't be completed.
TEST(ArchiveReader, ACutInsideAHeaderIsTheTruncatedHeaderResult) {
  std::string archive = build_archive({entry("A.TXT").data("alpha"), entry("B.TXT")});
  Walk result = walk(std::string_view(archive).substr(0, archive.size() - 1));
  EXPECT_EQ(result.entries, (std::vector<Seen>{{"A.TXT", "", 0}}));
  EXPECT_EQ(result.last, ReadResult::kTruncatedHeader);
}

// The four bytes after A.TXT form a whole path component, but no header follows it. A prefix alone
// is therefore an error and not a normal end.
TEST(ArchiveReader, ACutInsideThePrefixOfAnEntryIsTheTruncatedHeaderResult) {
  std::string archive = build_archive({entry("A.TXT")}) + "SUB\\";
  EXPECT_EQ(walk(archive).last, ReadResult::kTruncatedHeader);
}

// Two of the four bytes of "beta" are gone. The header of B.TXT is whole, so the entry counts, and
// the next read finds nothing left and ends normally.
TEST(ArchiveReader, ACutInsideTheLastEntrysDataStillReadsThatEntry) {
  std::string archive = build_archive({entry("A.TXT"), entry("B.TXT").data("beta")});
  Walk result = walk(std::string_view(archive).substr(0, archive.size() - 2));
  EXPECT_EQ(result.entries, (std::vector<Seen>{{"A.TXT", "", 0}, {"B.TXT", "", 0}}));
  EXPECT_EQ(result.last, ReadResult::kEnd);
}

// A size of 10 can't hold the 28-byte header. The walk stops there with the normal end, so neither
// B.TXT nor the sound C.TXT after it is seen.
TEST(ArchiveReader, AnEntrySizeBelowTwentyEightEndsTheArchiveSilently) {
  std::string archive =
      build_archive({entry("A.TXT"), entry("B.TXT").entry_size(10), entry("C.TXT")});
  Walk result = walk(archive);
  EXPECT_EQ(result.entries, (std::vector<Seen>{{"A.TXT", "", 0}}));
  EXPECT_EQ(result.last, ReadResult::kEnd);
}

TEST(ArchiveReader, AnEntryWithoutPathDoesNotEndTheCurrentPath) {
  std::string archive = build_archive({entry("ONE.C").path("SUB\\").flags(0x80),
                                       entry("BASE.C").flags(0x20), entry("TWO.C").flags(0x80)});
  EXPECT_EQ(walk(archive).entries,
            (std::vector<Seen>{{"ONE.C", "SUB\\", 0}, {"BASE.C", "", 0}, {"TWO.C", "SUB\\", 0}}));
}

// The low byte of 0x1A5C is 0x5C, the backslash that also ends a path component. Taking it for a
// prefix would shift the header, so the time, the length and the unset signal are all checked.
TEST(ArchiveReader, AHeaderWhoseTimeLowByteIsABackslashIsReadAsAHeader) {
  std::string archive = build_archive({entry("ABCDEFGH.IJK").time(0x1A5C).data("x")});
  MemoryArchiveSource source(archive);
  ArchiveReader reader(source, true);
  ASSERT_EQ(reader.read_next_entry(), ReadResult::kEntry);
  EXPECT_EQ(reader.header().time, 0x1A5C);
  EXPECT_EQ(reader.header().original_length, 1u);
  EXPECT_FALSE(reader.new_path_signal());
}

// The longest 8.3 directory name: eight characters, the dot as the ninth, three more and the
// backslash make 13 bytes.
TEST(ArchiveReader, AThirteenByteComponentWithItsDotNinthIsAPath) {
  std::string archive = build_archive({entry("F.C").path("LONGNAME.EXT\\").flags(0x80)});
  EXPECT_EQ(walk(archive).entries, (std::vector<Seen>{{"F.C", "LONGNAME.EXT\\", 0}}));
}

// In full-path mode a drive prefix also starts a new path: B.C, with drive 4 and no path, loses
// \DOC\. C.C lacks flag 0x80 and gets neither drive nor path.
TEST(ArchiveReader, DrivePrefixesCountOnlyInFullPathMode) {
  std::string archive =
      build_archive({entry("A.C").drive(3).path("\\DOC\\").flags(0x80),
                     entry("B.C").drive(4).flags(0x80), entry("C.C").flags(0x20)});
  EXPECT_EQ(walk(archive, true).entries,
            (std::vector<Seen>{{"A.C", "\\DOC\\", 3}, {"B.C", "", 4}, {"C.C", "", 0}}));
  // Outside full-path mode the drive prefix changes nothing, not even the path.
  EXPECT_EQ(walk(archive, false).entries,
            (std::vector<Seen>{{"A.C", "\\DOC\\", 0}, {"B.C", "\\DOC\\", 0}, {"C.C", "", 0}}));
}

// B.C has no prefix, so the cleared signal stays off. C.C brings a drive prefix with drive 0 and
// sets it again, although the entry itself has no flag 0x80.
TEST(ArchiveReader, NewPathSignalIsSetByEveryPrefixUntilCleared) {
  std::string archive =
      build_archive({entry("A.C").path("SUB\\").flags(0x80), entry("B.C").flags(0x80),
                     entry("C.C").drive(0).flags(0x20)});
  MemoryArchiveSource source(archive);
  ArchiveReader reader(source, true);
  ASSERT_EQ(reader.read_next_entry(), ReadResult::kEntry);
  EXPECT_TRUE(reader.new_path_signal());
  reader.clear_new_path_signal();
  ASSERT_EQ(reader.read_next_entry(), ReadResult::kEntry);
  EXPECT_FALSE(reader.new_path_signal());
  ASSERT_EQ(reader.read_next_entry(), ReadResult::kEntry);
  EXPECT_TRUE(reader.new_path_signal());
}

TEST(ArchiveReader, LeavesTheSourceAtTheDataAndRewindsToTheHeader) {
  std::string archive =
      build_archive({entry("A.C").data("one"), entry("B.C").path("SUB\\").flags(0x80).data("two")});
  MemoryArchiveSource source(archive);
  ArchiveReader reader(source, true);
  ASSERT_EQ(reader.read_next_entry(), ReadResult::kEntry);
  ASSERT_EQ(reader.read_next_entry(), ReadResult::kEntry);
  uint8_t data[3];
  ASSERT_EQ(source.read(data, 3), 3u);
  EXPECT_EQ(std::string(data, data + 3), "two");
  reader.rewind_to_header();
  EXPECT_EQ(source.position().offset(), 31u + 4u);  // first entry, then the path
  EXPECT_EQ(reader.next_position().offset(), archive.size());

  // A restart must also forget SUB\, or the path of the last entry would carry over into the new
  // walk from the first.
  reader.restart();
  EXPECT_EQ(reader.current_path(), "");
  ASSERT_EQ(reader.read_next_entry(), ReadResult::kEntry);
  EXPECT_EQ(list_name(reader.header().name), "A.C");
}

}  // namespace
}  // namespace zop::catalogue
