// The round-trip target's input: nine bytes of settings, then the payload.
// The settings are applied in the order a command line would give them:
// the method, the presets, then the single options.
//
//   0  bits 0-2 method -m1..-m5 (5-7: none), 3 -0, 4 -1, 5 -2, 6 -c, 7 solid
//   1  bits 0-2 -hc from kRoundTripWordSizes (0: none), bits 3-7 -hz (0: none)
//   2  -e (0: none)            3  -t (0: none)
//   4  -z (0: none, 1: -z0)    5  -h5 (0: none)
//   6  bits 0-6 dictionary length in 128-byte units (0: none), cut from the
//      payload's start; bit 7: the data starts after the dictionary
//   7  bits 0-1 pieces (1 + value % 3), bits 2-7 where the cuts fall
//   8  bits 0-1 copies of the payload, to reach the window's wrap; bit 2 -hx
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/engine_settings.h"

namespace zop::fuzz {

inline constexpr size_t kRoundTripSettingBytes = 9;
inline constexpr size_t kMaxRoundTripPayload = 32 * 1024;
inline constexpr std::array<uint16_t, 8> kRoundTripWordSizes = {0, 1, 2, 3, 100, 316, 32768, 65535};

struct RoundTripCase {
  encoder::EngineSettings settings;
  bool solid = false;
  std::vector<uint8_t> dictionary;
  std::vector<std::vector<uint8_t>> pieces;
};

inline void apply_round_trip_settings(const uint8_t* b, encoder::EngineSettings& s) {
  if ((b[0] & 7) < 5) encoder::apply_method(s, static_cast<char>('1' + (b[0] & 7)));
  if (b[0] & 0x08) encoder::apply_preset_0(s);
  if (b[0] & 0x10) encoder::apply_preset_1(s);
  if (b[0] & 0x20) encoder::apply_preset_2(s);
  if (b[0] & 0x40) s.compress_only = true;
  if (kRoundTripWordSizes[b[1] & 7] != 0) s.format.word_size = kRoundTripWordSizes[b[1] & 7];
  if ((b[1] >> 3) != 0) s.format.engine_hz = static_cast<uint8_t>(2 + (b[1] >> 3) * 2 % 61);
  if (b[2] != 0) s.dictionary_size = static_cast<uint16_t>(std::min(4 + (b[2] - 1) * 257, 65535));
  if (b[3] != 0) s.division_size = static_cast<uint8_t>(2 + b[3] % 61);
  if (b[4] != 0) s.main_size = static_cast<uint8_t>(b[4] - 2);  // -z<n> keeps n - 1
  if (b[5] != 0) s.engine_h5 = static_cast<uint8_t>(2 + b[5] % 61);
  if (b[8] & 0x04) s.strong_method = true;
}

inline bool take_round_trip(const uint8_t* data, size_t size, RoundTripCase& out) {
  if (size < kRoundTripSettingBytes) return false;
  const uint8_t* b = data;
  apply_round_trip_settings(b, out.settings);
  out.solid = (b[0] & 0x80) != 0;

  const uint8_t* payload = data + kRoundTripSettingBytes;
  const size_t payload_size = std::min(size - kRoundTripSettingBytes, kMaxRoundTripPayload);
  const size_t dictionary_size = std::min<size_t>((b[6] & 0x7F) * 128u, payload_size);
  out.dictionary.assign(payload, payload + dictionary_size);
  const size_t data_start = (b[6] & 0x80) ? dictionary_size : 0;

  std::vector<uint8_t> whole;
  for (int copy = 0; copy <= (b[8] & 3); ++copy) {
    whole.insert(whole.end(), payload + data_start, payload + payload_size);
  }
  const size_t pieces = 1 + (b[7] & 3) % 3;
  size_t cuts[3] = {0, whole.size(), whole.size()};
  if (pieces >= 2) cuts[1] = whole.size() * (1 + ((b[7] >> 2) & 7)) / 9;
  if (pieces == 3) cuts[2] = cuts[1] + (whole.size() - cuts[1]) * (1 + (b[7] >> 5)) / 9;
  size_t start = 0;
  for (size_t i = 0; i < pieces; ++i) {
    const size_t end = i + 1 < pieces ? cuts[i + 1] : whole.size();
    out.pieces.emplace_back(whole.begin() + static_cast<std::ptrdiff_t>(start),
                            whole.begin() + static_cast<std::ptrdiff_t>(end));
    start = end;
  }
  return true;
}

}  // namespace zop::fuzz
