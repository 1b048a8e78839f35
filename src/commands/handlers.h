// The command handlers, one per command letter. A handler owns the run from
// the end of start-up: it sets its command defaults, selects files, does its
// work through the services, and ends through one of the exits of
// services/program_exit.h (returning is the normal exit with no message).
#pragma once

namespace zop::commands {

struct CommandRun;

void add_files(CommandRun& run);           // A
void delete_files(CommandRun& run);        // D
void extract_files(CommandRun& run);       // E
void freshen_files(CommandRun& run);       // F
void garble_files(CommandRun& run);        // G
void list_files(CommandRun& run);          // L
void move_files(CommandRun& run);          // M
void rename_files(CommandRun& run);        // N
void remove_paths(CommandRun& run);        // R
void sample_files(CommandRun& run);        // S
void test_files(CommandRun& run);          // T
void update_files(CommandRun& run);        // U
void verbose_list_files(CommandRun& run);  // V
void extract_with_paths(CommandRun& run);  // X

}  // namespace zop::commands
