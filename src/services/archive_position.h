// A place in the archive, kept and handed back by the catalogue. Its contents
// belong to the file services: the volume (its number and extension) and the
// byte position in it. A position made by
// advancing may lie beyond its volume's size; the excess continues after the
// continuation header of the following volumes when it is used. An archive
// of one file (such as one held in memory) needs the byte position only.
#pragma once

#include <array>
#include <cstdint>

#include "host/dos_names.h"

namespace zop::services {

class ArchivePosition {
 public:
  ArchivePosition() = default;
  // The position `offset` bytes into an archive of one file.
  explicit ArchivePosition(uint64_t offset) : offset_(offset) {}

  // The byte position in its volume, or in the file of a single-file archive.
  uint64_t offset() const { return offset_; }
  // The position `count` bytes after this one, whether or not that lies
  // within the archive.
  ArchivePosition advanced(uint64_t count) const {
    ArchivePosition position = *this;
    position.offset_ += count;
    return position;
  }

 private:
  friend class FileServices;
  uint32_t volume_ = 0;
  std::array<char, host::kExtensionLength> extension_{};
  uint64_t offset_ = 0;
};

}  // namespace zop::services
