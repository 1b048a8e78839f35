// The program's entry: one command's run over a host, returning the exit
// status. main() runs it over the POSIX host; tests run it over the
// in-memory and fault-injecting hosts.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/host.h"
#include "startup/command_table.h"

namespace zop::startup {

// `arguments` are the program's arguments (UTF-8), without the program name.
int run_zop(host::Host& host, const std::vector<std::string>& arguments);
// The same with another command table (tests give handlers of their own).
int run_zop(host::Host& host, const std::vector<std::string>& arguments,
            std::span<const CommandEntry> commands);

}  // namespace zop::startup
