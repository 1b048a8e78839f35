// Distance and long-length values as symbols of the distance alphabet with
// their extra bits, in the current and in the old compatible format.
#pragma once

#include <cstdint>

namespace zop::encoder {

// One symbol and, for class-coded symbols, its extra bits.
struct CodedValue {
  uint8_t symbol = 0;
  uint8_t extra_class = 0;  // number of extra bits; 0 = none
  uint16_t extra_bits = 0;
};

// The distance value d (distance - 1). The current format uses the relative
// symbols around `last_distance` (the previous match's d) when d is not
// direct; the old format has no relative symbols.
CodedValue code_distance(uint16_t d, uint16_t last_distance, bool old_format);

// A value in its class form (current format: values from 64 on; old format:
// from 80 on), or as itself below the direct limit.
CodedValue code_value(uint16_t value, bool old_format);

// The long value g (match length - 33) of a long match.
CodedValue code_long_value(uint16_t g, bool old_format);

}  // namespace zop::encoder
