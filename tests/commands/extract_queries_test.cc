// The overwrite and delete queries as E meets them: which condition asks,
// the remembered answers and what each answer does to the files.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "support/case_names.h"

namespace zop::fixtures {
namespace {

const std::time_t kEntryTime = utc_time(2003, 4, 5, 12, 34, 56);  // the builder's default
// The closing line end is expected after every question, even where the input has run out and no
// answer was read.
const std::string kAsk = " (y/n/a/s/g/q)? \r\n";

// The line expected for an entry that was written out. A skipped entry has no such line, so its
// absence from a dialogue is part of what is checked.
std::string extracting(std::string_view name, int length) {
  return "Extracting " + field(name) + std::to_string(length) + "\tOK\r\n";
}

// One run of E over the same three entries. The dialogue and the files left are compared whole, so
// a case must list each question, each extracted entry and each file, including those that stay
// unchanged.
struct QueryCase {
  const char* what;
  std::vector<std::string> options;
  std::vector<std::string> existing;  // disk files (contents "old", the entry's time)
  // One answer to a line, used up in the order the questions come. A bare line end is an empty
  // answer, which differs from the end of the input.
  std::string input;
  std::string dialogue;                          // between the selection notice and the count
  // Names are in lower case, as E creates them. The archive is not listed here because the test
  // adds it to the expected files itself.
  std::map<std::string, std::string> extracted;  // disk files afterwards
  // Entries skipped by an answer or an option still give 0. Running out of input gives 1.
  int exit_status;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.what; }

class ExtractQueries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ExtractQueries, AsksAndActsAsAnswered) {
  const QueryCase& c = GetParam();
  CliSandbox sandbox;
  // Each entry holds three bytes, which is why the dialogues give the length 3 throughout. The
  // contents differ from "old", so an overwritten file can be told from a kept one.
  const std::string archive = build_archive(
      {entry("A.TXT").data("new"), entry("B.TXT").data("bee"), entry("C.TXT").data("sea")});
  sandbox.write_file("ARC.ZOP", archive);
  // The files get the very time the entries carry, so the date options meet equal dates: -on skips
  // such a file and -onq asks about it.
  for (const std::string& name : c.existing) sandbox.write_file(name, "old", kEntryTime);
  std::vector<std::string> arguments = {"e"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.push_back("arc");
  CliResult result = sandbox.run(arguments, c.input);
  // The count is 3 in each case, even for -o1q0, which extracts one entry, so it does not depend
  // on how many were written.
  EXPECT_EQ(result.output, kBanner + processing() + c.dialogue + file_count(3));
  std::map<std::string, std::string> expected = c.extracted;
  // The archive must survive unchanged in all these cases, also under -dq, where the answer s
  // declines the deletion.
  expected["ARC.ZOP"] = archive;
  EXPECT_EQ(result.files, expected);
  EXPECT_EQ(result.exit_status, c.exit_status);
}

// The first question of a run says "in this directory" and later ones leave it out, even when they
// ask about something else: after the overwrite question for A.TXT, C.TXT gets the short "doesn't
// exist. Create". A remembered answer prints its outcome over the question with backspaces.
// "Overwrite\bing." shows as "Overwriting.", and "Delete\bing.\b skipped." shows as "Deleting
// skipped.", the second backspace replacing the full stop. Answers are remembered by kind of
// question, so a given for overwriting settles B.TXT but leaves the creation of C.TXT to be asked.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractQueries,
    ::testing::Values(
        QueryCase{"an existing file of the same date is asked about as existing",
                  {},
                  {"a.txt"},
                  "n\n",
                  field("A.TXT") + "already exists in this directory. Overwrite" + kAsk +
                      extracting("B.TXT", 3) + extracting("C.TXT", 3),
                  {{"a.txt", "old"}, {"b.txt", "bee"}, {"c.txt", "sea"}},
                  0},
        QueryCase{"asking always: a missing file is to be created",
                  {"-oq"},
                  {},
                  "y\nn\nn\n",
                  field("A.TXT") + "doesn't exist in this directory. Create" + kAsk +
                      extracting("A.TXT", 3) + field("B.TXT") + "doesn't exist. Create" + kAsk +
                      field("C.TXT") + "doesn't exist. Create" + kAsk,
                  {{"a.txt", "new"}},
                  0},
        QueryCase{"-o1q0 skips missing files silently and asks about existing ones",
                  {"-o1q0"},
                  {"b.txt"},
                  "y\n",
                  field("B.TXT") + "already exists in this directory. Overwrite" + kAsk +
                      extracting("B.TXT", 3),
                  {{"b.txt", "bee"}},
                  0},
        QueryCase{"-on skips a file of the same date silently",
                  {"-on"},
                  {"a.txt"},
                  "",
                  extracting("B.TXT", 3) + extracting("C.TXT", 3),
                  {{"a.txt", "old"}, {"b.txt", "bee"}, {"c.txt", "sea"}},
                  0},
        QueryCase{"-onq asks with the date message",
                  {"-onq"},
                  {"a.txt"},
                  "n\n",
                  field("A.TXT") + "is the same date in this directory. Overwrite" + kAsk +
                      extracting("B.TXT", 3) + extracting("C.TXT", 3),
                  {{"a.txt", "old"}, {"b.txt", "bee"}, {"c.txt", "sea"}},
                  0},
        QueryCase{"always is remembered for overwriting only",
                  {"-oq"},
                  {"a.txt", "b.txt"},
                  "a\ny\n",
                  field("A.TXT") + "already exists in this directory. Overwrite" + kAsk +
                      extracting("A.TXT", 3) + field("B.TXT") +
                      "already exists- Overwrite\bing.\r\n" + extracting("B.TXT", 3) +
                      field("C.TXT") + "doesn't exist. Create" + kAsk + extracting("C.TXT", 3),
                  {{"a.txt", "new"}, {"b.txt", "bee"}, {"c.txt", "sea"}},
                  0},
        QueryCase{"skip-always for deleting keeps the archive",
                  {"-dq"},
                  {},
                  "s\n",
                  extracting("A.TXT", 3) + field("A.TXT") +
                      "doesn't exist in this directory. Delete" + kAsk + extracting("B.TXT", 3) +
                      field("B.TXT") + "doesn't exist- Delete\bing.\b skipped.\r\n" +
                      extracting("C.TXT", 3) + field("C.TXT") +
                      "doesn't exist- Delete\bing.\b skipped.\r\n",
                  {{"a.txt", "new"}, {"b.txt", "bee"}, {"c.txt", "sea"}},
                  0},
        QueryCase{"an empty answer asks again",
                  {},
                  {"c.txt"},
                  "\ny\n",
                  extracting("A.TXT", 3) + extracting("B.TXT", 3) + field("C.TXT") +
                      "already exists in this directory. Overwrite" + kAsk +
                      "Answers may be Yes,No,Always yes,always Skip,Global yes,Quit. "
                      "Overwrite" +
                      kAsk + extracting("C.TXT", 3),
                  {{"a.txt", "new"}, {"b.txt", "bee"}, {"c.txt", "sea"}},
                  0},
        QueryCase{"the end of the input skips and counts as a failure",
                  {},
                  {"a.txt"},
                  "",
                  field("A.TXT") + "already exists in this directory. Overwrite" + kAsk +
                      extracting("B.TXT", 3) + extracting("C.TXT", 3),
                  {{"a.txt", "old"}, {"b.txt", "bee"}, {"c.txt", "sea"}},
                  1}),
    [](const auto& info) { return case_name(info.param.what); });

// B.TXT has no file in its way and would be extracted without a question, so its absence
// afterwards shows that q stops the whole run and not just the current entry.
TEST(ExtractQuit, QuitEndsTheRunAtOnce) {
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", build_archive({entry("A.TXT").data("new"), entry("B.TXT")}));
  sandbox.write_file("a.txt", "old");
  CliResult result = sandbox.run({"e", "arc"}, "q\n");
  // A further line end follows the question, and neither an entry line nor the file count comes
  // after it.
  EXPECT_EQ(result.output, kBanner + processing() + field("A.TXT") +
                               "already exists in this directory. Overwrite" + kAsk + "\r\n");
  EXPECT_EQ(result.files.at("a.txt"), "old");
  EXPECT_EQ(result.files.count("b.txt"), 0u);
  // Quitting has a status of its own, apart from the 1 given when the input runs out.
  EXPECT_EQ(result.exit_status, 2);
}

}  // namespace
}  // namespace zop::fixtures
