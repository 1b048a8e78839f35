// The settings that shape a compressed stream without being recorded in it:
// a stream decodes only with the values it was encoded with.
#pragma once

#include <cstdint>

#include "codec/stream_format.h"

namespace zop::codec {

struct FormatSettings {
  uint16_t word_size = kDefaultWordSize;           // -hc
  uint8_t engine_hz = kDefaultPairSplitThreshold;  // -hz, pair-split threshold
  bool old_format = false;                         // -0
};

// Settings of the analysis decode that the add command's optimisation passes
// hand to the decoder.
struct AnalysisSettings {
  int8_t extra_bit_charge = 1;      // 1 first pass (0 with -1), lowered for the second
  uint16_t equal_run_threshold = 64;  // 10 with -1
  // The token file goes to its sink in pieces of this many bytes (32 KiB
  // halves; smaller where a pass reads it while it is written).
  uint32_t token_piece_bytes = 32768;
  // Also after every block, so that a pass reading the token file as it is
  // written can go on with a block as soon as it is decoded.
  bool token_piece_per_block = false;
};

}  // namespace zop::codec
