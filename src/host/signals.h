// Ctrl-Break on the host: SIGINT, SIGTERM and SIGHUP are only recorded, and
// their handlers are installed without restart, so that a blocked key read
// returns at once. SIGPIPE is ignored: output errors are ignored anyway.
#pragma once

namespace zop::host {

void install_break_handlers();
bool break_recorded();
void clear_recorded_break();

}  // namespace zop::host
