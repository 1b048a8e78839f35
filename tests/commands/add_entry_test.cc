// One added file, byte for byte: the length window, the choice between
// stored data and a compressed stream, the encoder passes each method runs,
// garbling, the writer's path rule, and streams that decode only with the
// settings they were made with.
#include <gtest/gtest.h>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"
#include "support/case_names.h"

namespace zop::fixtures {
namespace {

// Random bytes do not compress, so an entry holds them as they are and a window case can compare
// its data with a plain slice of this string.
const std::string kThousand = random_bytes(1000);

ArchiveContents archive_of(const CliResult& result) {
  return read_archive(result.files.at("arc.zop"));
}

TEST(AddEntry, DataThatDoesNotCompressIsStored) {
  CliSandbox sandbox;
  std::string data = random_bytes(5000);
  sandbox.write_file("r.bin", data, utc_time(2001, 2, 3, 4, 5, 6));
  CliResult result = sandbox.run({"a", "arc", "r.bin"});
  ArchiveContents contents = archive_of(result);
  // ASSERT, not EXPECT: indexing entries[0] in an empty vector would be undefined.
  ASSERT_EQ(contents.entries.size(), 1u);
  const ArchivedEntry& entry = contents.entries[0];
  // The name is kept as 8 + 3 characters padded with blanks, without a dot: "R" and seven blanks,
  // then "BIN".
  EXPECT_EQ(entry.name(), "R       BIN");
  // entry_size counts 28 bytes besides the data, 5028 here. What remains equals original_length,
  // which shows that the data was stored and not compressed.
  EXPECT_EQ(entry.header.entry_size - 28, entry.header.original_length);
  EXPECT_EQ(entry.header.original_length, 5000u);
  EXPECT_EQ(entry.data, data);
  EXPECT_EQ(entry.header.checksum, entry_checksum(data));
  EXPECT_EQ(entry.header.date, dos_date(2001, 2, 3));
  EXPECT_EQ(entry.header.time, dos_time(4, 5, 6));
  EXPECT_EQ(entry.header.flags, 0x20);
  // The expected tail is 30 characters long: 15 + 2 for the first line, 9 + 2 for the count and 2
  // for the blank line. Change the 30 together with the text.
  EXPECT_EQ(result.output.substr(result.output.size() - 30),
            "5000 compressed\r\n1 file(s)\r\n\r\n");
  EXPECT_EQ(result.files.size(), 2u);  // no work file is left behind
}

TEST(AddEntry, AnEmptyFileHasTwoZeroLengths) {
  CliSandbox sandbox;
  sandbox.write_file("empty", "");
  CliResult result = sandbox.run({"a", "arc", "empty"});
  EXPECT_EQ(result.output, kBanner + creating() + "Adding " + field("EMPTY") +
                               "0 bytes original 0 compressed\r\n" + file_count(1));
  ArchiveContents contents = archive_of(result);
  ASSERT_EQ(contents.entries.size(), 1u);
  EXPECT_EQ(contents.entries[0].header.entry_size, 28u);
  EXPECT_EQ(contents.entries[0].header.original_length, 0u);
  // A literal instead of entry_checksum(""), so an error shared by the helper and the program
  // would still show.
  EXPECT_EQ(contents.entries[0].header.checksum, 0xA0AAAD9Fu);
}

TEST(AddEntry, TextIsCompressedAndDecodesBack) {
  CliSandbox sandbox;
  std::string text = numbered_lines(2000);
  sandbox.write_file("t.txt", text);
  CliResult result = sandbox.run({"a", "-p", "arc", "t.txt"});
  ArchiveContents contents = archive_of(result);
  ASSERT_EQ(contents.entries.size(), 1u);
  const ArchivedEntry& entry = contents.entries[0];
  EXPECT_LT(entry.data.size(), text.size() / 4);
  EXPECT_EQ(decoded(entry), text);
  EXPECT_EQ(entry.header.checksum, entry_checksum(text));
  // Two trial lengths, each followed by ";", between the blocks' dots.
  std::string line = result.output.substr(result.output.find("Adding"));
  // The count starts at "Adding", so a semicolon printed earlier does not matter.
  EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 2);
  EXPECT_NE(line.find(std::to_string(entry.data.size()) + " compressed\r\n"), std::string::npos);
}

// One choice of -hn and -hl options with what the entry must show. The shown length and
// original_length are separate values: the first counts from the start of the file to the end of
// the window, the second counts the window alone unless "!" is given.
struct WindowCase {
  std::vector<std::string> options;
  std::string shown;  // the length on the "Adding" line
  uint32_t original;  // original_length
  std::string data;   // the stored bytes
};

// Names a failing case by its options; data can hold up to 1000 raw bytes and is left out.
void PrintTo(const WindowCase& c, std::ostream* os) {
  for (const std::string& option : c.options) *os << option << ' ';
}

class LengthWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(LengthWindow, SkipsAndTakesBytes) {
  const WindowCase& c = GetParam();
  CliSandbox sandbox;
  sandbox.write_file("k.bin", kThousand);
  std::vector<std::string> arguments = {"a"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.insert(arguments.end(), {"arc", "k.bin"});
  CliResult result = sandbox.run(arguments);
  EXPECT_NE(result.output.find("Adding " + field("K.BIN") + c.shown + " bytes original "),
            std::string::npos);
  ArchiveContents contents = archive_of(result);
  ASSERT_EQ(contents.entries.size(), 1u);
  EXPECT_EQ(contents.entries[0].header.original_length, c.original);
  EXPECT_EQ(contents.entries[0].data, c.data);
  // The checksum covers the bytes the entry holds. In the "!" cases it is therefore that of empty
  // data, although original_length says 1000.
  EXPECT_EQ(contents.entries[0].header.checksum, entry_checksum(c.data));
}

// With -hn100 and -hl10 the entry takes bytes 100 to 109: 110 is shown and 10 recorded. -hn2000
// starts past the end, so the shown length stays at 1000 and the entry is empty.
INSTANTIATE_TEST_SUITE_P(
    AddEntry, LengthWindow,
    ::testing::Values(WindowCase{{"-hn100"}, "1000", 900, kThousand.substr(100)},
                      WindowCase{{"-hn100", "-hl10"}, "110", 10, kThousand.substr(100, 10)},
                      WindowCase{{"-hn2000"}, "1000", 0, ""},
                      WindowCase{{"-hl!"}, "1000", 1000, ""},
                      WindowCase{{"-hn100", "-hl!5"}, "1000", 1000, ""}),
    [](const auto& info) {
      // "!" records the full length.
      std::string options;
      for (const std::string& option : info.param.options) options += option + ' ';
      std::string words;
      // Test names in gtest may hold only letters, digits and underscores, so "!" is spelled as a
      // word before case_name sees it.
      for (char c : options) words += c == '!' ? std::string(" full ") : std::string(1, c);
      return case_name(words);
    });

TEST(AddEntry, MethodZeroRunsNoPassAndCompressOnlyNoTrial) {
  CliSandbox sandbox;
  std::string text = numbered_lines(300);
  sandbox.write_file("t.txt", text);
  CliResult stored = sandbox.run({"a", "-m0", "arc", "t.txt"});
  std::string length = std::to_string(text.size());
  // The whole output is compared, so a single progress dot or trial length between "original" and
  // the second length would fail the test.
  EXPECT_EQ(stored.output, kBanner + creating() + "Adding " + field("T.TXT") + length +
                               " bytes original " + length + " compressed\r\n" + file_count(1));
  EXPECT_EQ(archive_of(stored).entries.at(0).data, text);

  CliResult fast = sandbox.run({"a", "-c", "-p", "arc2", "t.txt"});
  ArchiveContents contents = read_archive(fast.files.at("arc2.zop"));
  std::string stream_length = std::to_string(contents.entries.at(0).data.size());
  // Only the final pass's block dots: no trial lengths.
  EXPECT_EQ(fast.output, kBanner + "\r\nCreating archive: ARC2.ZOP     \r\n" + "Adding " +
                             field("T.TXT") + length + " bytes original ." + stream_length +
                             " compressed\r\n" + file_count(1));
  EXPECT_EQ(decoded(contents.entries.at(0)), text);
}

TEST(AddEntry, GarbledDataNeedsThePassword) {
  CliSandbox sandbox;
  std::string text = numbered_lines(500);
  std::string noise = random_bytes(300);
  sandbox.write_file("t.txt", text);
  sandbox.write_file("n.bin", noise);
  CliResult result = sandbox.run({"a", "-p", "-gKey9", "arc", "t.txt", "n.bin"});
  ArchiveContents contents = archive_of(result);
  ASSERT_EQ(contents.entries.size(), 2u);
  ArchivedEntry stream = contents.entries[0];
  ArchivedEntry stored = contents.entries[1];
  // 0x60 is the 0x20 of an ordinary entry plus 0x40, which -g adds to compressed and stored
  // entries alike.
  EXPECT_EQ(stream.header.flags, 0x60);
  EXPECT_EQ(stored.header.flags, 0x60);
  // The noise is stored, so its garbled form can be compared directly. A fresh call matches the
  // second entry, so garbling starts over with each entry and does not carry on from the first.
  EXPECT_EQ(stored.data, garbled(noise, "Key9"));
  // Garbling twice with the same password gives the data back, so the same helper undoes it. This
  // must come before decoding, because the stream was compressed first and garbled afterwards.
  stream.data = garbled(stream.data, "Key9");
  EXPECT_EQ(decoded(stream), text);
  // Taken over the text before compression and garbling, so it can only be checked after both are
  // undone.
  EXPECT_EQ(stream.header.checksum, entry_checksum(text));
}

TEST(AddEntry, AFirstNewFileWithTheLastEntrysPathWritesNoPrefix) {
  CliSandbox sandbox;
  sandbox.write_file("sub/a.c", "one");
  sandbox.write_file("sub/b.c", "two");
  sandbox.write_file("c.c", "three");
  sandbox.run({"a", "-m0", "arc", "sub\\a.c"});
  CliResult result = sandbox.run({"a", "-m0", "arc", "sub\\b.c", "c.c", "sub\\a.c"});
  ArchiveContents contents = archive_of(result);
  ASSERT_EQ(contents.entries.size(), 3u);
  // a.c is replaced (its query is answered s at the end of input: kept).
  EXPECT_EQ(contents.entries[0].prefixes, "SUB\\");
  EXPECT_EQ(contents.entries[1].prefixes, "");  // same path as the entry before
  EXPECT_EQ(contents.entries[1].path, "SUB\\");
  // b.c and c.c both have empty prefixes; the flags tell them apart. 0xA0 is 0x20 plus 0x80 and
  // goes with the path taken over from the entry before, while c.c with 0x20 has no path.
  EXPECT_EQ(contents.entries[1].header.flags, 0xA0);
  EXPECT_EQ(contents.entries[2].prefixes, "");
  EXPECT_EQ(contents.entries[2].header.flags, 0x20);
  // -i stores no path at all.
  CliResult flat = sandbox.run({"a", "-m0", "-i", "arc3", "sub\\b.c"});
  ArchiveContents flat_contents = read_archive(flat.files.at("arc3.zop"));
  EXPECT_EQ(flat_contents.entries.at(0).prefixes, "");
  EXPECT_EQ(flat_contents.entries.at(0).header.flags, 0x20);
}

TEST(AddEntry, DictionaryStreamsDecodeOnlyWithTheDictionary) {
  CliSandbox sandbox;
  std::string dictionary = numbered_lines(400);
  std::string text = numbered_lines(420).substr(5000);
  sandbox.write_file("dict.txt", dictionary);
  sandbox.write_file("t.txt", text);
  CliResult result = sandbox.run({"a", "-p", "-hudict.txt", "arc", "t.txt"});
  EXPECT_EQ(
      result.output.find(kBanner + "  Using as dictionary file " + field("DICT.TXT") + "\r\n"), 0u);
  ArchiveContents contents = archive_of(result);
  ASSERT_EQ(contents.entries.size(), 1u);
  // The span only points into dictionary, which must stay alive and unchanged while decoding.
  std::span<const uint8_t> preset(reinterpret_cast<const uint8_t*>(dictionary.data()),
                                  dictionary.size());
  EXPECT_TRUE(decoded(contents.entries[0], {}, preset) == text);
  // Without the preset the decoder must still return, but with other bytes. Comparing inside
  // EXPECT_TRUE also keeps a failure from printing both long texts.
  EXPECT_TRUE(decoded(contents.entries[0]) != text);
  CliResult plain = sandbox.run({"a", "-p", "arc2", "t.txt"});
  // Shows that the dictionary was really used: the same text without it gives a longer stream.
  EXPECT_LT(contents.entries[0].data.size(),
            read_archive(plain.files.at("arc2.zop")).entries.at(0).data.size());
}

TEST(AddEntry, WordSizeStreamsDecodeOnlyWithTheSameWordSize) {
  CliSandbox sandbox;
  // The 300-byte repeat stays out of the window at -hc100 and enters it at
  // the default 512, which changes the distance of the last match.
  std::string block = random_bytes(300, 7);
  std::string head = random_bytes(200, 8);
  // The parts start at 0, 200, 500 and 800. The last head lies 800 bytes after the first, but only
  // 500 when the 300-byte repeat is not in the window, so encoder and decoder must agree on the
  // word size to find it.
  std::string text = head + block + block + head;
  sandbox.write_file("t.txt", text);
  CliResult result = sandbox.run({"a", "-p", "-hc100", "arc", "t.txt"});
  ArchivedEntry entry = archive_of(result).entries.at(0);
  codec::FormatSettings format;
  format.word_size = 100;
  EXPECT_TRUE(decoded(entry, format) == text);
  // The default format counts the repeat as part of the window, so the distance written for -hc100
  // leads to other bytes.
  EXPECT_TRUE(decoded(entry) != text);
}

}  // namespace
}  // namespace zop::fixtures
