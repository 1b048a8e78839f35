// Length of the common prefix of two byte ranges, eight bytes at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace zop::encoder {

inline uint32_t common_prefix(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t k = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (k + 8 <= limit) {
      uint64_t x;
      uint64_t y;
      std::memcpy(&x, a + k, 8);
      std::memcpy(&y, b + k, 8);
      if (x != y) return k + static_cast<uint32_t>(std::countr_zero(x ^ y) >> 3);
      k += 8;
    }
  }
  while (k < limit && a[k] == b[k]) ++k;
  return k;
}

}  // namespace zop::encoder
