// The position record: what the match finder leaves for the parse at every
// input position. Records live in a table of two chunks of 1024 positions;
// the record of input position p is entry p mod 2048, so the two halves
// alternate between consecutive chunks.
#pragma once

#include <array>
#include <cstdint>

namespace zop::encoder {

inline constexpr uint32_t kChunkSize = 1024;
inline constexpr uint32_t kRecordCount = 2 * kChunkSize;
inline constexpr uint32_t kRecordMask = kRecordCount - 1;
inline constexpr int kShorterVariants = 7;

struct PositionRecord {
  // Cost class n of the chosen match (whole bytes of its bit cost); 0 = no
  // match here. Kept in a byte of its own so that every distance cost base
  // gives the right length n + gain.
  uint8_t cost_class = 0;
  uint8_t spare = 0;  // f: the spare eighths of the cost
  bool kept_out = false;
  // An instruction to the finder itself: search here again. The parse
  // ignores it.
  bool search_mark = false;
  uint16_t gain = 0;  // L - n
  // [0]: distance cost of the chosen match; [k]: of the match the finder
  // would use for length L - k.
  std::array<uint8_t, kShorterVariants + 1> distance_costs{};

  bool has_match() const { return cost_class != 0; }
  uint32_t length() const { return static_cast<uint16_t>(cost_class + gain); }
  // In eighths of a byte.
  int32_t value() const {
    return 8 * (static_cast<int32_t>(length()) - cost_class) + spare;
  }
};

using RecordTable = std::array<PositionRecord, kRecordCount>;

}  // namespace zop::encoder
