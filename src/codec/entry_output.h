// The decoded bytes of an entry on their way to the caller's sink, which
// receives them in 32 KiB pieces as each fills, and the rest at the end.
// It also bounds the entry: a stream that would produce more bytes than the
// entry's original length is broken, so a damaged entry cannot flood the
// destination.
//
// Decoded bytes are written once, into the window; a piece is handed to the
// sink straight from there when it lies in one stretch of the window.
// Only a piece that wraps around the window's end, or that holds a match
// kept out of the window, is put together in a buffer of its own. The
// pending bytes are therefore the buffer's `assembled_` bytes followed by
// the last `in_window_` bytes of the window.
#pragma once

#include <cstdint>

#include "codec/byte_io.h"
#include "codec/stream_format.h"
#include "codec/window.h"
#include "codec/work_area.h"

namespace zop::codec {

class EntryOutput {
 public:
  static constexpr uint32_t kPieceSize = kOutputHalfSize;

  EntryOutput();

  void start(ByteSink& sink, uint32_t limit);

  // How many more bytes the entry may produce.
  uint32_t room() const { return limit_ - written_; }
  // Bytes decoded since the last piece went out (always below kPieceSize
  // between calls).
  uint32_t pending() const { return assembled_ + in_window_; }
  // How many bytes may go into the window before the piece is full.
  uint32_t piece_room() const { return kPieceSize - pending(); }

  // `count` bytes (at most piece_room()) were just inserted into the
  // window; a piece that becomes full goes out.
  void window_grew(const Window& window, uint32_t count) {
    in_window_ += count;
    written_ += count;
    if (in_window_ + assembled_ == kPieceSize) flush(window);
  }
  // A match kept out of the window: `count` bytes repeating the `period`
  // bytes from `from` on.
  void append_pattern(const Window& window, uint32_t from, uint32_t period, uint32_t count);
  // Writes what is left.
  void finish(const Window& window) { flush(window); }

 private:
  // Moves the window's pending bytes into the buffer.
  void assemble(const Window& window);
  void flush(const Window& window);

  WorkArea<uint8_t> buffer_;
  ByteSink* sink_ = nullptr;
  uint32_t assembled_ = 0;
  uint32_t in_window_ = 0;
  uint32_t written_ = 0;
  uint32_t limit_ = 0;
};

}  // namespace zop::codec
