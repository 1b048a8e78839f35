// A work area of bits, most significant bit of each byte first, addressed by
// a bit position that wraps at the area's size. Node streams and planes of a
// valid stream fit in the area; positions taken from a damaged stream may run
// past its end, and wrap instead of leaving it.
#pragma once

#include <cstdint>
#include <cstring>

#include "codec/work_area.h"

namespace zop::codec {

// The number of 1 bits in `word`, without a library call where the
// baseline instruction set has no population count.
inline uint32_t ones_in(uint64_t word) {
  word -= (word >> 1) & 0x5555555555555555ull;
  word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
  word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<uint32_t>((word * 0x0101010101010101ull) >> 56);
}

class BitArea {
 public:
  // `byte_size` must be a power of two.
  explicit BitArea(uint32_t byte_size)
      : bytes_(byte_size), byte_mask_(byte_size - 1), bit_capacity_(byte_size * 8) {}

  uint32_t bit_capacity() const { return bit_capacity_; }

  uint32_t get(uint32_t position) const {
    return (bytes_[(position >> 3) & byte_mask_] >> (~position & 7)) & 1;
  }

  // Stores the low `count` bits of `value` (count 0..32), most significant first.
  void put(uint32_t position, uint32_t value, int count) {
    while (count > 0) {
      uint32_t offset = position & 7;
      int take = static_cast<int>(8 - offset) < count ? static_cast<int>(8 - offset) : count;
      uint32_t part = (value >> (count - take)) & ((1u << take) - 1);
      int shift = static_cast<int>(8 - offset) - take;
      uint8_t mask = static_cast<uint8_t>(((1u << take) - 1) << shift);
      uint8_t& byte = bytes_[(position >> 3) & byte_mask_];
      byte = static_cast<uint8_t>((byte & ~mask) | (part << shift));
      position += take;
      count -= take;
    }
  }

  // Stores the low `count` bits of `value` (count 0..57), most significant first.
  void put_wide(uint32_t position, uint64_t value, int count) {
    uint32_t index = (position >> 3) & byte_mask_;
    int offset = static_cast<int>(position & 7);
    if (count == 0) return;
    if (index + 8 > bytes_.size()) {
      for (; count > 32; count -= 32, position += 32) put(position, static_cast<uint32_t>(value >> (count - 32)), 32);
      put(position, static_cast<uint32_t>(value), count);
      return;
    }
    int shift = 64 - offset - count;
    uint64_t field = (~0ull >> (64 - count)) << shift;
    uint64_t word;
    std::memcpy(&word, bytes_.data() + index, 8);
    word = __builtin_bswap64(word);
    word = (word & ~field) | ((value << shift) & field);
    word = __builtin_bswap64(word);
    std::memcpy(bytes_.data() + index, &word, 8);
  }

  // Whether `bytes` whole bytes from the byte-aligned `position` on lie
  // before the area's end.
  bool fits_bytes(uint32_t position, uint32_t bytes) const {
    return ((position >> 3) & byte_mask_) + uint64_t{bytes} <= bytes_.size();
  }
  // Stores `words` times 64 bits at the byte-aligned `position` (where
  // fits_bytes(position, 8 * words)), taken from `source` from its bit
  // `shift` (0..7) on; `source` must have one byte more to read. Returns the
  // number of 1 bits stored.
  uint32_t put_words(uint32_t position, const uint8_t* source, int shift, uint32_t words) {
    uint8_t* out = bytes_.data() + ((position >> 3) & byte_mask_);
    uint32_t ones = 0;
    for (uint32_t w = 0; w < words; ++w, source += 8, out += 8) {
      uint64_t word;
      std::memcpy(&word, source, 8);
      word = __builtin_bswap64(word);
      if (shift != 0) word = word << shift | source[8] >> (8 - shift);
      ones += ones_in(word);
      word = __builtin_bswap64(word);
      std::memcpy(out, &word, 8);
    }
    return ones;
  }

  // The 57 bits from `position` on, in the top bits of the result.
  uint64_t peek57(uint32_t position) const {
    uint32_t index = (position >> 3) & byte_mask_;
    uint64_t word = 0;
    if (index + 8 <= bytes_.size()) {
      std::memcpy(&word, bytes_.data() + index, 8);
      word = __builtin_bswap64(word);
    } else {
      for (uint32_t i = 0; i < 8; ++i) word = word << 8 | bytes_[(index + i) & byte_mask_];
    }
    return word << (position & 7);
  }

  uint32_t count_ones(uint32_t position, uint32_t count) const {
    uint32_t ones = 0;
    while (count > 0) {
      uint32_t take = count < 56 ? count : 56;
      ones += ones_in(peek57(position) >> (64 - take));
      position += take;
      count -= take;
    }
    return ones;
  }

 private:
  WorkArea<uint8_t> bytes_;
  uint32_t byte_mask_;
  uint32_t bit_capacity_;
};

}  // namespace zop::codec
