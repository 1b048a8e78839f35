// The number syntax of the numeric options: digits into a running value; a
// "k" or "K" multiplies the value read since the start or the previous "k" by
// 1024 and makes it the kilo part (replacing an earlier one), the running
// value restarting at 0. The number ends at the first other character, which
// is not used. The result is kilo part plus running value (32-bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zop::startup {

// Reads a number from the start of `text`; `used` receives the characters used.
uint32_t scan_number(std::string_view text, size_t& used);

// A 16-bit setting: raised to the minimum, then the low 16 bits, replaced by
// the maximum when they are not below it.
uint16_t narrow_number(uint32_t value, uint16_t minimum, uint16_t maximum);

// A 32-bit setting: raised to the minimum, no maximum.
inline uint32_t wide_number(uint32_t value, uint32_t minimum) {
  return value < minimum ? minimum : value;
}

}  // namespace zop::startup
