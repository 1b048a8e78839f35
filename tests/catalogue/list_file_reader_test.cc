/*
 * Checks reading a list file back line by line through a window that moves on in steps of 256
 * bytes, and splitting such a line into drive, path and name. The reader tests build the file as
 * text, put it behind an in-memory source and call next_line until it returns false; line, mark
 * and mark_line speak of the line read last. The parsing test takes most of its lines from
 * SelectionList::build_line, which holds writer and parser to the same form.
 */
#include "catalogue/list_file_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/memory_sources.h"
#include "catalogue/selection_list.h"
#include "support/archive_builder.h"

namespace zop::catalogue {
namespace {

// Records where the reader reads, so the windows can be checked.
class RecordingListFile : public MemoryListFileSource {
 public:
  using MemoryListFileSource::MemoryListFileSource;
  void seek(uint64_t offset) override {
    seeks.push_back(offset);
    MemoryListFileSource::seek(offset);
  }
  size_t read(uint8_t* buffer, size_t count) override {
    // The reader has to ask for a full window even near the end of the file, where fewer bytes are
    // left.
    EXPECT_EQ(count, kListWindowSize);
    return MemoryListFileSource::read(buffer, count);
  }
  std::vector<uint64_t> seeks;
};

// Lines of 30, 31, ... bytes, so that several straddle the 256-byte marks.
std::vector<std::string> varied_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    // The path grows by one byte per line and starts over after 40 lines, so line ends drift
    // across the 256-byte marks. Sixty lines come to 2,880 bytes, enough for several window moves.
    std::string path(static_cast<size_t>(20 + i % 40), 'D');
    path += "\\";
    lines.push_back(path + "F" + std::to_string(i) + ".C" + " \t \t\r\n");
  }
  return lines;
}

TEST(ListFileReader, ReadsEveryLineBackAcrossWindowMoves) {
  std::vector<std::string> lines = varied_lines(60);
  std::string file;
  std::vector<uint64_t> starts;
  for (const std::string& line : lines) {
    starts.push_back(file.size());
    file += line;
  }
  RecordingListFile source(file);
  ListFileReader reader(source);
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(reader.next_line()) << i;
    EXPECT_EQ(reader.line(), lines[i]) << i;
    // A line ends in four mark bytes, CR and LF, so mark 1 is 6 bytes before the end. The first
    // line has 31 bytes, with mark 1 at offset 25 and mark 4 at 28. mark_line gives positions in
    // the file, not in the window.
    uint64_t marks = starts[i] + lines[i].size() - 6;
    EXPECT_EQ(reader.mark_line(1), marks);
    EXPECT_EQ(reader.mark_line(4), marks + 3);
    EXPECT_EQ(reader.mark(2), kMarkOn);
    EXPECT_EQ(reader.mark(3), kMarkOff);
  }
  EXPECT_FALSE(reader.next_line());
  // Each window starts 256 bytes after the one before.
  ASSERT_GE(source.seeks.size(), 3u);
  for (size_t i = 0; i < source.seeks.size(); ++i) EXPECT_EQ(source.seeks[i], 256 * i);
}

TEST(ListFileReader, ALineStraddlingTheMarkIsTakenFromTheFirstWindow) {
  std::string file;
  while (file.size() < 240) file += "ABCDEFGH.EXT    \r\n";  // 18 bytes each
  size_t straddling_start = file.size();                     // 252: ends at 274
  file += "SUB\\ABCDEFGH.EXT    \r\n";
  file += "LAST.    \r\n";
  MemoryListFileSource source(file);
  ListFileReader reader(source);
  int count = 0;
  std::string straddling, last;
  while (reader.next_line()) {
    ++count;
    // The text before the marks is 16 bytes long, so mark 1 is at 268, beyond the 256-byte mark,
    // and tells the straddling line from the others.
    if (reader.mark_line(1) == straddling_start + 16) straddling = reader.line();
    last = reader.line();
  }
  // Fourteen filler lines, the straddling one and the last. Reading the straddling line again
  // after the window moves would give 17.
  EXPECT_EQ(count, 16);
  EXPECT_EQ(straddling, "SUB\\ABCDEFGH.EXT    \r\n");
  EXPECT_EQ(last, "LAST.    \r\n");
}

TEST(ListFileReader, AnEmptyFileHasNoLines) {
  MemoryListFileSource source("");
  ListFileReader reader(source);
  EXPECT_FALSE(reader.next_line());
}

TEST(ListFileReader, AnUnterminatedTailEndsTheList) {
  MemoryListFileSource source("A.    \r\nB.  ");
  ListFileReader reader(source);
  ASSERT_TRUE(reader.next_line());
  EXPECT_FALSE(reader.next_line());
}

TEST(ParseListLine, GivesBackTheDrivePathAndElevenByteName) {
  SelectionList list({});
  for (const char* name : {"README.TXT", "MAKEFILE", "A.C", "ABCDEFGH.IJK"}) {
    for (uint8_t drive : {0, 3}) {
      // The shorter names check that the parser puts the padding blanks back, and drive 0 that a
      // line without a drive letter reads as 0.
      std::string line = list.build_line(drive, "\\SUB\\DEEP\\", fixtures::dos_name(name));
      ListedFile parsed = parse_list_line(line);
      EXPECT_EQ(parsed.drive, drive) << line;
      EXPECT_EQ(parsed.path, "\\SUB\\DEEP\\") << line;
      EXPECT_EQ(parsed.name, fixtures::dos_name(name)) << line;
    }
  }
  ListedFile bare = parse_list_line("MAKEFILE.    \r\n");
  EXPECT_EQ(bare.path, "");
  EXPECT_EQ(std::string(bare.name.begin(), bare.name.end()), "MAKEFILE   ");
}

}  // namespace
}  // namespace zop::catalogue
