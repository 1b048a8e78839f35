#include "codec/bit_sequence.h"

#include <algorithm>
#include <cstring>

namespace zop::codec {

void BitSequence::push_bits(uint32_t value, int width) {
  // The bits move to the top of the word; width 0 is left out because a shift by 64 is undefined.
  if (width > 0) push_word(uint64_t{value} << (64 - width), width);
}

uint64_t BitSequence::peek64(size_t position) const {
  size_t byte = position >> 3;
  uint64_t word = 0;
  uint8_t next = 0;
  if (byte + 9 <= bytes_.size()) {
    for (size_t i = 0; i < 8; ++i) word = word << 8 | bytes_[byte + i];
    next = bytes_[byte + 8];
  } else {
    for (size_t i = 0; i < 8; ++i) {
      word = word << 8 | (byte + i < bytes_.size() ? bytes_[byte + i] : 0);
    }
    if (byte + 8 < bytes_.size()) next = bytes_[byte + 8];
  }
  // Bits past the end read as 0: the bytes hold zeros there.
  int offset = static_cast<int>(position & 7);
  // At offset 3 the word supplies 61 bits and the ninth byte its top 3.
  return offset == 0 ? word : word << offset | next >> (8 - offset);
}

void BitSequence::append(const BitSequence& other, size_t first, size_t count) {
  if (count == 0) return;
  if ((size_ & 7) == 0 && (first & 7) == 0) {
    // Both byte-aligned: copy whole bytes, then clear what lies past the end.
    size_t at = size_ >> 3;
    resize(size_ + count);
    std::memcpy(bytes_.data() + at, other.bytes_.data() + (first >> 3), (count + 7) >> 3);
    if (size_ & 7) bytes_[size_ >> 3] &= static_cast<uint8_t>(0xFF00 >> (size_ & 7));
    return;
  }
  reserve(size_ + count + 64);
  for (; count >= 64; first += 64, count -= 64) push_word(other.peek64(first), 64);
  // peek64 may return more bits than wanted; push_word masks them off.
  if (count > 0) push_word(other.peek64(first), static_cast<int>(count));
}

void BitSequence::resize(size_t size) {
  if (size < size_) {
    // Clear the dropped bits: the bits from size() on stay 0.
    size_t keep = size >> 3;
    // For size 13 the mask is 0xFF00 >> 5, cut to 0xF8, which keeps the top 5 bits of the second
    // byte.
    if (size & 7) bytes_[keep++] &= static_cast<uint8_t>(0xFF00 >> (size & 7));
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(keep),
              bytes_.begin() + static_cast<std::ptrdiff_t>(byte_count()), uint8_t{0});
  }
  reserve(size);
  size_ = size;
}

// Adds zero bytes without touching size_, and never shrinks the vector.
void BitSequence::reserve(size_t size) {
  size_t bytes = (size + 7) >> 3;
  if (bytes > bytes_.size()) bytes_.resize(bytes, 0);
}

// Room is added in steps of this many bytes beyond the need (the vector
// grows its capacity geometrically, but only the bytes asked for are
// touched).
constexpr size_t kRoomStep = 64;

void BitSequence::make_room(size_t bytes) { bytes_.resize(bytes + kRoomStep, 0); }

void BitSequence::grow() { bytes_.resize(std::max<size_t>(16, bytes_.size() * 2), 0); }

void BitSequence::drop_front_bytes(size_t count) {
  count = std::min(count, byte_count());
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
  // The last byte may be partly used: dropping 2 bytes from 13 bits must give 0, not 13 - 16.
  size_ -= std::min(size_, count * 8);
}

bool BitSequence::operator==(const BitSequence& other) const {
  // Equal sizes are checked first, so the byte comparison stays inside both vectors.
  return size_ == other.size_ &&
         std::equal(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(byte_count()),
                    other.bytes_.begin());
}

}  // namespace zop::codec
