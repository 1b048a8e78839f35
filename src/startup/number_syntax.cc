/*
 * Turns option digits into numbers: "2k512" gives 2 * 1024 + 512 = 2560, and an empty text gives 0
 * with nothing used.
 */
#include "startup/number_syntax.h"

namespace zop::startup {

uint32_t scan_number(std::string_view text, size_t& used) {
  uint32_t kilo_part = 0;
  uint32_t running = 0;
  used = 0;
  for (; used < text.size(); ++used) {
    char c = text[used];
    if (c >= '0' && c <= '9') {
      running = running * 10 + static_cast<uint32_t>(c - '0');
    } else if (c == 'k' || c == 'K') {
      kilo_part = running * 1024;
      running = 0;
    } else {
      break;
    }
  }
  return kilo_part + running;
}

uint16_t narrow_number(uint32_t value, uint16_t minimum, uint16_t maximum) {
  if (value < minimum) value = minimum;
  // 70000 is cut to 4464 before it is compared with the maximum.
  uint16_t low_bits = static_cast<uint16_t>(value & 0xFFFF);
  return low_bits < maximum ? low_bits : maximum;
}

}  // namespace zop::startup
