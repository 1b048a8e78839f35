// The output side of the bit stream: fields are packed most significant bit
// first, with no alignment anywhere. Complete bytes collect in a buffer and
// go out through a hook (where the caller garbles them) to the sink; the
// partial last byte always stays for the next bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "codec/bit_sequence.h"
#include "codec/byte_io.h"

namespace zop::codec {

// Bits of the bounded number NUM(n): the smallest k with 2^k >= n. `n` is
// taken in 16 bits, 0 standing for 65536.
int bounded_number_width(uint32_t n);

class BitWriter {
 public:
  // Sees every run of complete bytes, in order, just before they are written.
  using ByteHook = std::function<void(uint8_t* bytes, size_t count)>;
  // Complete bytes are written out as soon as this many have collected.
  static constexpr size_t kFlushBytes = 24574;

  explicit BitWriter(ByteSink& sink, ByteHook before_write = nullptr);
  // A part of a stream written apart (on another thread, say): it keeps its
  // bits and where each write ended, for put_part() of the stream's writer.
  BitWriter();

  void put_bit(bool bit);
  // The low `width` bits of `value` (0..32), most significant first.
  void put_bits(uint32_t value, int width);
  // NUM(n): `value` in 1..n as value - 1 in bounded_number_width(n) bits.
  void put_num(uint32_t value, uint32_t n);
  // Bits [first, first + count) of `bits`.
  void put_sequence(const BitSequence& bits, size_t first, size_t count);
  void put_sequence(const BitSequence& bits) { put_sequence(bits, 0, bits.size()); }
  // The bits of a part, write by write as they were written to it: the sink
  // gets the same pieces as if the writes had been made here.
  void put_part(const BitWriter& part);

  // Bits written since construction (finish() rounds it up to whole bytes).
  uint64_t bit_position() const { return flushed_bytes_ * 8 + pending_.size(); }
  // Writes the complete bytes; the partial byte stays.
  void flush();
  // The byte the next bits go into, as far as it is written (its other bits
  // 0); after flush(), the bits of it are the fewer than 8 not yet written.
  uint8_t partial_byte() const { return pending_.empty() ? 0 : pending_.bytes()[0]; }
  // Writes everything, including the byte holding the last bit (not in a
  // part).
  void finish();

 private:
  void write_bytes(size_t count);
  void flush_if_full();

  ByteSink* sink_ = nullptr;  // none in a part
  ByteHook before_write_;
  // Bits not yet written; its first bit is bit 0 of the next output byte.
  BitSequence pending_;
  uint64_t flushed_bytes_ = 0;
  // A part: the bit position after each write.
  std::vector<size_t> write_ends_;
};

}  // namespace zop::codec
