// Archive and list-file sources over bytes in memory, for tests and fuzzing.
// The bytes must outlive the source.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "catalogue/archive_source.h"
#include "catalogue/list_file_reader.h"

namespace zop::catalogue {

// Copies up to `count` bytes of `bytes` from `offset` on; returns how many.
inline size_t copy_out(std::string_view bytes, uint64_t offset, uint8_t* buffer, size_t count) {
  // Also keeps the subtraction below from wrapping around when the offset lies past the end.
  if (offset >= bytes.size()) return 0;
  // With 10 bytes, offset 8 and count 5, two bytes are copied.
  size_t n = std::min<uint64_t>(count, bytes.size() - offset);
  std::memcpy(buffer, bytes.data() + offset, n);
  return n;
}

class MemoryArchiveSource : public ArchiveSource {
 public:
  explicit MemoryArchiveSource(std::string_view bytes) : bytes_(bytes) {}

  ArchivePosition start() override { return ArchivePosition(); }
  ArchivePosition position() override { return ArchivePosition(offset_); }
  void seek(const ArchivePosition& position) override { offset_ = position.offset(); }
  bool at_end() override { return offset_ >= bytes_.size(); }
  size_t peek(uint8_t* buffer, size_t count) override {
    return copy_out(bytes_, offset_, buffer, count);
  }
  size_t read(uint8_t* buffer, size_t count) override {
    size_t n = peek(buffer, count);
    offset_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  uint64_t offset_ = 0;
};

class MemoryListFileSource : public ListFileSource {
 public:
  explicit MemoryListFileSource(std::string_view bytes) : bytes_(bytes) {}

  // Any offset is accepted; after one past the end, read() returns 0.
  void seek(uint64_t offset) override { offset_ = offset; }
  size_t read(uint8_t* buffer, size_t count) override {
    size_t n = copy_out(bytes_, offset_, buffer, count);
    offset_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  uint64_t offset_ = 0;
};

}  // namespace zop::catalogue
