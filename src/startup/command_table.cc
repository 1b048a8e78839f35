/*
 * Binds each command letter to its handler in a table fixed at compile time. Lookup is a linear
 * search over whichever table the caller passes, so it does not depend on the order of the
 * entries.
 */
#include "startup/command_table.h"

#include <algorithm>
#include <array>

#include "commands/handlers.h"

namespace zop::startup {

namespace {

constexpr std::array<CommandEntry, kCommandLetters.size()> kCommands = {{
    {'A', commands::add_files},
    {'D', commands::delete_files},
    {'E', commands::extract_files},
    {'F', commands::freshen_files},
    {'G', commands::garble_files},
    {'L', commands::list_files},
    {'M', commands::move_files},
    {'N', commands::rename_files},
    {'R', commands::remove_paths},
    {'S', commands::sample_files},
    {'T', commands::test_files},
    {'U', commands::update_files},
    {'V', commands::verbose_list_files},
    {'X', commands::extract_with_paths},
}};

constexpr bool letters_in_order() {
  for (size_t i = 0; i < kCommands.size(); ++i) {
    if (kCommands[i].letter != kCommandLetters[i]) return false;
  }
  return true;
}
// Keeps the table and kCommandLetters in step: a swapped letter stops the build, and so does a
// left-out entry, whose letter would be zero.
static_assert(letters_in_order());

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

const CommandEntry* find_command(std::span<const CommandEntry> table, char letter) {
  // The comparison is exact, so a lower-case letter finds nothing here.
  auto found = std::find_if(table.begin(), table.end(),
                            [letter](const CommandEntry& entry) { return entry.letter == letter; });
  // The pointer refers into the caller's table and is valid only as long as that storage.
  return found == table.end() ? nullptr : &*found;
}

}  // namespace zop::startup
