// The decoded bytes of an entry on their way to the caller's sink, which
// receives them in 32 KiB pieces as each fills, and the rest at the end.
// It also bounds the entry: a stream that would produce more bytes than the
// entry's original length is broken, so a damaged entry cannot flood the
// destination.
#pragma once

#include <cstdint>

#include "codec/byte_io.h"
#include "codec/stream_format.h"
#include "codec/window.h"
#include "codec/work_area.h"

namespace zop::codec {

class EntryOutput {
 public:
  EntryOutput();

  void start(ByteSink& sink, uint32_t limit);

  // For a walk that fills the current piece itself: the piece (followed by
  // kCopySlack bytes that may be written freely), how far it is filled, and
  // how many more bytes the entry may produce. Bytes written there count
  // once handed over by commit(); they must leave the piece short of full.
  static constexpr uint32_t kPieceSize = kOutputHalfSize;
  uint8_t* piece() { return buffer_.data(); }
  uint32_t filled() const { return filled_; }
  uint32_t room() const { return limit_ - written_; }
  void commit(uint32_t filled) {
    written_ += filled - filled_;
    filled_ = filled;
  }

  // Bytes just inserted into the window, `count` of them from `from` on.
  void append_from_window(const Window& window, uint32_t from, uint32_t count);
  // A match kept out of the window: `count` bytes repeating the `period`
  // bytes from `from` on.
  void append_pattern(const Window& window, uint32_t from, uint32_t period, uint32_t count);
  void append_byte(uint8_t byte) {
    buffer_[filled_++] = byte;
    ++written_;
    if (filled_ == kPieceSize) flush();
  }
  // Writes what is left.
  void finish() { flush(); }

 private:
  void flush();

  WorkArea<uint8_t> buffer_;
  ByteSink* sink_ = nullptr;
  uint32_t filled_ = 0;
  uint32_t written_ = 0;
  uint32_t limit_ = 0;
};

}  // namespace zop::codec
