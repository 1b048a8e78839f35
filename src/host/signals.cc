#include "host/signals.h"

#include <csignal>

namespace zop::host {
namespace {

// The one piece of process state a signal handler may touch.
volatile std::sig_atomic_t break_flag = 0;

void record_break(int) { break_flag = 1; }

constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void install_break_handlers() {
  struct sigaction action = {};
  action.sa_handler = record_break;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART
  for (int signal_number : kBreakSignals) sigaction(signal_number, &action, nullptr);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool break_recorded() { return break_flag != 0; }

void clear_recorded_break() { break_flag = 0; }

}  // namespace zop::host
