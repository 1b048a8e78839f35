/*
 * Applies presets as plain overwrites of the settings record. Fields a function does not name keep
 * their value, so where presets overlap the last call wins: apply_preset_1() after method 1 leaves
 * `division_size` at 24, the reverse order at 2.
 */
#include "encoder/engine_settings.h"

namespace zop::encoder {

namespace {
struct MethodPreset {
  uint8_t main_size;
  uint8_t division_size;
  uint8_t engine_h4;
  uint16_t dictionary_size;
  bool sets_compress_only;
};

// Methods 1..5; index 4 is also every other character.
constexpr MethodPreset kMethodPresets[5] = {
    {255, 2, 2, 6, true},
    {0, 2, 2, 22, true},
    {1, 2, 2, 66, true},
    {1, 2, 2, 222, false},
    {4, 62, 62, 65535, false},
};
}  // namespace

void apply_method(EngineSettings& settings, char method) {
  // '5' and every other character outside 1..4 land on index 4, whose numbers equal the defaults
  // of EngineSettings.
  int index = (method >= '1' && method <= '4') ? method - '1' : 4;
  const MethodPreset& preset = kMethodPresets[index];
  settings.main_size = preset.main_size;
  settings.division_size = preset.division_size;
  settings.engine_h4 = preset.engine_h4;
  settings.dictionary_size = preset.dictionary_size;
  // The flag is only ever raised here; a method without it leaves an earlier true in place.
  if (preset.sets_compress_only) settings.compress_only = true;
  if (method == '0') settings.store_only = true;
}

void apply_preset_1(EngineSettings& settings) {
  settings.format.word_size = 316;
  settings.format.engine_hz = 27;
  settings.engine_h0 = 7;
  settings.engine_h3 = 132;
  settings.division_size = 24;
  settings.engine_h4 = 3;
  settings.block_margin = 2939;
  settings.analysis.equal_run_threshold = 10;
  settings.preset_1 = true;
}

void apply_preset_2(EngineSettings& settings) {
  settings.engine_h5 = 33;
  settings.format.word_size = 1024;
  // Replaces the low byte alone: the default 265 (0x0109) becomes 259 (0x0103).
  settings.engine_h0 = static_cast<uint16_t>((settings.engine_h0 & 0xFF00) | 3);
  settings.division_size = 2;
  settings.engine_h4 = 3;
  settings.compress_only = true;
}

void apply_preset_0(EngineSettings& settings) {
  settings.format.old_format = true;
  settings.format.engine_hz = codec::kOldPairSplitThreshold;
}

}  // namespace zop::encoder
