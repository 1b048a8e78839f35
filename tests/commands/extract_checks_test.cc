// The checks after each extracted entry: stored and compressed data, -m0,
// garbled entries with and without the password, a damaged stream.
#include <gtest/gtest.h>

#include "command_fixture.h"

namespace zop::fixtures {
namespace {

// Runs the built program over small archives and compares its whole output, its exit status and
// the files it leaves. The entries are made with the real compressor and garbler, so the tests
// cover the way back from stored bytes to original text. In these tests a failed check of one
// entry gives status 1 and the run still prints its count, while broken or missing data ends the
// run with status 2 and no count. Each expected line is built from the same text that went into
// the archive.
TEST(ExtractChecks, TestPrintsTheOriginalLengthAndOkForStoredAndCompressedEntries) {
  CliSandbox sandbox;
  const std::string text = numbered_lines(200);
  TestEntry packed = compressed_entry("BIG.TXT", text);
  // Makes sure the entry really is compressed. The 28 bytes taken off are what precedes the data
  // in an entry without a path, and what remains must be shorter than the text. The assertion
  // stops the test otherwise, since stored data would prove nothing about decoding.
  ASSERT_LT(packed.header().entry_size - 28, text.size());
  const std::string archive = build_archive({entry("A.TXT").data("hello"), packed});
  sandbox.write_file("ARC.ZOP", archive);
  CliResult result = sandbox.run({"t", "arc"});
  EXPECT_EQ(result.output, kBanner + processing() + "Testing " + field("A.TXT") + "5\tOK\r\n" +
                               "Testing " + field("BIG.TXT") + std::to_string(text.size()) +
                               "\tOK\r\n" + file_count(2));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.files.size(), 1u);  // T writes nothing

  // The name is given in lower case and the file appears on disk in lower case, although the entry
  // is called BIG.TXT.
  CliResult extracted = sandbox.run({"e", "arc", "big.txt"});
  EXPECT_EQ(extracted.files.at("big.txt"), text);
  EXPECT_EQ(extracted.exit_status, 0);
}

TEST(ExtractChecks, AWrongChecksumFailsWithABellAndWithDeletionAsksNoneOfIt) {
  CliSandbox sandbox;
  const std::string archive = build_archive({entry("BAD.TXT").data("data").checksum(1234)});
  sandbox.write_file("ARC.ZOP", archive);
  CliResult tested = sandbox.run({"t", "arc"});
  // The length printed is still the 4 bytes of "data"; only the checksum 1234 is wrong. The failed
  // entry is included in the count of 1.
  EXPECT_EQ(tested.output, kBanner + processing() + "Testing " + field("BAD.TXT") +
                               "4 CRC fails !!!\a\r\n" + file_count(1));
  EXPECT_EQ(tested.exit_status, 1);

  CliResult with_delete = sandbox.run({"t", "-d", "-!", "arc"});
  EXPECT_EQ(with_delete.output, kBanner + processing() + "Testing " + field("BAD.TXT") +
                                    "4 CRC fails !!!\r\n"
                                    "  --> Skip deleting file from archive\r\n" +
                                    file_count(1));
  // The archive must be the same byte for byte: deletion was asked for, but an entry that failed
  // its check stays in it.
  EXPECT_EQ(with_delete.files.at("ARC.ZOP"), archive);
  EXPECT_EQ(with_delete.exit_status, 1);
}

TEST(ExtractChecks, StoreOnlyCopiesTheCompressedStreamAndReportsTheLengths) {
  CliSandbox sandbox;
  const std::string text = numbered_lines(100);
  TestEntry packed = compressed_entry("BIG.TXT", text);
  sandbox.write_file("ARC.ZOP", build_archive({packed}));
  CliResult result = sandbox.run({"e", "-m0", "arc"});
  // The data starts at byte 28 of the entry, so this is exactly the stream the compressor made.
  const std::string stream = packed.bytes().substr(28);
  // The number is the length of the stream, not of the text. As it differs from the original
  // length in the header, the entry fails with status 1, yet the copied stream stays on disk.
  EXPECT_EQ(result.output, kBanner + processing() + "Extracting " + field("BIG.TXT") +
                               std::to_string(stream.size()) + " Lengths differ !!!\a\r\n" +
                               file_count(1));
  EXPECT_EQ(result.files.at("big.txt"), stream);
  EXPECT_EQ(result.exit_status, 1);
}

TEST(ExtractChecks, GarbledEntriesNeedTheirPassword) {
  const std::string text = numbered_lines(50);
  TestEntry packed = compressed_entry("BIG.TXT", text);
  const std::string stream = packed.bytes().substr(28);
  // Both checksums are of the plain text, so they match only once the garbling is undone. For
  // BIG.TXT the garbled stream replaces the data of a finished entry, whose original length and
  // checksum stay. Each call of garbled() starts the key stream anew, so neither entry depends on
  // the other.
  const std::string archive = build_archive({
      entry("A.TXT")
          .flags(0x60)
          .data(garbled("secret text", "Pw"))
          .checksum(entry_checksum("secret text")),
      compressed_entry("BIG.TXT", text).flags(0x60).data(garbled(stream, "Pw")),
  });
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", archive);
  CliResult right = sandbox.run({"e", "-gPw", "arc"});
  EXPECT_EQ(right.output, kBanner + processing() + "Extracting " + field("A.TXT") +
                              "11\tOK\r\nExtracting " + field("BIG.TXT") +
                              std::to_string(text.size()) + "\tOK\r\n" + file_count(2));
  EXPECT_EQ(right.files.at("a.txt"), "secret text");
  EXPECT_EQ(right.files.at("big.txt"), text);
  EXPECT_EQ(right.exit_status, 0);

  // The stored entry gives garbage that the checksum catches; the stream
  // either fails the same way or is found broken.
  for (const char* wrong : {"", "-gpw"}) {
    // A fresh sandbox for each round keeps the earlier extracted files out of the way.
    CliSandbox other;
    other.write_file("ARC.ZOP", archive);
    std::vector<std::string> arguments = {"t", "arc", "a.txt"};
    // The empty string stands for a run without any password option. The other value goes in right
    // after the command and differs from the right password only in the case of one letter, so it
    // also shows that case counts.
    if (*wrong) arguments.insert(arguments.begin() + 1, wrong);
    CliResult result = other.run(arguments);
    EXPECT_EQ(result.output, kBanner + processing() + "Testing " + field("A.TXT") +
                                 "11 CRC fails !!!\a\r\n" + file_count(1))
        << wrong;
    EXPECT_EQ(result.exit_status, 1);
  }
}

TEST(ExtractChecks, ABrokenStreamEndsTheRunAndKeepsWhatWasExtracted) {
  CliSandbox sandbox;
  const std::string text = numbered_lines(100);
  TestEntry packed = compressed_entry("BIG.TXT", text);
  std::string stream = packed.bytes().substr(28, 10);  // the stream cut short
  // Only the data of the second entry is cut, to 10 bytes, and the archive is built around it as
  // usual. The fault therefore shows while decoding and not while reading the archive.
  sandbox.write_file("ARC.ZOP", build_archive({entry("A.TXT").data("first"),
                                               compressed_entry("BIG.TXT", text).data(stream)}));
  CliResult result = sandbox.run({"e", "arc"});
  // The message follows the name directly, without a length, and no file count comes after it.
  // A.TXT was complete before the fault and must still be there; what is left of BIG.TXT is not
  // checked.
  EXPECT_EQ(result.output, kBanner + processing() + "Extracting " + field("A.TXT") +
                               "5\tOK\r\nExtracting " + field("BIG.TXT") +
                               "\r\nThe archive is broken...\r\n");
  EXPECT_EQ(result.files.at("a.txt"), "first");
  EXPECT_EQ(result.exit_status, 2);
}

TEST(ExtractChecks, AStoredEntryCutShortIsTheReadErrorOfTheArchive) {
  CliSandbox sandbox;
  std::string archive = build_archive({entry("A.TXT").data("0123456789")});
  // The cut is made after the header was written, so the header still promises ten bytes of data
  // that the file can no longer supply.
  archive.resize(archive.size() - 4);
  sandbox.write_file("ARC.ZOP", archive);
  CliResult result = sandbox.run({"t", "arc"});
  EXPECT_EQ(result.output, kBanner + processing() + "Testing " + field("A.TXT") +
                               "\r\nCan't read next record from " + field("ARC.ZOP") + "\r\n\r\n");
  EXPECT_EQ(result.exit_status, 2);
}

TEST(ExtractChecks, APresetDictionaryAndTheWindowOfEarlierEntriesAreTheHistoryOfTheNext) {
  const std::string dictionary = numbered_lines(40);
  const std::string text = numbered_lines(30);  // all of it found in the dictionary
  std::span<const uint8_t> dictionary_bytes(reinterpret_cast<const uint8_t*>(dictionary.data()),
                                            dictionary.size());
  std::span<const uint8_t> text_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // The dictionary only serves as history for the compressor. It is not part of the stream, so the
  // length and checksum set below are those of the text alone.
  encoder::CompressedEntry with_dictionary =
      encoder::compress_entry(text_bytes, encoder::EngineSettings(), dictionary_bytes);
  TestEntry packed =
      entry("TEXT.TXT")
          .data(std::string(with_dictionary.stream.begin(), with_dictionary.stream.end()))
          .original_length(static_cast<uint32_t>(text.size()))
          .checksum(entry_checksum(text));
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", build_archive({packed}));
  sandbox.write_file("dict.bin", dictionary);
  CliResult with = sandbox.run({"t", "-hudict.bin", "arc"});
  EXPECT_EQ(with.output, kBanner + "  Using as dictionary file " + field("DICT.BIN") + "\r\n" +
                             processing() + "Testing " + field("TEXT.TXT") +
                             std::to_string(text.size()) + "\tOK\r\n" + file_count(1));
  EXPECT_EQ(with.exit_status, 0);
  CliResult without = sandbox.run({"t", "arc"});
  // Any failure will do here: without its history the stream may decode to wrong bytes or be found
  // broken.
  EXPECT_NE(without.exit_status, 0);

  const std::vector<std::vector<uint8_t>> files = {
      std::vector<uint8_t>(dictionary.begin(), dictionary.end()),
      std::vector<uint8_t>(text.begin(), text.end())};
  // The second stream is made with the first file as its history, so it can be decoded only after
  // that file.
  std::vector<encoder::CompressedEntry> chain =
      encoder::compress_solid_chain(files, encoder::EngineSettings());
  // The index selects a file and its stream together, and the archive must hold the entries in the
  // order of the chain.
  auto solid_entry = [&](std::string name, size_t i) {
    const std::string original(files[i].begin(), files[i].end());
    return entry(std::move(name))
        .data(std::string(chain[i].stream.begin(), chain[i].stream.end()))
        .original_length(static_cast<uint32_t>(original.size()))
        .checksum(entry_checksum(original));
  };
  CliSandbox solid;
  solid.write_file("ARC.ZOP",
                   build_archive({solid_entry("ONE.TXT", 0), solid_entry("TWO.TXT", 1)}));
  // All entries are extracted in one run, so the window left by ONE.TXT is there when TWO.TXT is
  // decoded.
  CliResult chained = solid.run({"e", "-ho", "arc"});
  EXPECT_EQ(chained.files.at("one.txt"), dictionary);
  EXPECT_EQ(chained.files.at("two.txt"), text);
  EXPECT_EQ(chained.exit_status, 0) << chained.output;
}

}  // namespace
}  // namespace zop::fixtures
