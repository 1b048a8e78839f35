/*
 * Decides whether a file is overwritten, created or deleted, and asks on the console only when the
 * condition table leaves it open. decide evaluates the table and returns at once on a firm
 * decision; otherwise it picks the verb and hands over to ask. ask shows the file and the
 * condition, then uses the answer remembered for that verb or repeats the question until a key
 * settles it. Remembered answers stay in the object across calls.
 */
#include "catalogue/query_dialogue.h"

#include "host/name_record.h"
#include "services/console.h"
#include "services/program_exit.h"

namespace zop::catalogue {

namespace {

// The verbs, each ". " and a word whose last letter gives way to "ing".
constexpr std::array<std::string_view, 3> kVerbs = {". Overwrite", ". Create", ". Delete"};
constexpr char kDash = '-';
// A backspace over the verb's last letter, then the -ing ending.
constexpr std::string_view kIngEnding = "\bing.";
// A backspace over that full stop.
constexpr std::string_view kSkippedEnding = "\b skipped.";

}  // namespace

bool QueryDialogue::decide(const ConditionTable& table, ConditionUse use, bool destination_exists,
                           FileFacts destination, FileFacts source, const host::NameRecord& file) {
  Evaluation evaluation = evaluate_conditions(table, destination_exists, destination, source);
  if (evaluation.decision != Decision::kQuery) return evaluation.decision == Decision::kProceed;
  // A removal keeps its verb whether or not a destination exists; only the other use looks at
  // destination_exists.
  Verb verb = use == ConditionUse::kRemove ? Verb::kRemove
              : destination_exists         ? Verb::kOverwrite
                                           : Verb::kCreate;
  return ask(verb, condition_message(evaluation.condition, destination, source), file);
}

bool QueryDialogue::ask(Verb verb, std::string_view message, const host::NameRecord& file) {
  console_.file_name(file);
  console_.text(message);
  if (first_query_) {
    console_.text(place_ == QueryPlace::kArchive ? kInThisArchive : kInThisDirectory);
    first_query_ = false;
  }
  std::string_view verb_text = kVerbs[static_cast<size_t>(verb)];
  Remembered& remembered = remembered_[static_cast<size_t>(verb)];
  if (remembered != Remembered::kNothing) {
    console_.character(kDash);
    // Without its full stop the verb follows the dash: ". Delete" shows as "- Deleting.", and a
    // remembered skip turns that into "- Deleting skipped."
    console_.text(verb_text.substr(1));
    console_.text(kIngEnding);
    if (remembered == Remembered::kSkipAlways) console_.text(kSkippedEnding);
    console_.line_end();
    return remembered == Remembered::kAlways;
  }
  for (;;) {
    console_.text(verb_text);
    services::Answer answer = console_.ask(kQueryAnswers, services::AtEndOfInput::kSkip);
    if (!answer.empty) {
      switch (answer.key) {
        case 'y':
          return true;
        case 'n':
          return false;
        case 'a':  // "g" arrives as "a", with every later question answered "a"
          remembered = Remembered::kAlways;
          return true;
        case 's':
          remembered = Remembered::kSkipAlways;
          return false;
        case 'q':
          services::error_exit();
        // An unknown key leaves only the switch, so like an empty answer it prints the help and
        // asks again.
        default:
          break;
      }
    }
    console_.text(kAnswerHelp);
  }
}

}  // namespace zop::catalogue
