// The overwrite and delete queries over the in-memory host: every text of
// the dialogue, the remembered answers and the end of standard input.
#include "catalogue/query_dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/console.h"
#include "services/program_exit.h"
#include "support/memory_host.h"

namespace zop::catalogue {
namespace {

// Tests add or subtract 1 to make a destination newer or older than the source.
constexpr uint32_t kStamp = 0x2E851000;  // some date and time
constexpr FileFacts kSource{kStamp, 100};

// Takes the option text without its -o or -d letter, so "nq" stands for -onq. Parsing starts from
// an empty table, not from the default conditions.
ConditionTable table_of(std::string_view option_text) {
  ConditionTable table;
  parse_conditions(option_text, table);
  return table;
}

// The defaults describe an existing destination with the date and length of the source, so a test
// names only what differs. Designated initialisers must follow the order of these members.
struct Query {
  ConditionTable table = default_overwrite_conditions();
  ConditionUse use = ConditionUse::kOverwrite;
  bool exists = true;
  FileFacts destination = kSource;
};

// One run's dialogue: a console over the memory host, answers from its input.
class Dialogue {
 public:
  // The console is built from host_, settings_ and failure_, and the dialogue from the console.
  // Members are initialised in declaration order, so those three must stay declared before
  // console_, and console_ before dialogue_. file_.path points into this same object, so a copy of
  // a Dialogue would still refer to the path of the one it was copied from.
  explicit Dialogue(std::string input, QueryPlace place = QueryPlace::kDirectory)
      : console_(host_, settings_, failure_), dialogue_(console_, place) {
    host_.set_input(input);
    file_.set_name("README.TXT");
    path_.assign("SUB\\");
    file_.path = &path_;
  }

  // The source side is fixed to kSource and the file to SUB\README.TXT; a query varies the table,
  // the use and the destination.
  bool decide(const Query& query) {
    return dialogue_.decide(query.table, query.use, query.exists, query.destination, kSource,
                            file_);
  }
  std::string output() const { return host_.output(); }
  bool failure() const { return failure_; }
  // Returned by reference, so a test can switch assume_yes on beforehand or see that an answer did
  // so.
  services::ConsoleSettings& settings() { return settings_; }
  // Shows how much of the input the queries consumed, which tells a remembered answer from one
  // that was read.
  std::string unread_input() const { return host_.unread_input(); }

 private:
  fixtures::MemoryHost host_;
  services::ConsoleSettings settings_;
  bool failure_ = false;
  services::Console console_;
  QueryDialogue dialogue_;
  host::NameRecord file_;
  host::PathBuffer path_;
};

// A query prints kFile, the state of the destination, the verb and then kAsk. The line end in kAsk
// appears even when no answer is read, as with assume_yes or an empty input.
const std::string kFile = "SUB\\README.TXT   ";
const std::string kAsk = " (y/n/a/s/g/q)? \r\n";

TEST(QueryDialogue, TheFirstConditionThatAsksNamesItselfAndThePlaceOnlyOnce) {
  struct Case {
    const char* name;
    Query query;
    std::string input;
    bool proceed;
    std::string output;
  };
  const std::vector<Case> cases = {
      // Condition 1 asks before any date comparison is made.
      {"default table, equal date",
       {},
       "y\n",
       true,
       kFile + "already exists in this directory. Overwrite" + kAsk},
      {"-oq, destination missing",
       {.table = table_of("q"), .exists = false},
       "n\n",
       false,
       kFile + "doesn't exist in this directory. Create" + kAsk},
      {"-onq, equal date",
       {.table = table_of("nq")},
       "Y\n",
       true,
       kFile + "is the same date in this directory. Overwrite" + kAsk},
      {"-onq, newer destination",
       {.table = table_of("nq"), .destination = {kStamp + 1, 100}},
       "n\n",
       false,
       kFile + "was newer in this directory. Overwrite" + kAsk},
      {"-oLq, equal length",
       {.table = table_of("lq")},
       "y\n",
       true,
       kFile + "is the same length in this directory. Overwrite" + kAsk},
      {"-dq",
       {.table = table_of("q"), .use = ConditionUse::kRemove},
       "y\n",
       true,
       kFile + "already exists in this directory. Delete" + kAsk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Dialogue for each case, because the place is named only in the first query and
    // remembered answers would carry over into the next case.
    Dialogue dialogue(c.input);
    EXPECT_EQ(dialogue.decide(c.query), c.proceed);
    EXPECT_EQ(dialogue.output(), c.output);
    EXPECT_FALSE(dialogue.failure());
  }
}

TEST(QueryDialogue, ConditionsThatDoNotAskReadNoInputAndPrintNothing) {
  struct Case {
    const char* name;
    Query query;
    bool proceed;
  };
  const std::vector<Case> cases = {
      {"-o1q0: a missing destination is skipped",
       {.table = table_of("1q0"), .exists = false},
       false},
      {"-on: the same date is skipped", {.table = table_of("n")}, false},
      {"-on: an older destination is overwritten",
       {.table = table_of("n"), .destination = {kStamp - 1, 100}},
       true},
      {"default: a missing destination is created", {.exists = false}, true},
      {"default delete table",
       {.table = default_delete_conditions(), .use = ConditionUse::kRemove},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The waiting "y" would be consumed by an unwanted question, so finding it unread shows that
    // the table alone decided.
    Dialogue dialogue("y\n");
    EXPECT_EQ(dialogue.decide(c.query), c.proceed);
    EXPECT_EQ(dialogue.output(), "");
    EXPECT_EQ(dialogue.unread_input(), "y\n");
  }
}

// The same table skips a missing destination without asking. Only the existing file reaches the
// question, here with the archive named as the place.
TEST(QueryDialogue, OneOOneQZeroStillAsksAboutExistingFiles) {
  Dialogue dialogue("y\n", QueryPlace::kArchive);
  EXPECT_TRUE(dialogue.decide({.table = table_of("1q0")}));
  EXPECT_EQ(dialogue.output(), kFile + "already exists in this archive. Overwrite" + kAsk);
}

// The answer "a" settles the second overwrite, but creating is another verb and reads the "n". The
// backspace in "Overwrite\bing." puts the cursor back on the final e, so a terminal shows
// "Overwriting.".
TEST(QueryDialogue, AlwaysIsRememberedForItsVerbOnly) {
  Dialogue dialogue("a\nn\n");
  Query create{.table = table_of("q"), .exists = false};
  EXPECT_TRUE(dialogue.decide({}));
  EXPECT_TRUE(dialogue.decide({}));  // no input read
  EXPECT_FALSE(dialogue.decide(create));
  EXPECT_EQ(dialogue.output(), kFile + "already exists in this directory. Overwrite" + kAsk +
                                   kFile + "already exists- Overwrite\bing.\r\n" + kFile +
                                   "doesn't exist. Create" + kAsk);
}

// The first call reads "s" and the next two are refused without reading. The second backspace goes
// over the full stop, so the screen shows "Deleting skipped.".
TEST(QueryDialogue, SkipAlwaysReportsEachLaterDeletionAsSkipped) {
  Dialogue dialogue("s\ny\n");
  Query remove{.table = table_of("q"), .use = ConditionUse::kRemove};
  EXPECT_FALSE(dialogue.decide(remove));
  EXPECT_FALSE(dialogue.decide(remove));
  EXPECT_FALSE(dialogue.decide(remove));
  const std::string skipped = kFile + "already exists- Delete\bing.\b skipped.\r\n";
  EXPECT_EQ(dialogue.output(),
            kFile + "already exists in this directory. Delete" + kAsk + skipped + skipped);
  EXPECT_EQ(dialogue.unread_input(), "y\n");
}

// The empty line and the "x" each bring the help and a new question, which repeats the verb but
// not the file name or the condition. The third answer, "n", ends the loop.
TEST(QueryDialogue, EnterAndOtherAnswersAskAgainAfterTheAnswerHelp) {
  Dialogue dialogue("\nx\nn\n");
  EXPECT_FALSE(dialogue.decide({}));
  const std::string help = "Answers may be Yes,No,Always yes,always Skip,Global yes,Quit";
  EXPECT_EQ(dialogue.output(), kFile + "already exists in this directory. Overwrite" + kAsk + help +
                                   ". Overwrite" + kAsk + help + ". Overwrite" + kAsk);
}

// Unlike "a", this answer sets assume_yes in the shared settings, so it also covers the other
// verb. The later query is still printed in full.
TEST(QueryDialogue, GlobalYesAnswersEveryLaterQuestionWithoutInput) {
  Dialogue dialogue("g\n");
  Query create{.table = table_of("q"), .exists = false};
  EXPECT_TRUE(dialogue.decide({}));
  EXPECT_TRUE(dialogue.decide(create));
  EXPECT_TRUE(dialogue.settings().assume_yes);
  EXPECT_EQ(dialogue.output(), kFile + "already exists in this directory. Overwrite" + kAsk +
                                   kFile + "doesn't exist. Create" + kAsk);
}

TEST(QueryDialogue, AssumeYesStillPrintsTheQuery) {
  Dialogue dialogue("");
  dialogue.settings().assume_yes = true;
  EXPECT_TRUE(dialogue.decide({}));
  EXPECT_EQ(dialogue.output(), kFile + "already exists in this directory. Overwrite" + kAsk);
  // The input is empty, so an attempt to read it would have set the failure flag. With assume_yes
  // nothing is read.
  EXPECT_FALSE(dialogue.failure());
}

// Quitting leaves decide by an exception instead of a return value, with an empty message because
// the user asked for it.
TEST(QueryDialogue, QuitTakesTheErrorExit) {
  Dialogue dialogue("q\n");
  try {
    dialogue.decide({});
    FAIL() << "no exit";
  } catch (const services::ProgramExit& exit) {
    EXPECT_EQ(exit.mode, services::ExitMode::kError);
    EXPECT_EQ(exit.message, "");
  }
}

// An exhausted input acts like the answer "s": the second query is refused without another
// question. The difference is the failure flag, which "s" does not need.
TEST(QueryDialogue, TheEndOfInputSkipsAlwaysAndMarksTheRunFailed) {
  Dialogue dialogue("");
  EXPECT_FALSE(dialogue.decide({}));
  EXPECT_FALSE(dialogue.decide({}));
  EXPECT_TRUE(dialogue.failure());
  EXPECT_EQ(dialogue.output(), kFile + "already exists in this directory. Overwrite" + kAsk +
                                   kFile + "already exists- Overwrite\bing.\b skipped.\r\n");
}

}  // namespace
}  // namespace zop::catalogue
