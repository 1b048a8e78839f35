// S: files shown on the screen a page at a time.
#include <gtest/gtest.h>

#include "command_fixture.h"

namespace zop::fixtures {
namespace {

// Feeds S numbered lines and prepared answers, and checks where the output pauses and what each
// answer does. "n" goes on to the next page; "y" or Enter ends the current file only.
const std::string kQuestion = " Enough text printed (yes) ?\r\n";

// Both ends are included, so lines(1, 23) is one full page.
std::string lines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(ExtractSample, AnsweringNoGoesOnPageByPageAndEnterStopsTheFile) {
  CliSandbox sandbox;
  const std::string archive =
      build_archive({entry("TEXT.TXT").data(lines(1, 60)), entry("NEXT.TXT").data("short\r\n")});
  sandbox.write_file("ARC.ZOP", archive);
  const std::string head = kBanner + processing() + "Extracting " + field("TEXT.TXT") + "\r\n";
  const std::string next = "Extracting " + field("NEXT.TXT") + "\r\nshort\r\n\r\n";

  CliResult paged = sandbox.run({"s", "arc", "*.*"}, "n\nn\n");
  // The 60 lines make pages of 23, 23 and 14. Only a full page with more to follow asks, so two
  // answers are enough.
  EXPECT_EQ(paged.output, head + lines(1, 23) + kQuestion + lines(24, 46) + kQuestion +
                              lines(47, 60) + "\r\n" + next + file_count(2));
  EXPECT_EQ(paged.exit_status, 0);

  // Enter at the first question stops this file only; the next one starts a
  // page of its own.
  CliResult stopped = sandbox.run({"s", "arc"}, "\n");
  EXPECT_EQ(stopped.output, head + lines(1, 23) + kQuestion + "\r\n" + next + file_count(2));
  EXPECT_EQ(stopped.exit_status, 0);
  // S leaves only the archive in the sandbox.
  EXPECT_EQ(stopped.files.size(), 1u);
}

TEST(ExtractSample, ThePageSizeOptionAndAWrongChecksumThatSNeverReports) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", build_archive({entry("TEXT.TXT").data(lines(1, 5)).checksum(7)}));
  CliResult result = sandbox.run({"s", "-hp2", "arc"}, "n\ny\n");
  EXPECT_EQ(result.output, kBanner + processing() + "Extracting " + field("TEXT.TXT") + "\r\n" +
                               lines(1, 2) + kQuestion + lines(3, 4) + kQuestion + "\r\n" +
                               file_count(1));
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
}  // namespace zop::fixtures
