// The overwrite and delete queries: when a condition of the -o or -d table
// asks, the user is shown the file and the condition and answers y, n, a, s,
// g or q. The always and skip-always answers are remembered per verb for the
// rest of the run, so one QueryDialogue serves a whole run.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "catalogue/condition_table.h"

namespace zop::services {
class Console;
}
namespace zop::host {
struct NameRecord;
}

namespace zop::catalogue {

// Where the destinations of the run are: the add family writes into the
// archive, the extract family into a directory.
enum class QueryPlace : uint8_t { kArchive, kDirectory };
// Which table decides: -o (overwrite or create) or -d (delete the source).
enum class ConditionUse : uint8_t { kOverwrite, kRemove };

inline constexpr std::string_view kInThisArchive = " in this archive";
inline constexpr std::string_view kInThisDirectory = " in this directory";
inline constexpr std::string_view kQueryAnswers = " (y/n/a/s/g/q)? ";
inline constexpr std::string_view kAnswerHelp =
    "Answers may be Yes,No,Always yes,always Skip,Global yes,Quit";

class QueryDialogue {
 public:
  QueryDialogue(services::Console& console, QueryPlace place) : console_(console), place_(place) {}

  // Evaluates the table; when a condition queries, asks about `file` (the
  // disk file for the add family, the destination for the extract family).
  // True: proceed (overwrite, create or delete); false: skip. The answer q
  // takes the error exit; at the end of standard input a query is answered
  // s and the run is marked as failed.
  bool decide(const ConditionTable& table, ConditionUse use, bool destination_exists,
              FileFacts destination, FileFacts source, const host::NameRecord& file);

 private:
  enum class Verb : uint8_t { kOverwrite, kCreate, kRemove };
  enum class Remembered : uint8_t { kNothing, kAlways, kSkipAlways };

  bool ask(Verb verb, std::string_view message, const host::NameRecord& file);

  services::Console& console_;
  QueryPlace place_;
  bool first_query_ = true;
  std::array<Remembered, 3> remembered_{};
};

}  // namespace zop::catalogue
