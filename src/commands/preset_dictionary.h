// The preset dictionary of -hu as the passes and the decoders of a run take it:
// the first bytes of the dictionary file, as many as the window can hold.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/entry_verifier.h"
#include "commands/command_run.h"

namespace zop::commands {

// Empty when no dictionary file was given.
std::vector<uint8_t> preset_dictionary(CommandRun& run);

// How the recovery of -hr decodes the data it checks: as the run's decoder
// does (-hc, -hz, -0, -ho, -hu). Empty of everything when -hr is off.
catalogue::VerifierSettings recovery_decoding(CommandRun& run);

}  // namespace zop::commands
