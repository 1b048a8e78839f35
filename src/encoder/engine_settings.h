// Every setting that tunes the compressor, with its default. The option parser
// fills the program's settings record; the add command copies the engine part
// into this struct for the encoder.
#pragma once

#include <cstdint>

#include "codec/format_settings.h"

namespace zop::encoder {

struct EngineSettings {
  codec::FormatSettings format;      // word_size (-hc), engine_hz (-hz), old_format (-0)
  uint16_t dictionary_size = 65535;  // -e: further triple-chain candidates per deep search
  uint8_t division_size = 62;        // -t: division candidates (distance, literal alphabets)
  uint8_t main_size = 4;             // -z stored as number - 1; 255 switches pair-split off
  uint16_t engine_h0 = 265;          // -h0: low 8 bits are the distance cost base
  uint16_t engine_h3 = 255;          // -h3: shortest one-symbol run that makes a candidate
  uint8_t engine_h4 = 62;            // -h4: division candidates of the token alphabet
  uint8_t engine_h5 = 0;             // -h5: length-map limit, 0 = off
  uint16_t block_margin = 5;         // capacity margin of the block encoder; 2939 with -1
  bool compress_only = false;        // -c
  bool no_progress = false;          // -p
  bool store_only = false;           // -m0
  bool strong_method = false;        // -hx: the strong method beside the written one
  codec::AnalysisSettings analysis;  // equal-run threshold (10 with -1), extra-bit charge
  bool preset_1 = false;             // -1 given: the extra-bit charge starts one lower

  uint8_t distance_cost_base() const { return static_cast<uint8_t>(engine_h0 & 0xFF); }
};

// Method presets -m1 .. -m5 (any other character acts as 5; '0' also stores).
void apply_method(EngineSettings& settings, char method);
void apply_preset_1(EngineSettings& settings);
void apply_preset_2(EngineSettings& settings);
void apply_preset_0(EngineSettings& settings);

}  // namespace zop::encoder
