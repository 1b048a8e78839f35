// Reads the bits of an entry's stored bytes in stream order: bytes in file
// order, each from its most significant bit down. There is no alignment.
//
// State: `buffer_` holds up to one input chunk of stored bytes, `next_` ..
// `end_` being those not yet moved into the bit buffer. `bits_` holds the
// next `bit_count_` bits of the stream in its top bits. `taken_` counts the
// bytes moved into the bit buffer since the entry started, so the number of
// bits read is 8 * taken_ - bit_count_. Reading past the stored bytes yields
// zero bits and sets `exhausted_`; the caller treats that as a broken stream.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/bit_area.h"
#include "codec/byte_io.h"
#include "codec/work_area.h"

namespace zop::codec {

// The stored length of a stream that ends where its source ends (a trial
// stream read while it is still being written); no stored length is so long.
inline constexpr uint32_t kLengthOfSource = 0xFFFFFFFF;

class BitReader {
 public:
  BitReader();

  // Starts an entry of `stored_length` bytes. Fetches the first chunk and
  // returns false when not even one byte could be read. With
  // kLengthOfSource the stream ends where the source ends: a read gives what
  // the source has at hand, and only one that gives nothing ends it.
  bool start(ByteSource& source, uint64_t stored_length);

  // The next `count` bits (0..32), first bit most significant.
  uint32_t bits(int count) {
    if (bit_count_ < count) refill(count);
    if (count == 0) return 0;
    uint32_t value = static_cast<uint32_t>(bits_ >> (64 - count));
    bits_ <<= count;
    bit_count_ -= count;
    return value;
  }
  uint32_t bit() { return bits(1); }
  // The next `count` bits (1..56).
  uint64_t wide_bits(int count) {
    if (bit_count_ < count) refill(count);
    uint64_t value = bits_ >> (64 - count);
    bits_ <<= count;
    bit_count_ -= count;
    return value;
  }

  // NUM(n): a value 1..n in ceil(log2 n) bits; n = 0 stands for 65536.
  uint32_t bounded_number(uint16_t n);

  // Moves the next `count` bits into `area` from `position` on; returns the
  // number of 1 bits among them.
  uint32_t copy_to(BitArea& area, uint32_t position, uint32_t count);

  bool exhausted() const { return exhausted_; }
  uint64_t bits_read() const { return taken_ * 8 - static_cast<uint64_t>(bit_count_); }
  // The stream-end test: the last bit read lies in the last stored byte.
  // With kLengthOfSource, when every byte fetched has been read, the source
  // is asked whether more follow.
  bool in_last_byte() {
    uint64_t read = bits_read();
    if (length_of_source_ && unread_ != 0 && next_ == end_ && read > 0 &&
        (read - 1) / 8 + 1 == taken_) {
      fetch_chunk();
    }
    return !exhausted_ && read > 0 && (read - 1) / 8 + 1 == stored_length_;
  }

 private:
  // Tops the bit buffer up to at least 56 bits: a whole word while eight
  // stored bytes are at hand, else byte by byte through the chunks.
  void refill(int needed) {
    if (end_ - next_ < 8) return refill_slowly(needed);
    uint64_t word;
    std::memcpy(&word, next_, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    int take = (64 - bit_count_) / 8;
    int kept = bit_count_ + 8 * take;
    word >>= bit_count_;
    if (kept < 64) word &= ~0ull << (64 - kept);
    bits_ |= word;
    bit_count_ = kept;
    next_ += take;
    taken_ += static_cast<uint64_t>(take);
  }
  void refill_slowly(int needed);
  // copy_to of long strings: whole words straight from the chunk, as many
  // as it holds; `position` and `count` are advanced past them.
  static constexpr uint32_t kWordCopyBits = 192;
  uint32_t copy_words(BitArea& area, uint32_t& position, uint32_t& count);
  bool fetch_chunk();

  WorkArea<uint8_t> buffer_;
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  ByteSource* source_ = nullptr;
  uint64_t stored_length_ = 0;
  uint64_t unread_ = 0;  // stored bytes not yet fetched from the source
  uint64_t fetched_ = 0;
  bool length_of_source_ = false;
  uint64_t taken_ = 0;
  uint64_t bits_ = 0;
  int bit_count_ = 0;
  bool exhausted_ = false;
};

}  // namespace zop::codec
