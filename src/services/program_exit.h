// The three ways out of a run. Each unwinds to the run's entry (run_zop),
// which runs the exit sequence and returns the exit status, so that commands
// can run in-process over a test host.
#pragma once

#include <string>

namespace zop::services {

enum class ExitMode {
  kNormal,     // the exit sequence; the backup of -hk is deleted
  kError,      // the exit sequence; the backup of -hk stays; exit status 2
  kImmediate,  // the message only, no clean-up; used for "\r\nNothing to do!" (status 1)
};

struct ProgramExit {
  ExitMode mode;
  std::string message;  // printed with a line end after the clean-up
};

[[noreturn]] inline void normal_exit(std::string message = {}) {
  throw ProgramExit{ExitMode::kNormal, std::move(message)};
}
[[noreturn]] inline void error_exit(std::string message = {}) {
  throw ProgramExit{ExitMode::kError, std::move(message)};
}
[[noreturn]] inline void immediate_exit(std::string message) {
  throw ProgramExit{ExitMode::kImmediate, std::move(message)};
}

inline constexpr const char* kBreakMessage = "\r\n  Break signaled!";
inline constexpr const char* kMemoryMessage = "\r\nFree memory too small";

}  // namespace zop::services
