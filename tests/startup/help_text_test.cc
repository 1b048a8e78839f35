#include "startup/help_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "startup/help_fixture.h"

namespace zop::startup {
namespace {

using fixtures::flowed;

// Compared as a whole line, trailing blank included, to exempt it from the width limit.
constexpr std::string_view kUsageLine =
    "Usage:ZOP <command> [-<option>] <ArchiveName>[.ZOP] [files...] [-uList] [-x...] ";

// Splits at CR LF; the piece after the last CR LF (a prompt, or nothing) is
// the last element.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // `end` gets its value in the condition, and each step moves 2 past it, over the CR LF. "a\r\nb"
  // gives "a" and "b"; "a\r\n" gives "a" and an empty string.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos;
       start = end + 2) {
    lines.emplace_back(text.substr(start, end - start));
  }
  // Added even when empty, so the result has at least one element and front() and back() can be
  // used on it.
  lines.emplace_back(text.substr(start));
  return lines;
}

// An option is documented where it starts a line or a column of its own.
bool has_option_entry(std::string_view text, const std::string& option) {
  std::string escaped;
  for (char c : option) {
    // These characters mean something in a regular expression; unescaped, the option -+ would be
    // read as a repetition.
    if (std::string_view("+![]?*.").find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  // The option must follow a line start or two blanks and be followed by a blank, < or [. An -o
  // inside "-oq-d01" therefore does not count as an entry for -o.
  return std::regex_search(std::string(text), std::regex("(^|\\n|  )" + escaped + "[ <\\[]"));
}

const std::vector<std::string>& all_options() {
  static const std::vector<std::string> options = [] {
    std::vector<std::string> list;
    for (char c : std::string_view("ADEFGLMNRSTUVX-BCIJKOPQWYZ+!210")) {
      list.push_back(std::string("-") + static_cast<char>(std::tolower(c)));
    }
    for (char c : std::string_view("AWBKPFUCSTYONLZ0345XD")) {
      list.push_back(std::string("-h") + static_cast<char>(std::tolower(c)));
    }
    return list;
  }();
  return options;
}

struct Command {
  char letter;
  std::string_view description;
  std::string_view stands_for;  // empty where the command has no option form
};

// The order matters: the first seven rows are the left column of the command summary and the last
// seven the right one.
constexpr Command kCommands[] = {
    {'a', "Add files to archive", "A -oq-d01"},
    {'d', "Delete files from archive", ""},
    {'e', "Extract files from archive", "E -oq-d01"},
    {'f', "Freshen files in archive", "A -o0n-d01"},
    {'g', "Garble files in archive", ""},
    {'l', "List contents of archive", "L -hf"},
    {'m', "Move files to archive", "A -oq-d"},
    {'n', "reName files in archive", "N -hf"},
    {'r', "Remove paths from filenames", ""},
    {'s', "Sample files to screen with pause", "S -i-o-d01"},
    {'t', "Test integrity of archive", "T -i-o-d01"},
    {'u', "Update files to archive", "A -on-d01"},
    {'v', "Verbosely list contents of archive", "L -r-s-hf"},
    {'x', "eXtract files with full pathname", "E -r-s-oq-d01"},
};

// The start of a command's line, the same in the summary and in the long help.
std::string command_entry(const Command& command) {
  return std::string("  ") + command.letter + "  " + std::string(command.description);
}

TEST(BannerText, IsTheProgramLineAndTheUsageLineWithoutLineEnd) {
  EXPECT_EQ(banner_text(),
            "ZOP 3.00  File archiver.  For more help type ZOP ?>ZOP.DOC\r\n"
            "Usage:ZOP <command> [-<option>] <ArchiveName>[.ZOP] [files...] [-uList] [-x...] ");
  EXPECT_NE(banner_text().find(kProgramVersion), std::string_view::npos);
}

TEST(UsagePages, BeginAndEndAsTheKeyWaitsNeed) {
  const auto& pages = usage_pages();
  // The banner has no line end of its own, so the first page must supply it.
  EXPECT_TRUE(pages[0].starts_with("\r\n    Example commands:\r\n"));
  EXPECT_TRUE(pages[0].ends_with("\r\nPress any key to continue:"));
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    // A lone CR goes back to the start of the prompt's line, and the page then writes over it; a
    // CR LF would leave the prompt standing.
    EXPECT_TRUE(pages[i].starts_with("\r"));
    EXPECT_FALSE(pages[i].starts_with("\r\n"));
  }
  EXPECT_TRUE(pages[1].ends_with("\r\nStrike a key:"));
  EXPECT_TRUE(pages[2].ends_with(
      "\r\n  -0         use old compatible compression format ZOP 1.* understand\r\n"));
}

TEST(UsagePages, FirstLineOfALaterPageCoversThePromptAndItsEchoedKey) {
  const auto& pages = usage_pages();
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    std::string_view prompt = split_lines(pages[i - 1]).back();
    std::string first_line = split_lines(pages[i].substr(1)).front();
    // The 1 is for the echoed key. "Press any key to continue:" has 26 characters, so the line
    // that covers it needs at least 27, or a remnant would stay on the screen.
    EXPECT_GE(first_line.size(), prompt.size() + 1);
  }
}

TEST(UsagePages, CommandSummaryIsTwoColumnsOfSeven) {
  std::vector<std::string> lines = split_lines(usage_pages()[0]);
  std::size_t heading = 0;
  while (heading < lines.size() && lines[heading] != "<Commands>") ++heading;
  // The heading and seven rows must fit. This also stops the test when the heading was not found,
  // since `heading` then equals the number of lines.
  ASSERT_LE(heading + 8, lines.size());
  for (int row = 0; row < 7; ++row) {
    SCOPED_TRACE(row);
    const std::string& line = lines[heading + 1 + row];
    const Command& left = kCommands[row];
    const Command& right = kCommands[row + 7];
    // The left entry is checked as the start of the line and the right one as its end, so the gap
    // between them may have any width.
    EXPECT_TRUE(line.starts_with(command_entry(left)));
    EXPECT_TRUE(
        line.ends_with(std::string(1, right.letter) + "  " + std::string(right.description)));
  }
}

TEST(UsagePages, ListEveryOptionOnPagesTwoAndThree) {
  std::string later_pages = std::string(usage_pages()[1]) + std::string(usage_pages()[2]);
  for (const std::string& option : all_options()) {
    EXPECT_TRUE(has_option_entry(later_pages, option)) << option;
  }
  EXPECT_EQ(all_options().size(), 52u);
}

TEST(LongHelp, ContentsListGivesTheLineOnWhichEachSectionStarts) {
  // The line numbers are those of the redirected output, where the help directly follows the
  // banner; counting from the help alone would shift them.
  std::string document = std::string(banner_text()) + std::string(long_help_text());
  std::vector<std::string> lines = split_lines(document);
  // A contents entry is indented and ends in dots and a line number, while a heading starts with
  // its number in the first column, so no line matches both.
  const std::regex entry(R"(  (\d(?:\.\d)?) +(.+?) \.+ +(\d+))");
  const std::regex heading(R"(\d(?:\.\d)?  \S.*)");
  std::vector<std::size_t> listed;
  for (const std::string& line : lines) {
    std::smatch m;
    if (!std::regex_match(line, m, entry)) continue;
    std::size_t number = std::stoul(m[3]);
    // Numbers start at 1 and are used as an index below, so a bad one has to stop the test here.
    ASSERT_GE(number, 1u);
    ASSERT_LE(number, lines.size());
    EXPECT_EQ(lines[number - 1], m[1].str() + "  " + m[2].str()) << line;
    listed.push_back(number);
  }
  std::vector<std::size_t> headings;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (std::regex_match(lines[i], heading)) headings.push_back(i + 1);
  }
  // Without this, two empty lists would compare equal if the patterns stopped matching.
  EXPECT_GE(listed.size(), 6u);
  // Works both ways: a heading missing from the contents fails as well as an entry out of order.
  EXPECT_EQ(listed, headings) << "every section is listed, in order";
}

TEST(LongHelp, DocumentsEveryOptionInAnEntryOfItsOwn) {
  for (const std::string& option : all_options()) {
    EXPECT_TRUE(has_option_entry(long_help_text(), option)) << option;
  }
}

TEST(LongHelp, DescribesEveryCommandWithTheOptionsItStandsFor) {
  std::vector<std::string> lines = split_lines(long_help_text());
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.letter);
    std::string entry = command_entry(command);
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.starts_with(entry); });
    // Stops before `it` is dereferenced when the command has no line.
    ASSERT_NE(it, lines.end());
    if (!command.stands_for.empty()) {
      EXPECT_TRUE(it->ends_with("stands for  " + std::string(command.stands_for)));
    }
  }
}

TEST(LongHelp, SaysWhatUsersMustKnow) {
  std::string text = flowed(long_help_text());
  for (std::string_view phrase : {
           "\"-c-t-l-hk\"",
           "\"-m3-hk-bD\"",
           "ZOP_DRIVE_X names a host directory",
           "Drive C: is the host file system: its root \"\\\" is \"/\"",
           "created in lower case",
           "y Yes",
           "n No",
           "a Always yes",
           "s always Skip",
           "g Global yes",
           "q Quit",
           "cat one.zop two.zop",
           "It is NOT encryption",
           "visible to other local users",
           " Lengths differ !!!",
           " CRC fails !!!",
           "  Can't find file ",
       }) {
    // The phrase is flowed like the text, so its own double or leading blanks do not prevent a
    // match.
    EXPECT_NE(text.find(flowed(phrase)), std::string::npos) << phrase;
  }
}

// The options as the long help's entries name them: "-ha<path>" is -ha,
// "-r[x]" is -r, "--" and "-!" are themselves.
std::vector<std::string> options_of_the_long_help() {
  std::vector<std::string> options;
  const std::regex entry(R"(^  (-[^ ])(\S*))");
  for (const std::string& line : split_lines(long_help_text())) {
    std::smatch m;
    if (!std::regex_search(line, m, entry)) continue;
    std::string option = m[1].str();
    std::string rest = m[2].str();
    if (option == "-h" && !rest.empty() && rest[0] != '<' && rest[0] != '[') option += rest[0];
    options.push_back(option);
  }
  return options;
}

TEST(LongHelp, EveryOptionItDocumentsIsOfferedByTheShellCompletion) {
  std::ifstream in(std::string(ZOP_SOURCE_DIR) + "/packaging/zop.bash-completion");
  const std::string completion(std::istreambuf_iterator<char>(in), {});
  ASSERT_FALSE(completion.empty());
  std::vector<std::string> options = options_of_the_long_help();
  EXPECT_GE(options.size(), all_options().size());
  for (const std::string& option : all_options()) {
    EXPECT_NE(std::find(options.begin(), options.end(), option), options.end()) << option;
  }
  for (const std::string& option : options) {
    std::string escaped;
    for (char c : option) {
      if (std::string_view("+!").find(c) != std::string_view::npos) escaped += '\\';
      escaped += c;
    }
    EXPECT_TRUE(std::regex_search(completion, std::regex("[\\s\"]" + escaped + "[\\s\"]")))
        << option;
  }
}

TEST(LongHelp, IsAboutSixteenThousandCharacters) {
  EXPECT_GE(long_help_text().size(), 14000u);
  EXPECT_LE(long_help_text().size(), 20000u);
}

// Every line ends in CR LF (bar the lone CR that starts a usage page), is
// printable ASCII without tabs, and fits 79 columns; only the fixed usage
// line of the banner is 80 long.
TEST(AllTexts, AreAsciiLinesOfAtMost79EndingInCrLf) {
  std::vector<std::string_view> texts = {banner_text(), long_help_text()};
  for (std::string_view page : usage_pages()) texts.push_back(page);
  for (std::string_view text : texts) {
    // The lone CR belongs to the key wait, not to a line, and would fail the character check.
    if (text.starts_with("\r") && !text.starts_with("\r\n")) text.remove_prefix(1);
    for (const std::string& line : split_lines(text)) {
      if (line == kUsageLine) continue;
      EXPECT_LE(line.size(), 79u) << line;
      for (char c : line) {
        // A CR or LF that is not part of a pair is still in the line after splitting and fails
        // here, which is how the line ends are checked. Bytes from 0x80 up fail whether char is
        // signed or not.
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " in: " << line;
      }
    }
  }
}

}  // namespace
}  // namespace zop::startup
