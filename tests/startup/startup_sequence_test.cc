/*
 * Compares the console text, exit status and recorded settings of complete runs, from the help and
 * usage pages to the environment variable. The order of start-up decides the results: options
 * before the archive name come first, then ZOP_SW, then the archive name, and the remaining words
 * while names are read. A later setting replaces an earlier one. Most output checks cover the
 * whole text, so an additional line fails them.
 */
#include <gtest/gtest.h>

#include "startup/help_text.h"
#include "startup/in_process.h"

namespace zop::testing {
namespace {

std::string banner() { return std::string(startup::banner_text()); }

// Each key that turns a page shows up in the output between two pages, so keys must hold at least
// two characters.
std::string usage_pages_with_keys(const std::string& keys) {
  const auto& pages = startup::usage_pages();
  return std::string(pages[0]) + keys[0] + std::string(pages[1]) + keys[1] +
         std::string(pages[2]);
}

TEST(Dispatch, HelpUsageAndCommandLetters) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;  // after the banner
    // The usage pages end with 0 when no word was given, but with 2 after an incomplete or unknown
    // command.
    int status;
  } cases[] = {
      {{"?"}, std::string(startup::long_help_text()), 0},
      {{"*"}, std::string(startup::long_help_text()), 0},
      {{"c:?x", "arc"}, std::string(startup::long_help_text()), 0},
      {{}, usage_pages_with_keys("12"), 0},
      {{"a"}, usage_pages_with_keys("12"), 2},
      {{"a", " "}, usage_pages_with_keys("12"), 2},
      {{"q", "arc"}, usage_pages_with_keys("12"), 2},
      {{"ADD", "arc"}, "\r\n", 0},
      {{"list", "arc"}, "\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    fixtures::MemoryHost host;
    // The usage pages take the 1 and the 2, which is why their expected text is built with "12".
    host.set_input("123");
    InProcessResult result = run_recorded(host, c.arguments);
    EXPECT_EQ(result.output, banner() + c.output);
    EXPECT_EQ(result.status, c.status);
  }
}

TEST(Dispatch, TheUsagePagesWaitForExactlyTwoKeys) {
  fixtures::MemoryHost host;
  host.set_input("xyz");
  run_recorded(host, {});
  EXPECT_EQ(host.unread_input(), "z");
}

TEST(Dispatch, OnlyOptionsAfterTheCommandIsAnErrorNamingIt) {
  fixtures::MemoryHost host;
  InProcessResult result = run_recorded(host, {"a", "-c"});
  // Unlike a command standing alone, this prints one message and no usage pages, so no key is
  // needed.
  EXPECT_EQ(result.output, banner() + "\r\nNo archive name given\r\n");
  EXPECT_EQ(result.status, 2);
}

TEST(ArchiveName, TheExtensionIsZopUnlessMinusABeforeTheName) {
  struct Case {
    std::vector<std::string> arguments;
    std::string archive;
  } cases[] = {
      {{"a", "arc.xyz", "file"}, "|ARC     .ZOP"},
      {{"a", "-a", "arc.xyz", "file"}, "|ARC     .XYZ"},
      {{"a", "arc.xyz", "-a", "file"}, "|ARC     .ZOP"},
      {{"a", "b:dir/arc"}, "B:DIR\\|ARC     .ZOP"},
  };
  for (const Case& c : cases) {
    fixtures::MemoryHost host;
    run_recorded(host, c.arguments);
    // -a acts from where it stands: after the name it comes too late, and ".xyz" has already been
    // replaced.
    EXPECT_EQ(recorded().archive, c.archive);
  }
}

class EnvironmentTest : public ::testing::Test {
 protected:
  InProcessResult run(const std::vector<std::string>& arguments) {
    return run_recorded(host, arguments);
  }
  // Kept for the whole test, so a variable set once applies to each run in it; run_recorded()
  // clears the output every time.
  fixtures::MemoryHost host;
};

TEST_F(EnvironmentTest, AppliedAfterTheOptionsBeforeTheArchiveName) {
  host.set_environment("ZOP_SW", "-m1");
  InProcessResult result = run({"a", "-m3", "arc", "f"});
  // The variable comes after -m3 and replaces its 66 with 6.
  EXPECT_EQ(recorded().settings_at_start.engine.dictionary_size, 6);
  EXPECT_EQ(result.output, banner() + "\r\nUsing environment variable: ZOP_SW=-m1\r\n\r\n");
  run({"a", "arc", "-m3", "f"});
  // Here -m3 stands behind the archive name, so the variable's 6 holds at the start and 66 wins by
  // the end.
  EXPECT_EQ(recorded().settings_at_start.engine.dictionary_size, 6);
  EXPECT_EQ(recorded().settings.engine.dictionary_size, 66);
}

TEST_F(EnvironmentTest, MinusPlusBeforeTheArchiveNameOnly) {
  host.set_environment("ZOP_SW", "-m1");
  InProcessResult result = run({"a", "-+", "arc", "f"});
  EXPECT_EQ(result.output, banner() + "\r\n");
  EXPECT_EQ(recorded().settings_at_start.engine.dictionary_size, 65535);
  // By the time this -+ is read, the variable has been applied.
  result = run({"a", "arc", "-+", "f"});
  EXPECT_EQ(recorded().settings_at_start.engine.dictionary_size, 6);
}

TEST_F(EnvironmentTest, AnEmptyValueStillShowsTheNotice) {
  host.set_environment("ZOP_SW", "");
  EXPECT_EQ(run({"l", "arc"}).output,
            banner() + "\r\nUsing environment variable: ZOP_SW=\r\n\r\n");
}

TEST_F(EnvironmentTest, ANameEndsTheVariablesOptions) {
  // Reading stops at "name": -l is not applied, and "name" itself doesn't become a file
  // specification.
  host.set_environment("ZOP_SW", "-c name -l");
  run({"a", "arc", "f"});
  EXPECT_TRUE(recorded().settings_at_start.engine.compress_only);
  EXPECT_FALSE(recorded().settings.latest_archive_date);
  EXPECT_EQ(recorded().names, (std::vector<std::string>{"|F       .   "}));
}

TEST_F(EnvironmentTest, OnlyTheVariableOfThatExactNameCounts) {
  host.set_environment("XZOP_SW", "-c");
  // The searched text stands in a value here, and at the end of a longer name above; neither may
  // match.
  host.set_environment("OTHER", "ZOP_SW=-c");
  EXPECT_EQ(run({"a", "arc"}).output, banner() + "\r\n");
  EXPECT_FALSE(recorded().settings.engine.compress_only);
}

TEST_F(EnvironmentTest, ThePasswordIsShownAsStars) {
  host.set_environment("ZOP_SW", "-m1 -c-gSe-cret -hwX -gab");
  InProcessResult result = run({"a", "arc"});
  // One star stands for each character: 7 for "Se-cret", whose "-" belongs to the password, and 2
  // for "ab".
  EXPECT_EQ(result.output,
            banner() + "\r\nUsing environment variable: ZOP_SW=-m1 -c-g******* -hwX -g**\r\n\r\n");
  // The mask changes the notice alone; the setting keeps the real text, and the later -g wins.
  EXPECT_EQ(recorded().settings.password, "ab");
}

TEST(PasswordMask, OnlyTheParametersOfMinusG) {
  struct Case {
    // Masking goes on after a name, although options in the variable end there. After "--" the
    // word is a name and is shown unchanged.
    std::string value;
    std::string shown;
  } cases[] = {
      {"-gA", "-g*"},
      {"-GAb c", "-G** c"},
      {"-hwDIR-gX", "-hwDIR-gX"},  // the word rest of -hw holds it: no password
      {"-e5-gX", "-e5-g*"},
      {"name -gX", "name -g*"},
      {"-- -gX", "-- -gX"},
      {"-g", "-g"},
      {"-m-gX", "-m-gX"},  // -m takes the "-" as its method character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(startup::mask_passwords(c.value, true), c.shown);
  }
}

}  // namespace
}  // namespace zop::testing
