// Bytes eight at a time, for the decoder's output path: loads and stores of
// whole words, finding and replacing one byte value inside a word, and the
// two kinds of short copies the output needs (exact ones for the window,
// whose bytes past the copy are history still to be read, and ones that may
// run up to 15 bytes past the end into the output buffer's slack).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace zop::codec {

// Byte i of the word is the i-th byte in memory (little-endian order on
// every host).
inline uint64_t load_word(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

inline void store_word(uint8_t* bytes, uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(bytes, &word, 8);
}

inline constexpr uint64_t kEveryByte = 0x0101010101010101ull;
inline constexpr uint64_t kHighBits = 0x8080808080808080ull;

// 0x80 in every byte of `word` that equals `value`, 0 elsewhere.
inline uint64_t bytes_equal(uint64_t word, uint8_t value) {
  uint64_t x = word ^ (kEveryByte * value);
  uint64_t low = ((x & ~kHighBits) + ~kHighBits) | x;
  return ~low & kHighBits;
}

// The index (0..7) of the first byte that equals `value`, or 8.
inline uint32_t first_byte_equal(uint64_t word, uint8_t value) {
  uint64_t found = bytes_equal(word, value);
  return found == 0 ? 8 : static_cast<uint32_t>(std::countr_zero(found)) / 8;
}

// `word` with every byte equal to `from` replaced by `to`.
inline uint64_t replace_bytes(uint64_t word, uint8_t from, uint8_t to) {
  uint64_t mask = (bytes_equal(word, from) >> 7) * 0xFF;
  return (word & ~mask) | (kEveryByte * to & mask);
}

// Copies exactly `count` bytes between regions that do not overlap.
inline void copy_exact(uint8_t* out, const uint8_t* in, uint32_t count) {
  if (count > 16) {
    std::memcpy(out, in, count);
  } else if (count >= 8) {
    uint64_t head;
    uint64_t tail;
    std::memcpy(&head, in, 8);
    std::memcpy(&tail, in + count - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + count - 8, &tail, 8);
  } else if (count >= 4) {
    uint32_t head;
    uint32_t tail;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + count - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + count - 4, &tail, 4);
  } else if (count > 0) {
    uint8_t first = in[0];
    uint8_t middle = in[count / 2];
    uint8_t last = in[count - 1];
    out[0] = first;
    out[count / 2] = middle;
    out[count - 1] = last;
  }
}

// Copies `count` bytes in 16-byte pieces: reads and writes up to 15 bytes
// past the end. The regions must not overlap.
inline void copy_with_slack(uint8_t* out, const uint8_t* in, uint32_t count) {
  for (uint32_t i = 0; i < count; i += 16) std::memcpy(out + i, in + i, 16);
}

// Room a buffer keeps after its end for copy_with_slack and word stores.
inline constexpr uint32_t kCopySlack = 16;

}  // namespace zop::codec
