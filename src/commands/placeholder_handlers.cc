// Handlers of the commands that are not built yet: each prints nothing and
// returns, which ends the run normally. When a command family lands, its
// engineer moves that family's handlers out of this file into their own.
#include "commands/handlers.h"

namespace zop::commands {

void delete_files(startup::Run&) {}
void extract_files(startup::Run&) {}
void garble_files(startup::Run&) {}
void remove_paths(startup::Run&) {}
void sample_files(startup::Run&) {}
void test_files(startup::Run&) {}
void extract_with_paths(startup::Run&) {}

}  // namespace zop::commands
