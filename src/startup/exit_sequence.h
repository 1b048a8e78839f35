// The exit sequence: the only way a run ends once start-up has begun.
#pragma once

#include "services/program_exit.h"

namespace zop::startup {

struct Run;

// Exit statuses: the command ran to its end and everything passed; it ran
// to its end but something failed or was skipped through an error; it took
// the error exit.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitSomethingFailed = 1;
inline constexpr int kExitError = 2;

// Runs the clean-up for the exit that ended the run, prints its message and
// a line end, and returns the exit status. Each clean-up step runs at most
// once: an Abort answered during the clean-up switches to the error mode and
// the sequence goes on with the steps not yet begun. The immediate exit only
// prints its message (status 1: it reports "\r\nNothing to do!").
int finish_run(Run& run, services::ProgramExit exit);

}  // namespace zop::startup
