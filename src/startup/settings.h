// The settings record: one field per option with its default, in one part
// per floor that reads it; start-up's own options come on top. The option
// parser changes a field at the moment it meets the option; nothing resets
// the record during a run.
#pragma once

#include <string>

#include "commands/command_run.h"

namespace zop::startup {

struct Settings : commands::Settings {
  bool any_extension = false;       // -a: the archive keeps the extension typed
  std::string password;             // -g: exactly as typed; empty = garbling off
  bool ignore_environment = false;  // -+: ZOP_SW not used
};

}  // namespace zop::startup
