// Byte sources and sinks through which the codec and the encoder reach the
// outside world. The program connects them to its file services (which
// garble, checksum, count and report errors); tests and benchmarks connect
// them to memory. A source or sink may throw to abandon the whole operation
// (the program does so for the error exit and for Ctrl-Break); the codec and
// the encoder hold no resources that such an exception would leak.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zop::codec {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `count` bytes into `buffer`; returns how many were read.
  // Fewer than asked means the source has ended.
  virtual size_t read(uint8_t* buffer, size_t count) = 0;
};

// A source that can be re-read: the block encoder reads a block's tail again
// and looks ahead for a new alias byte, restoring the position afterwards.
class SeekableSource : public ByteSource {
 public:
  // Position relative to the first byte of the data (the entry's window start).
  virtual uint64_t position() const = 0;
  virtual void seek(uint64_t position) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(const uint8_t* buffer, size_t count) = 0;
};

}  // namespace zop::codec
