#include <gtest/gtest.h>

#include "startup/in_process.h"

namespace zop::testing {
namespace {

using Names = std::vector<std::string>;

// Returns a copy, so a later run can't change it. If a run ends before the handler is called, the
// names of the previous run come back.
Names names_of(fixtures::MemoryHost& host, const std::vector<std::string>& arguments) {
  run_recorded(host, arguments);
  return recorded().names;
}

Names names_of(const std::vector<std::string>& arguments) {
  fixtures::MemoryHost host;
  return names_of(host, arguments);
}

// What describe() gives for "*.*" without drive or path: both fields hold "*", padded with blanks
// to 8 and 3 characters.
const std::string kAll = "|*       .*  ";

TEST(NextName, TheImplicitAllFilesSpecification) {
  struct Case {
    std::vector<std::string> arguments;
    Names names;
  } cases[] = {
      {{"e", "arc"}, {kAll}},
      {{"e", "arc", "a.c", "b"}, {"|A       .C  ", "|B       .   "}},
      // Exclusions do not count, and come before the implicit "*.*".
      {{"e", "arc", "-x*.bak"}, {"-x |*       .BAK", kAll}},
      {{"e", "arc", "-x", "a", "-xb", "c"}, {"-x |A       .   ", "-x |B       .   ", "|C       .   "}},
      {{"e", "arc", "-c"}, {kAll}},
      // "--" makes every later word a name.
      {{"e", "arc", "--", "-music\\"}, {"-MUSIC\\|*       .*  "}},
      {{"e", "--", "arc", "-x"}, {"|-X      .   "}},
      {{"e", "arc", "-", "x"}, {"|X       .   "}},
  };
  for (const Case& c : cases) {
    // back() needs at least one word, so a case without arguments can't be added here as it
    // stands.
    SCOPED_TRACE(c.arguments.back());
    EXPECT_EQ(names_of(c.arguments), c.names);
  }
}

TEST(NextName, OptionsAmongTheSpecificationsApplyFromWhereTheyStand) {
  fixtures::MemoryHost host;
  // The hook is shared by the whole process; clearing it keeps an action set elsewhere out of this
  // run.
  after_names() = nullptr;
  run_recorded(host, {"a", "arc", "x", "-m3", "y"});
  // The handler copies the settings before it asks for the first name, so -m3 is not yet seen; it
  // is applied while the iterator moves from "x" to "y".
  EXPECT_EQ(recorded().settings_at_start.engine.dictionary_size, 65535);
  EXPECT_EQ(recorded().settings.engine.dictionary_size, 66);
}

class ListFileTest : public ::testing::Test {
 protected:
  fixtures::MemoryHost host;
};

TEST_F(ListFileTest, LinesEndInCrLfAndTheirFirstWordIsTheName) {
  host.add_file(0, "LIST.TXT", "one.c rest\r\n\r\nsub/two\r\nlast");
  InProcessResult result = run_recorded(host, {"e", "arc", "-ulist.txt"});
  // An empty line selects "*.*"; the last line has no CR LF and is not read;
  // no implicit "*.*" follows a list.
  EXPECT_EQ(recorded().names, (Names{"|ONE     .C  ", kAll, "SUB\\|TWO     .   "}));
  EXPECT_NE(result.output.find("  Using list file LIST.TXT     \r\n"), std::string::npos);
}

TEST_F(ListFileTest, ALineFeedAloneEndsALineAsCrLfDoes) {
  host.add_file(0, "LIST.TXT", "one\r\ntwo\nthree\r\n\nfour\nfive");
  // The empty line is "*.*"; the last line, without a line end, is not read.
  EXPECT_EQ(names_of(host, {"e", "arc", "-ulist.txt", "after"}),
            (Names{"|ONE     .   ", "|TWO     .   ", "|THREE   .   ", kAll, "|FOUR    .   ",
                   "|AFTER   .   "}));
}

TEST_F(ListFileTest, ALineThatDoesNotFitTheReadEndsTheList) {
  // With CR LF these lines take 128 and 129 bytes. The first still fits and "b" follows it; the
  // second loses "b" as well.
  std::string fits(126, 'x');
  std::string too_long(127, 'y');
  host.add_file(0, "A.LST", "a\r\n" + fits + "\r\nb\r\n");
  host.add_file(0, "B.LST", "a\r\n" + too_long + "\r\nb\r\n");
  EXPECT_EQ(names_of(host, {"e", "arc", "-ua.lst"}).size(), 3u);
  EXPECT_EQ(names_of(host, {"e", "arc", "-ub.lst"}), (Names{"|A       .   "}));
}

TEST_F(ListFileTest, EveryLineAfterMinusXIsAnExclusion) {
  host.add_file(0, "LIST.TXT", "a\r\nb\r\n");
  // Exclusions alone would bring the implicit "*.*", as -x*.bak does above; coming from a list
  // they don't.
  EXPECT_EQ(names_of(host, {"e", "arc", "-x-ulist.txt"}),
            (Names{"-x |A       .   ", "-x |B       .   "}));
}

TEST_F(ListFileTest, BeforeTheArchiveNameItsFirstLineIsTheArchive) {
  host.add_file(0, "LIST.TXT", "myarc.xyz\r\nfile\r\n");
  // The list stays open after the archive name is taken, so its second line becomes the first file
  // specification.
  EXPECT_EQ(names_of(host, {"e", "-ulist.txt"}), (Names{"|FILE    .   "}));
  EXPECT_EQ(recorded().archive, "|MYARC   .ZOP");
}

TEST_F(ListFileTest, TheListIsReadFromTheWorkDirectory) {
  host.add_file(0, "\\WORK\\LIST.TXT", "inwork\r\n");
  EXPECT_EQ(names_of(host, {"e", "arc", "-hw\\work\\", "-usomewhere\\list.txt"}),
            (Names{"|INWORK  .   "}));
}

TEST_F(ListFileTest, AMissingListAsksRetryIgnoreOrAbort) {
  // "x" is no valid answer and the question is asked again; "i" then lets the run go on as if the
  // list were empty.
  host.set_input("x\r\ni\r\n");
  InProcessResult result = run_recorded(host, {"e", "arc", "-unone.lst"});
  EXPECT_NE(result.output.find("\r\nCan't open as source NONE.LST     \r\n"
                               "Retry, Ignore or Abort? \r\n"
                               "Retry, Ignore or Abort? \r\n"
                               "  Using list file NONE.LST     \r\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(recorded().names, Names{});
  EXPECT_EQ(result.status, 1);  // the Ignore answer
}

}  // namespace
}  // namespace zop::testing
