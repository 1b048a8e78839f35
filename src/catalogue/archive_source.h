// What the archive reader needs from the file that holds the archive. The
// file services supply it over the real archive (and its volumes); tests and
// fuzzing supply it over memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "services/archive_position.h"

namespace zop::catalogue {

// The catalogue only keeps positions and hands them back, or advances them
// by entry sizes; their meaning belongs to the source.
using services::ArchivePosition;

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
};

}  // namespace zop::catalogue
