/*
 * A view is served from the buffer, which slides forward and is refilled only when the requested
 * range runs past what it holds. Between calls the source must stand just behind the last buffered
 * byte, because fill continues reading from there without seeking. Re-reads outside the buffer
 * therefore move the source and put it back.
 */
#include "encoder/source_reader.h"

#include <algorithm>
#include <cstring>

namespace zop::encoder {

SourceReader::SourceReader(codec::SeekableSource& source, uint64_t length)
    : source_(source),
      base_(source.position()),
      end_(length),
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(kBufferSize)) {}

void SourceReader::fill(uint64_t needed_end) {
  uint64_t read_position = buffer_start_ + buffer_length_;
  size_t wanted =
      static_cast<size_t>(std::min<uint64_t>(kBufferSize - buffer_length_, end_ - read_position));
  size_t got = 0;
  while (got < wanted) {
    const size_t asked = wanted - got;
    size_t n = source_.read(buffer_.get() + buffer_length_ + got, asked);
    if (n == 0) break;
    got += n;
    // A short read is enough once the caller's range is covered; reading on could block on a
    // source that is still being written.
    if (n < asked && read_position + got >= needed_end) {
      buffer_length_ += got;
      return;
    }
  }
  buffer_length_ += got;
  // Only a read of 0 bytes leads here with less than wanted, so the data end where the buffer now
  // ends.
  if (got < wanted) end_ = buffer_start_ + buffer_length_;
}

size_t SourceReader::view(uint64_t position, size_t count, const uint8_t*& bytes) {
  count = std::min(count, kMaxView);
  if (position > buffer_start_ + buffer_length_) {
    buffer_start_ = std::min(position, end_);
    buffer_length_ = 0;
    source_.seek(base_ + buffer_start_);
  }
  if (position + count > buffer_start_ + buffer_length_ && buffer_start_ + buffer_length_ < end_) {
    // Bytes before the requested position are given up. As a view is at most half the buffer, the
    // range fits after the slide.
    size_t keep_from =
        static_cast<size_t>(std::min<uint64_t>(position - buffer_start_, buffer_length_));
    std::memmove(buffer_.get(), buffer_.get() + keep_from, buffer_length_ - keep_from);
    buffer_start_ += keep_from;
    buffer_length_ -= keep_from;
    fill(std::min(position + count, end_));
  }
  bytes = buffer_.get() + (position - buffer_start_);
  // Both ends are clipped, so nothing wraps: with end 100, position 90 and count 20 give 10, and
  // position 120 gives 0.
  uint64_t available = std::min<uint64_t>(position + count, end_) - std::min(position, end_);
  return static_cast<size_t>(available);
}

size_t SourceReader::read_at(uint64_t position, uint8_t* out, size_t count) {
  if (position >= end_) return 0;
  count = static_cast<size_t>(std::min<uint64_t>(count, end_ - position));
  uint64_t buffer_end = buffer_start_ + buffer_length_;
  if (position >= buffer_start_ && position + count <= buffer_end) {
    std::memcpy(out, buffer_.get() + (position - buffer_start_), count);
    return count;
  }
  source_.seek(base_ + position);
  size_t got = 0;
  while (got < count) {
    size_t n = source_.read(out + got, count - got);
    if (n == 0) break;
    got += n;
  }
  // Back to the end of the buffer, where the next fill expects the source.
  source_.seek(base_ + buffer_end);
  return got;
}

}  // namespace zop::encoder
