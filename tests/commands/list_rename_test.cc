// N as a user runs it: the listing with a rename dialogue after each entry,
// the new names written in place and nothing else of the archive changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/listing_format.h"
#include "format/archive_format.h"
#include "startup/help_text.h"
#include "support/archive_builder.h"
#include "support/cli_harness.h"

namespace zop::fixtures {
namespace {

// Feeds typed answers to N on a two-entry archive and compares the whole console output, the
// archive's bytes and the files left behind. The fixture writes a fresh archive for each test.
// Expected listings come from the program's own formatting functions and expected archives from
// the builder, so both have to match exactly.
const std::string kBanner(startup::banner_text());
const std::string kProcessing = "\r\nProcessing archive: ARC.ZOP      \r\n";
const std::string kIllegal = "\r\nIllegal name. Try again:\r\n";

const TestEntry kFirst = entry("A.C").data("first");
const TestEntry kInSub = entry("B.TXT").path("SUB\\").flags(0xA0).data("second");

std::string line(const TestEntry& entry) { return catalogue::entry_line(entry.header()); }

// The output of N around the given entry lines and dialogue texts.
std::string renaming(const std::string& body) {
  // The totals are literal: 5 bytes of "first" and 6 of "second" give 11 in both columns, hence
  // 1.000. Changing the data of either entry means changing this line.
  return kBanner + kProcessing + catalogue::listing_column_header() + body +
         std::string(catalogue::kListingDashes) + "\r\n" +
         "2 file(s)            11         11 1.000 \r\n\r\n";
}

class RenameTest : public ::testing::Test {
 protected:
  RenameTest() : archive_(build_archive({kFirst, kInSub})) {
    sandbox_.write_file("ARC.ZOP", archive_);
  }

  CliResult rename(const std::string& input) { return sandbox_.run({"n", "arc", "-r"}, input); }

  CliSandbox sandbox_;
  std::string archive_;
};

TEST_F(RenameTest, EmptyAnswersAndTheEndOfInputLeaveTheArchiveByteIdentical) {
  // Two empty answers, none at all, and one before the input ends: a missing answer keeps the name
  // just as an empty one does.
  for (const std::string input : {"\n\n", "", "\n"}) {
    SCOPED_TRACE(input);
    CliResult result = rename(input);
    EXPECT_EQ(result.output, renaming(line(kFirst) + "SUB\\\r\n" + line(kInSub)));
    EXPECT_EQ(result.files["ARC.ZOP"], archive_);
    EXPECT_EQ(result.exit_status, 0);
  }
}

TEST_F(RenameTest, ARenameChangesExactlyTheElevenBytesOfTheName) {
  CliResult result = rename("\nnew.x\n");
  EXPECT_EQ(result.output,
            renaming(line(kFirst) + "SUB\\\r\n" + line(kInSub) + "NEW.X        \r\n"));
  std::string expected =
      build_archive({kFirst, entry("NEW.X").path("SUB\\").flags(0xA0).data("second")});
  EXPECT_EQ(result.files["ARC.ZOP"], expected);
  // The new name takes the place of the old one and nothing else changes.
  size_t name_at = kFirst.bytes().size() + 4;
  // The second entry's name starts 4 bytes into its record. The two comparisons cover all bytes
  // before the name and all after its 11 bytes.
  EXPECT_EQ(result.files["ARC.ZOP"].substr(0, name_at), archive_.substr(0, name_at));
  EXPECT_EQ(result.files["ARC.ZOP"].substr(name_at + 11), archive_.substr(name_at + 11));
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(RenameTest, AnIllegalNameAsksAgainAndThenRefusesAnEmptyAnswerToo) {
  // An empty answer keeps the old name only as the first reply: after the illegal * it is refused
  // too. Then ok is taken, and the last empty line keeps B.TXT.
  CliResult result = rename("*\n\nok\n\n");
  EXPECT_EQ(result.output, renaming(line(kFirst) + kIllegal + kIllegal + "OK           \r\n" +
                                    "SUB\\\r\n" + line(kInSub)));
  EXPECT_EQ(result.files["ARC.ZOP"], build_archive({entry("OK").data("first"), kInSub}));
}

TEST_F(RenameTest, TheNameProbeNeverEmptiesAnExistingFileAndRemovesOnlyItsOwn) {
  sandbox_.write_file("KEEP.ME", "kept");
  CliResult result = rename("keep.me\nfresh.y\n");
  EXPECT_EQ(result.files["KEEP.ME"], "kept");
  // The count of files below also catches a leftover probe file spelled in another case.
  EXPECT_EQ(result.files.count("fresh.y"), 0u);
  EXPECT_EQ(result.files.size(), 2u);  // the archive and KEEP.ME
  EXPECT_EQ(result.files["ARC.ZOP"],
            build_archive({entry("KEEP.ME").data("first"),
                           entry("FRESH.Y").path("SUB\\").flags(0xA0).data("second")}));
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
}  // namespace zop::fixtures
