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

// Sixteen bytes, so that a record's place in the table is a shift away.
struct alignas(16) PositionRecord {
  // Cost class n of the chosen match (whole bytes of its bit cost); 0 = no
  // match here. A large distance cost base can make n exceed the length.
  uint8_t cost_class = 0;
  uint8_t spare = 0;  // f: the spare eighths of the cost
  bool kept_out = false;
  // An instruction to the finder itself: search here again. The parse
  // ignores it.
  bool search_mark = false;
  uint16_t match_length = 0;  // L, of a record with a match
  // [0]: distance cost of the chosen match; [k]: of the match the finder
  // would use for length L - k.
  std::array<uint8_t, kShorterVariants + 1> distance_costs{};

  bool has_match() const { return cost_class != 0; }
  uint32_t length() const { return match_length; }
  // In eighths of a byte.
  int32_t value() const { return 8 * (static_cast<int32_t>(length()) - cost_class) + spare; }
};

using RecordTable = std::array<PositionRecord, kRecordCount>;

}  // namespace zop::encoder
