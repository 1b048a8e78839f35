// A growable string of bits in stream order: bit 0 is the most significant
// bit of byte 0. Node streams, planes and pair-split scratch strings are kept
// in it before they go to the output.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zop::codec {

class BitSequence {
 public:
  BitSequence() = default;
  // `size` zero bits.
  explicit BitSequence(size_t size) { resize(size); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool bit(size_t index) const { return (bytes_[index >> 3] >> (7 - (index & 7))) & 1; }
  void set(size_t index, bool value) {
    uint8_t mask = static_cast<uint8_t>(0x80 >> (index & 7));
    if (value) {
      bytes_[index >> 3] |= mask;
    } else {
      bytes_[index >> 3] &= static_cast<uint8_t>(~mask);
    }
  }

  void push_bit(bool value) {
    if ((size_ >> 3) >= bytes_.size()) grow();
    bytes_[size_ >> 3] |= static_cast<uint8_t>(value << (7 - (size_ & 7)));
    ++size_;
  }
  // Makes room for `size` bits without changing size().
  void reserve(size_t size);
  // The low `width` bits of `value` (0..32), most significant first.
  void push_bits(uint32_t value, int width);
  // The first `count` (0..64) bits of `bits`, from its most significant on.
  void push_word(uint64_t bits, int count) {
    if (count == 0) return;
    const size_t byte = size_ >> 3;
    // The nine bytes from the current one are written whole.
    if (byte + 9 > bytes_.size()) make_room(byte + 9);
    bits &= count == 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> count);
    const int offset = static_cast<int>(size_ & 7);
    uint8_t* at = bytes_.data() + byte;
    uint64_t shifted = bits >> offset;
    if constexpr (std::endian::native == std::endian::little) shifted = __builtin_bswap64(shifted);
    uint64_t word;
    std::memcpy(&word, at, 8);
    word |= shifted;  // the bits from size_ on are 0
    std::memcpy(at, &word, 8);
    if (offset != 0) at[8] |= static_cast<uint8_t>(bits << (64 - offset) >> 56);
    size_ += static_cast<size_t>(count);
  }
  // The 64 bits from `position` on, the first in the most significant place;
  // bits from size() on read as 0.
  uint64_t peek64(size_t position) const;
  // Bits [first, first + count) of `other`.
  void append(const BitSequence& other, size_t first, size_t count);
  void append(const BitSequence& other) { append(other, 0, other.size()); }

  // Grows with zero bits or drops bits from the end.
  void resize(size_t size);
  void clear() { resize(0); }
  // Drops the first `count` whole bytes (the first 8 * count bits).
  void drop_front_bytes(size_t count);

  // The bytes holding the bits; the bits after size() are 0.
  const uint8_t* bytes() const { return bytes_.data(); }
  uint8_t* bytes() { return bytes_.data(); }
  size_t byte_count() const { return (size_ + 7) >> 3; }
  // The bytes that may be read from bytes() on: byte_count() or more, all
  // zero past the bits.
  size_t readable_bytes() const { return bytes_.size(); }

  bool operator==(const BitSequence& other) const;

 private:
  void grow();
  // At least `bytes` bytes.
  void make_room(size_t bytes);

  // At least byte_count() bytes, all bits from size_ on being 0.
  std::vector<uint8_t> bytes_;
  size_t size_ = 0;
};

}  // namespace zop::codec
