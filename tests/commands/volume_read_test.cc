// Reading multi-volume archives through the commands: T and X across the
// volume ends, the continuation headers' size fields, reading without -v,
// a missing middle volume, and a later volume listed on its own.
#include <gtest/gtest.h>

#include <cstdio>

#include "catalogue/listing_format.h"
#include "commands/add_fixture.h"
#include "commands/command_fixture.h"
#include "commands/volume_fixture.h"

namespace zop::fixtures {
namespace {

// Runs the add, list, test and extract commands in a sandbox directory and compares their exact
// console text, exit status and files. The first test builds its own compressed archive; the
// others get a stored one that the fixture adds afresh before each test, so one of them can delete
// a volume freely. Expected output is put together by small helpers from header builders
// describing the same three files, which works only while the files' times equal the builder's
// default.
const std::time_t kWhen = utc_time(2003, 4, 5, 12, 34, 56);  // the builder's default date
const std::string kDashes = std::string(catalogue::kListingDashes) + "\r\n";

std::string testing(std::string_view name, size_t length) {
  return "Testing " + field(name) + std::to_string(length) + "\tOK\r\n";
}

// The listing of one volume; `hint` is the line about the volume that
// follows, which the selection walk prints when it reaches the volume's end.
std::string listing_of(std::string_view volume, const std::string& lines, const std::string& totals,
                       const std::string& hint = "") {
  return kBanner + "\r\nProcessing archive: " + field(volume) + "\r\n" + hint +
         catalogue::listing_column_header() + lines + kDashes + totals + "\r\n\r\n";
}

std::string volumes_follow(std::string_view next) {
  return "\r\n  More volumes follow (" + std::string(next) + "): read them with -v\r\n";
}

// Uses the program's own formatter, so a mistake in the layout itself would not show up in a
// comparison built from this.
std::string line(const TestEntry& entry) { return catalogue::entry_line(entry.header()); }

TEST(VolumeRead, CompressedAndStoredEntriesComeBackAcrossTheVolumeEnds) {
  CliSandbox sandbox;
  // The map iterates by path, with sub/more.bin before text.txt; the archive's order comes from
  // the command line instead, which is why TEXT.TXT is entry 1 below.
  const std::map<std::string, std::string> tree = {
      {"noise.bin", random_bytes(64000, 4)},
      {"text.txt", numbered_lines(3000)},
      {"sub/more.bin", random_bytes(70000, 6)},
  };
  for (const auto& [path, data] : tree) sandbox.write_file(path, data);
  CliResult added = sandbox.run({"a", "-v", "-p", "arc", "noise.bin", "text.txt", "sub\\more.bin"});
  ASSERT_EQ(added.exit_status, 0);
  // The compressed stream of TEXT.TXT runs from the first volume into the
  // second; MORE.BIN from the second into the third.
  std::vector<std::string> volumes = volume_files(added.files);
  ASSERT_EQ(volumes.size(), 3u);
  ArchiveContents contents = read_archive(joined(volumes));
  ASSERT_EQ(contents.entries.size(), 3u);
  const ArchivedEntry& text = contents.entries[1];
  // Fewer bytes than the original shows that the entry really was compressed; the next two checks
  // show that it straddles the first volume end.
  EXPECT_LT(text.header.data_size(), text.header.original_length);
  EXPECT_LT(text.start, kVolumeSize);
  EXPECT_GT(text.start + kHeaderBytes + text.header.data_size(), kVolumeSize);

  CliResult tested = sandbox.run({"t", "-v", "-r", "arc"});
  EXPECT_EQ(tested.output, kBanner + processing() + testing("NOISE.BIN", 64000) +
                               testing("TEXT.TXT", tree.at("text.txt").size()) +
                               testing("MORE.BIN", 70000) + file_count(3));
  EXPECT_EQ(tested.exit_status, 0);

  sandbox.make_directory("out");
  CliRun extract;
  extract.arguments = {"x", "-v", "../arc"};
  // The archive is named relative to the new directory, so the extracted files land under out/ and
  // cannot be confused with the inputs.
  extract.working_directory = "out";
  CliResult extracted = sandbox.run(extract);
  EXPECT_EQ(extracted.exit_status, 0);
  for (const auto& [path, data] : tree) {
    ASSERT_EQ(extracted.files.count("out/" + path), 1u) << path;
    EXPECT_TRUE(extracted.files.at("out/" + path) == data) << path;
  }
}

// Three stored entries over four volumes: ONE.BIN ends in ARC.Z01 and
// TWO.TXT follows it there, TWO.TXT ends in ARC.Z02, SUB\THREE.DAT in ARC.Z03.
class VolumeReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox.write_file("one.bin", one, kWhen);
    sandbox.write_file("two.txt", two, kWhen);
    sandbox.write_file("sub/three.dat", three, kWhen);
    CliResult added =
        sandbox.run({"a", "-v", "-m0", "arc", "one.bin", "two.txt", "sub\\three.dat"});
    volumes = volume_files(added.files);
  }

  void remove_volume(size_t volume) {
    // Volume 2 is ARC.Z02, the numbering used by the file extensions.
    std::remove((sandbox.root() + "/" + volume_name(volume)).c_str());
  }

  // The three contents must stay declared above the entries, whose initialisers read them; members
  // are initialised in declaration order.
  const std::string one = random_bytes(100000, 1);
  const std::string two = numbered_lines(2000).substr(0, 40000);
  const std::string three = random_bytes(70000, 3);
  const std::vector<TestEntry> entries = {entry("ONE.BIN").data(one), entry("TWO.TXT").data(two),
                                          entry("THREE.DAT").path("SUB\\").flags(0xA0).data(three)};
  CliSandbox sandbox;
  std::vector<std::string> volumes;
};

TEST_F(VolumeReadTest, AContinuationHeaderCountsOnlyItsEntrysBytesInTheVolume) {
  EXPECT_TRUE(same_volumes(volumes, volumes_of(entries)));
  ASSERT_EQ(volumes.size(), 4u);
  // ONE.BIN's last 100028 - 65280 bytes, though TWO.TXT follows in ARC.Z01.
  format::EntryHeader copy =
      format::decode_header(reinterpret_cast<const uint8_t*>(volumes[1].data()));
  EXPECT_EQ(copy.flags, format::kFlagArchive | format::kFlagContinuation);
  EXPECT_EQ(copy.entry_size, kHeaderBytes + (kHeaderBytes + one.size() - kVolumeSize));
}

TEST_F(VolumeReadTest, ALaterVolumeListedDirectlyShowsItsContinuationHeaderAsAnEntry) {
  CliResult result = sandbox.run({"l", "-a", "arc.z01"});
  TestEntry copy = entry("ONE.BIN")
                       .flags(format::kFlagArchive | format::kFlagContinuation)
                       .original_length(100000)
                       .entry_size(kHeaderBytes + 34748)
                       .checksum(0);
  EXPECT_EQ(result.output,
            listing_of("ARC.Z01", line(copy) + line(entries[1]),
                       "2 file(s)        140000      74748 0.533 ", volumes_follow("ARC.Z02")));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(line(copy).find(" 00000000   V A--R"), std::string::npos);
}

TEST_F(VolumeReadTest, WithoutVReadingStopsAtTheEndOfTheFirstVolumeAndSaysThatMoreFollow) {
  CliResult listed = sandbox.run({"l", "arc"});
  EXPECT_EQ(listed.output,
            listing_of("ARC.ZOP", line(entries[0]), "1 file(s)        100000     100000 1.000 ",
                       volumes_follow("ARC.Z01")));
  EXPECT_EQ(listed.exit_status, 1);
  CliResult tested = sandbox.run({"t", "arc"});
  EXPECT_EQ(tested.output, kBanner + processing() + volumes_follow("ARC.Z01") + "Testing " +
                               field("ONE.BIN") + "\r\nCan't read next record from " +
                               field("ARC.ZOP") + "\r\n\r\n");
  EXPECT_EQ(tested.exit_status, 2);
  // The last volume has none after it; with -v nothing is said either.
  CliResult last = sandbox.run({"l", "-a", "arc.z03"});
  EXPECT_EQ(last.output.find("More volumes"), std::string::npos);
  EXPECT_EQ(last.exit_status, 0);
  CliResult whole = sandbox.run({"l", "-v", "arc"});
  EXPECT_EQ(whole.output.find("More volumes"), std::string::npos);
  EXPECT_EQ(whole.exit_status, 0);
}

TEST_F(VolumeReadTest, AMissingMiddleVolumeEndsTheArchiveThere) {
  remove_volume(2);
  const std::string two_entries = "2 file(s)        140000     140000 1.000 ";
  // The archive breaks off inside TWO.TXT, and says so.
  const std::string cut =
      "\r\nThe last entry lacks 9524 bytes: the archive is cut short or damaged (-hr reads on "
      "past damage)\r\n";
  std::string listing = listing_of("ARC.ZOP", line(entries[0]) + line(entries[1]), two_entries);
  listing.insert(listing.size() - 2, cut);
  CliResult listed = sandbox.run({"l", "-v", "arc"});
  EXPECT_EQ(listed.output, listing);
  EXPECT_EQ(listed.exit_status, 1);

  // With -v? the user is asked once to make the volume available.
  CliResult asked = sandbox.run({"l", "-v?", "arc"}, "\r\n\r\n");
  const std::string prompt =
      "\r\nCan't find next volume " + field("ARC.Z02") + "\r\nPress ENTER to continue: \r\n";
  std::string expected = listing;
  expected.insert(kBanner.size() + processing().size(), prompt);
  EXPECT_EQ(asked.output, expected);

  // TWO.TXT's stored data breaks off at the end of ARC.Z01.
  CliResult tested = sandbox.run({"t", "-v", "arc"});
  EXPECT_EQ(tested.output, kBanner + processing() + testing("ONE.BIN", 100000) + "Testing " +
                               field("TWO.TXT") + "\r\nCan't read next record from " +
                               field("ARC.Z01") + "\r\n\r\n");
  EXPECT_EQ(tested.exit_status, 2);
}

}  // namespace
}  // namespace zop::fixtures

namespace zop::fixtures {
namespace {

// -hr reads on in the next volume that is there: the entries wholly in the
// volumes left come back; what the missing volume held, or shared with its
// neighbours, is one skipped region.
TEST(VolumeRecovery, AMissingMiddleVolumeIsPassedOverWithHr) {
  CliSandbox sandbox;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.bin", random_bytes(100000, 11)},
      {"b.bin", random_bytes(70000, 12)},
      {"c.txt", numbered_lines(300).substr(0, 3000)},
      {"d.txt", numbered_lines(200).substr(0, 2000)},
      {"e.bin", random_bytes(60000, 13)},
      {"f.txt", numbered_lines(150).substr(0, 1500)},
      {"g.txt", numbered_lines(90).substr(0, 900)}};
  std::vector<std::string> arguments = {"a", "-v", "-m0", "arc"};
  for (const auto& [name, data] : files) {
    sandbox.write_file(name, data);
    arguments.push_back(name);
  }
  ASSERT_EQ(sandbox.run(arguments).exit_status, 0);
  ASSERT_EQ(std::remove((sandbox.root() + "/arc.z02").c_str()), 0);

  CliResult tested = sandbox.run({"t", "-v", "-hr", "arc"});
  EXPECT_EQ(tested.output, kBanner + processing() + "\r\nMissing volume " + field("ARC.Z02") +
                               "passed over: reading on in " + field("ARC.Z03") + "\r\n" +
                               testing("A.BIN", 100000) + testing("F.TXT", 1500) +
                               testing("G.TXT", 900) +
                               "\r\nSkipped 69860 damaged bytes at offset 100028\r\n"
                               "Recovery: 3 entries recovered, 0 failed, 69860 bytes skipped\r\n" +
                               file_count(3));
  EXPECT_EQ(tested.exit_status, 1);
}

}  // namespace
}  // namespace zop::fixtures
