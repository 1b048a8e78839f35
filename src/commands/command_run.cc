/*
 * Resets per-entry state; the garbler restarts even when the checksum doesn't.
 */
#include "commands/command_run.h"

namespace zop::commands {

void CommandRun::start_entry(bool checksum_and_page) {
  if (checksum_and_page) {
    checksum.start();
    console.start_page();
  }
  garbler.restart();
}

}  // namespace zop::commands
