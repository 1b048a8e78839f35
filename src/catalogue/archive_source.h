// What the archive reader needs from the file that holds the archive. The
// file services supply it over the real archive (and its volumes); tests and
// fuzzing supply it over memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zop::catalogue {

// A place in the archive. The catalogue only keeps positions and hands them
// back; their meaning belongs to the source (a byte offset in one file, or a
// volume and an offset in it when the archive spans volumes).
struct ArchivePosition {
  uint64_t offset = 0;
  uint32_t volume = 0;
  uint32_t volume_size = 0;
};

class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  // Where reading starts: the first byte of the archive.
  virtual ArchivePosition start() = 0;
  virtual ArchivePosition position() = 0;
  virtual void seek(const ArchivePosition& position) = 0;
  // Whether the current position is not below the end of the archive.
  virtual bool at_end() = 0;
  // Reads up to `count` bytes from the current position without moving it;
  // returns how many were read.
  virtual size_t peek(uint8_t* buffer, size_t count) = 0;
  // Reads up to `count` bytes and moves past them; returns how many.
  virtual size_t read(uint8_t* buffer, size_t count) = 0;
  // The position `count` bytes after `from`, whether or not that lies within
  // the archive.
  virtual ArchivePosition advanced(const ArchivePosition& from, uint64_t count) = 0;
};

}  // namespace zop::catalogue
