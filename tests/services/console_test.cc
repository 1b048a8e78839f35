/*
 * Drives the console over the in-memory host and compares the exact text it prints, the answers it
 * derives and the input it leaves unread. Questions share the settings and the failure flag with
 * the rest of the program, so an answer can change how later questions behave. The pager tests
 * build on the same question mechanism: a display stops at a full page and goes on or ends
 * according to the answer.
 */
#include <gtest/gtest.h>

#include "services/services_fixture.h"

namespace zop::testing {
namespace {

using services::AtEndOfInput;
using services::ProgramExit;

class ConsoleTest : public ServicesTest {};

TEST_F(ConsoleTest, AnswersFromALineOrAKey) {
  // Three answers in one input: a line whose first letter counts in lower case, an empty line, and
  // a lone key without a line end that can be read only in single-key mode.
  memory.set_input("Yes\r\n\r\nn");
  services::Answer first = console.ask("Q? ", AtEndOfInput::kAbort);
  services::Answer second = console.ask("Q? ", AtEndOfInput::kAbort);
  EXPECT_EQ(first.key, 'y');
  EXPECT_FALSE(first.empty);
  EXPECT_TRUE(second.empty);
  settings.single_key_answers = true;
  EXPECT_EQ(console.ask("K? ", AtEndOfInput::kAbort).key, 'n');
  // The key read in single-key mode is echoed by the host.
  EXPECT_EQ(output(), "Q? \r\nQ? \r\nK? n\r\n");
}

TEST_F(ConsoleTest, InSingleKeyModeEnterIsNotEmpty) {
  settings.single_key_answers = true;
  memory.set_input("\r");
  services::Answer answer = console.ask("K? ", AtEndOfInput::kAbort);
  EXPECT_FALSE(answer.empty);
  // Lower case is made by setting bit 0x20, which is applied to Enter as well: 0x0D becomes 0x2D,
  // so callers see a key and not an empty answer.
  EXPECT_EQ(answer.key, '\r' | 0x20);
}

TEST_F(ConsoleTest, AssumeYesAnswersAWithoutReading) {
  settings.assume_yes = true;
  memory.set_input("n\r\n");
  // Assume-yes wins over the end-of-input choice: the result is 'a', not the 's' of kSkip, and the
  // waiting "n" stays unread.
  EXPECT_EQ(console.ask("Q? ", AtEndOfInput::kSkip).key, 'a');
  EXPECT_EQ(output(), "Q? \r\n");
  EXPECT_EQ(memory.unread_input(), "n\r\n");
}

TEST_F(ConsoleTest, GIsAAndSwitchesAssumeYesOn) {
  // G acts at once as 'a' and also for later questions, which is why the following "n" line is
  // never consumed.
  memory.set_input("G\r\nn\r\n");
  EXPECT_EQ(console.ask("Q? ", AtEndOfInput::kAbort).key, 'a');
  EXPECT_TRUE(settings.assume_yes);
  EXPECT_EQ(console.ask("Q? ", AtEndOfInput::kAbort).key, 'a');
  EXPECT_EQ(memory.unread_input(), "n\r\n");
}

TEST_F(ConsoleTest, AtTheEndOfInputNothingWaits) {
  services::Answer skip = console.ask("Q? ", AtEndOfInput::kSkip);
  EXPECT_EQ(skip.key, 's');
  EXPECT_TRUE(failure);  // a script learns that it needed -o or -hy
  // Cleared so that the check below shows that the kAbort and kEmpty cases leave the flag alone;
  // of the three, kSkip is the one that sets it.
  failure = false;
  EXPECT_EQ(console.ask("Q? ", AtEndOfInput::kAbort).key, 'a');
  EXPECT_TRUE(console.ask("Q? ", AtEndOfInput::kEmpty).empty);
  EXPECT_FALSE(failure);
  console.key_wait();
  EXPECT_EQ(output(), "Q? \r\nQ? \r\nQ? \r\n");
}

TEST_F(ConsoleTest, TypedAheadKeysAreDroppedOnlyFromATerminal) {
  memory.type_ahead("y\r\n");
  memory.set_input("n\r\n");
  EXPECT_EQ(console.ask("Q? ", AtEndOfInput::kAbort).key, 'y');
  // From here the host reports a terminal, so the pending "y" is discarded before the question is
  // answered. With redirected input, as above, it counted as the answer.
  memory.set_input_is_terminal(true);
  memory.type_ahead("y\r\n");
  memory.set_input("n\r\n");
  EXPECT_EQ(console.ask("Q? ", AtEndOfInput::kAbort).key, 'n');
}

TEST_F(ConsoleTest, ABreakIsNoticedAtTheNextConsoleStep) {
  memory.signal_break();
  try {
    // The break is checked before anything is printed, so "x" never reaches the output.
    console.text("x");
    FAIL() << "no exit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.mode, services::ExitMode::kError);
    EXPECT_EQ(exit.message, "\r\n  Break signaled!");
  }
  EXPECT_EQ(output(), "");
  memory.signal_break();
  console.ignore_breaks();
  console.text("y");
  EXPECT_EQ(output(), "y");
}

TEST_F(ConsoleTest, FileNamesWithDriveAndPath) {
  services::FileRecord file = record("README.TXT", "\\DOC\\");
  // Drives count from 1, so 2 is B. The name is padded to 13 columns; drive and path come on top
  // of that width, and names_without_paths drops the path but keeps the drive.
  file.name.drive = 2;
  console.file_name(file.name);
  console.line_end();
  settings.names_without_paths = true;
  console.file_name(file.name);
  console.archive_notice("\r\nCreating", file.name);
  EXPECT_EQ(output(),
            "B:\\DOC\\README.TXT   \r\nB:README.TXT   \r\nCreating archive: B:README.TXT   \r\n");
}

TEST_F(ConsoleTest, PerFileLinesAndTheMissingFileNotice) {
  services::FileRecord file = record("A.C", "SUB\\");
  console.message_then_file_name("Adding ", file.name);
  console.line_end();
  console.cant_find_file(file.name);
  EXPECT_EQ(output(), "Adding SUB\\A.C          \r\n  Can't find file SUB\\A.C          \r\n");
}

TEST_F(ConsoleTest, NamesFromOutsideCannotSendControlSequences) {
  // The escape byte in the path and the bell byte in the name each show as one question mark,
  // which keeps the column width intact.
  services::FileRecord file = record("X", "A\x1b[1m\\");
  file.name.name = {'\x07', 'B', ' ', ' ', ' ', ' ', ' ', ' '};
  console.file_name(file.name);
  console.text("\a\r\n");  // the program's own texts keep theirs
  EXPECT_EQ(output(), "A?[1m\\?B           \a\r\n");
}

TEST_F(ConsoleTest, FlagLettersWalkTheBitsFromTheTop) {
  uint8_t flags = 0xA0;
  // Each call tests the top bit and shifts the caller's byte left by one: 0xA0 is 1010 0000,
  // giving + - + -, and after four shifts nothing is left in it.
  for (int i = 0; i < 4; ++i) console.flag_letter(flags, '-', '+');
  EXPECT_EQ(output(), "+-+-");
  EXPECT_EQ(flags, 0);
}

TEST_F(ConsoleTest, NumberSizeAndRatio) {
  console.number(0);
  console.blank();
  console.size_and_ratio(1, 3);
  console.hex_byte(0xAB);
  // Years count from 1980, so 23 is 2003; the time below stores seconds in steps of two, so 3
  // prints as 06.
  console.date(static_cast<uint16_t>(23 << 9 | 4 << 5 | 5));
  console.blank();
  console.time(static_cast<uint16_t>(1 << 11 | 2 << 5 | 3));
  EXPECT_EQ(output(), "0          1 0.333 ab03-04-05 01:02:06");
}

class PagerTest : public ServicesTest {
 protected:
  // Every display starts a fresh page, so lines counted earlier don't bring the first question
  // forward.
  void show(const std::string& text) {
    console.start_page();
    shown_all = console.paged_write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  bool shown_all = false;
};

TEST_F(PagerTest, AsksAfterEveryPageAndGoesOnOnlyWithN) {
  settings.page_size = 2;
  memory.set_input("n\r\n\r\n");
  show("1\n2\n3\n4\n5\n6\n");
  EXPECT_FALSE(shown_all);
  EXPECT_EQ(output(),
            "1\n2\n Enough text printed (yes) ?\r\n3\n4\n Enough text printed (yes) ?\r\n");
}

TEST_F(PagerTest, PageSizeOneAsksAfterEveryLineAndALastLineNeedsNoLineFeed) {
  settings.page_size = 1;
  memory.set_input("n\r\nN\r\n");
  // "c" has no line feed, so it doesn't complete a page and no third question follows.
  show("a\nb\nc");
  EXPECT_TRUE(shown_all);
  EXPECT_EQ(output(), "a\n Enough text printed (yes) ?\r\nb\n Enough text printed (yes) ?\r\nc");
}

TEST_F(PagerTest, AtTheEndOfInputTheDisplayStops) {
  settings.page_size = 1;
  show("a\nb\n");
  EXPECT_FALSE(shown_all);
  EXPECT_EQ(output(), "a\n Enough text printed (yes) ?\r\n");
}

}  // namespace
}  // namespace zop::testing
