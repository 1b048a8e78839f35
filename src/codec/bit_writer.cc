/*
 * Packs bit fields into a pending buffer and passes complete bytes through the hook to the sink
 * once enough have collected. A writer without a sink keeps all its bits instead and notes where
 * each write ended, so that put_part() can replay them into another writer. On a writer with a
 * sink, finish() comes last, because it ends the stream on a byte boundary.
 */
#include "codec/bit_writer.h"

#include <utility>

#include "codec/stream_format.h"

namespace zop::codec {

int bounded_number_width(uint32_t n) { return num_width(static_cast<uint16_t>(n)); }

BitWriter::BitWriter(ByteSink& sink, ByteHook before_write)
    : sink_(&sink), before_write_(std::move(before_write)) {}

BitWriter::BitWriter() = default;

void BitWriter::put_bit(bool bit) {
  pending_.push_bit(bit);
  flush_if_full();
}

void BitWriter::put_bits(uint32_t value, int width) {
  pending_.push_bits(value, width);
  flush_if_full();
}

void BitWriter::put_num(uint32_t value, uint32_t n) {
  put_bits(value - 1, bounded_number_width(n));
}

void BitWriter::put_sequence(const BitSequence& bits, size_t first, size_t count) {
  // In slices, so that the buffer never grows far beyond its flush size.
  constexpr size_t kSliceBits = 8 * 4096;
  while (count > 0) {
    size_t slice = count < kSliceBits ? count : kSliceBits;
    pending_.append(bits, first, slice);
    first += slice;
    count -= slice;
    flush_if_full();
  }
}

void BitWriter::put_part(const BitWriter& part) {
  size_t start = 0;
  // Ends are cumulative: writes of 3 and 10 bits leave ends 3 and 13, replayed as bits [0, 3) and
  // [3, 13).
  for (size_t end : part.write_ends_) {
    pending_.append(part.pending_, start, end - start);
    start = end;
    flush_if_full();
  }
}

void BitWriter::flush() { write_bytes(pending_.size() >> 3); }

void BitWriter::finish() {
  if (sink_ == nullptr) return;
  flush();
  if (!pending_.empty()) {
    // The byte holding the last bit; its unused low bits are 0.
    write_bytes(1);
    pending_.clear();
  }
}

void BitWriter::flush_if_full() {
  if (sink_ == nullptr) {
    // An unchanged size means the write added no bits, so its end is not repeated.
    if (write_ends_.empty() || write_ends_.back() != pending_.size()) {
      write_ends_.push_back(pending_.size());
    }
    return;
  }
  if ((pending_.size() >> 3) >= kFlushBytes) flush();
}

void BitWriter::write_bytes(size_t count) {
  if (count == 0 || sink_ == nullptr) return;
  // The hook may change the bytes in place, so it runs before the sink gets them.
  if (before_write_) before_write_(pending_.bytes(), count);
  sink_->write(pending_.bytes(), count);
  flushed_bytes_ += count;
  pending_.drop_front_bytes(count);
}

}  // namespace zop::codec
