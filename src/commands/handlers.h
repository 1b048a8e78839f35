// The command handlers, one per command letter. A handler owns the run from
// the end of start-up: it sets its command defaults, selects files, does its
// work through the services, and ends through one of the exits of
// services/program_exit.h (returning is the normal exit with no message).
#pragma once

namespace zop::startup {
struct Run;
}

namespace zop::commands {

void add_files(startup::Run& run);           // A
void delete_files(startup::Run& run);        // D
void extract_files(startup::Run& run);       // E
void freshen_files(startup::Run& run);       // F
void garble_files(startup::Run& run);        // G
void list_files(startup::Run& run);          // L
void move_files(startup::Run& run);          // M
void rename_files(startup::Run& run);        // N
void remove_paths(startup::Run& run);        // R
void sample_files(startup::Run& run);        // S
void test_files(startup::Run& run);          // T
void update_files(startup::Run& run);        // U
void verbose_list_files(startup::Run& run);  // V
void extract_with_paths(startup::Run& run);  // X

}  // namespace zop::commands
