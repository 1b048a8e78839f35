// The source as the block encoder reads it: sequentially through a sliding
// buffer, plus re-reads of earlier or later bytes (a block's tail, the alias
// look-ahead) that leave the sequential read position where it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "codec/byte_io.h"

namespace zop::encoder {

class SourceReader {
 public:
  // Holds the longest match and its look-ahead with room to slide.
  static constexpr size_t kBufferSize = 4 * 65536;
  static constexpr size_t kMaxView = 2 * 65536;

  // The data are the `length` bytes from the source's current position on.
  SourceReader(codec::SeekableSource& source, uint64_t length);

  // The end of the data: `length`, or less when the source ended early.
  uint64_t end() const { return end_; }
  // Bytes [position, position + count) contiguous in memory; `count` is at
  // most kMaxView and `position` never lies before an earlier view's
  // position. Returns the number of those bytes that exist (clipped at end).
  size_t view(uint64_t position, size_t count, const uint8_t*& bytes);
  // Copies up to `count` bytes from `position` on (clipped at end) and
  // returns how many; the sequential reading is not disturbed.
  size_t read_at(uint64_t position, uint8_t* out, size_t count);

 private:
  // Fills the buffer, at least up to data position `needed_end`; a read that
  // gives less than asked but enough (a source still being read by an
  // earlier pass) ends the filling for now.
  void fill(uint64_t needed_end);

  codec::SeekableSource& source_;
  uint64_t base_;  // the source position of data position 0
  uint64_t end_;
  // Not cleared: only the bytes read into it are ever looked at.
  std::unique_ptr<uint8_t[]> buffer_;
  uint64_t buffer_start_ = 0;  // data position of buffer_[0]
  size_t buffer_length_ = 0;   // the source stands at buffer_start_ + buffer_length_
};

}  // namespace zop::encoder
