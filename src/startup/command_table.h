// The command table: the fourteen command letters, each bound to its handler.
#pragma once

#include <span>
#include <string_view>

namespace zop::commands {
struct CommandRun;
}

namespace zop::startup {

inline constexpr std::string_view kCommandLetters = "ADEFGLMNRSTUVX";

using CommandHandler = void (*)(commands::CommandRun& run);

struct CommandEntry {
  char letter;
  CommandHandler handler;
};

std::span<const CommandEntry> command_table();

// The entry of an upper-case letter, or null.
const CommandEntry* find_command(std::span<const CommandEntry> table, char letter);

}  // namespace zop::startup
