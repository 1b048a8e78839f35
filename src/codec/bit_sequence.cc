#include "codec/bit_sequence.h"

#include <algorithm>
#include <cstring>

namespace zop::codec {

void BitSequence::push_bit(bool value) {
  if ((size_ & 7) == 0) bytes_.push_back(0);
  if (value) bytes_[size_ >> 3] |= static_cast<uint8_t>(0x80 >> (size_ & 7));
  ++size_;
}

void BitSequence::push_bits(uint32_t value, int width) {
  for (int shift = width - 1; shift >= 0; --shift) push_bit((value >> shift) & 1);
}

void BitSequence::append(const BitSequence& other, size_t first, size_t count) {
  if (count == 0) return;
  if ((size_ & 7) == 0 && (first & 7) == 0) {
    // Both byte-aligned: copy whole bytes, then trim.
    size_t old_size = size_;
    resize(size_ + count);
    std::memcpy(bytes_.data() + (old_size >> 3), other.bytes_.data() + (first >> 3),
                (count + 7) >> 3);
    if (size_ & 7) bytes_.back() &= static_cast<uint8_t>(0xFF00 >> (size_ & 7));
    return;
  }
  bytes_.reserve((size_ + count + 7) >> 3);
  for (size_t i = 0; i < count; ++i) push_bit(other.bit(first + i));
}

void BitSequence::resize(size_t size) {
  bytes_.resize((size + 7) >> 3, 0);
  size_ = size;
  if (size_ & 7) bytes_.back() &= static_cast<uint8_t>(0xFF00 >> (size_ & 7));
}

void BitSequence::drop_front_bytes(size_t count) {
  count = std::min(count, bytes_.size());
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
  size_ -= std::min(size_, count * 8);
}

bool BitSequence::operator==(const BitSequence& other) const {
  return size_ == other.size_ && bytes_ == other.bytes_;
}

}  // namespace zop::codec
