// What a match is worth. A match of length L at distance d costs
// bsr(d) + base bits, plus 4 + bsr(L - 64) when L > 64, counted in 8 bits
// (base = low byte of engine_h0). Its cost class n = ceil(bits / 8), at least
// 1, and its spare eighths f = 8n - bits (3 bits). Its value, the bytes it
// saves, is (L - n) + f/8; values are held in eighths of a byte.
#pragma once

#include <bit>
#include <cstdint>

namespace zop::encoder {

inline constexpr uint32_t kLongCostLength = 64;  // lengths above this pay extra bits
inline constexpr uint32_t kLongCostBits = 4;

// Index of the highest set bit; 0 for 0.
inline uint8_t bsr(uint32_t x) {
  return x == 0 ? 0 : static_cast<uint8_t>(31 - std::countl_zero(x));
}

inline uint8_t distance_cost(uint32_t distance, uint8_t base) {
  return static_cast<uint8_t>(bsr(distance) + base);
}

struct MatchCost {
  uint8_t cost_class;  // n: whole bytes of the bit cost
  uint8_t spare;       // f: eighths of a byte left over, 0..7
};

inline MatchCost match_cost(uint32_t length, uint8_t distance_cost) {
  uint8_t bits = distance_cost;
  if (length > kLongCostLength) {
    bits = static_cast<uint8_t>(bits + kLongCostBits + bsr(length - kLongCostLength));
  }
  uint8_t n = static_cast<uint8_t>((bits + 7u) >> 3);
  if (n == 0) n = 1;
  return {n, static_cast<uint8_t>((8u * n - bits) & 7u)};
}

// The value in eighths of a byte: 8 (L - n) + f. Since 8n - f is the bit
// cost itself, that is 8L - bits, except that 0 bits still cost a whole byte.
inline int32_t match_value(uint32_t length, uint8_t distance_cost) {
  uint8_t bits = distance_cost;
  if (length > kLongCostLength) {
    bits = static_cast<uint8_t>(bits + kLongCostBits + bsr(length - kLongCostLength));
  }
  return 8 * static_cast<int32_t>(length) - (bits == 0 ? 8 : bits);
}

// engine_h5's length map: lengths below the limit are reduced to one of
// 3, 6, 9, 12, 18, 24. The map covers lengths up to 32; longer lengths (asked
// for only with a limit above 33) map to themselves.
inline constexpr uint8_t kLengthMap[33] = {0,  1,  2,  3,  3,  3,  6,  6,  6,  9,  9,
                                           9,  12, 12, 12, 12, 12, 12, 18, 18, 18, 18,
                                           18, 18, 24, 24, 24, 24, 24, 24, 24, 24, 24};

inline uint32_t map_length(uint32_t length, uint8_t limit) {
  if (length >= limit || length >= sizeof kLengthMap) return length;
  return kLengthMap[length];
}

}  // namespace zop::encoder
