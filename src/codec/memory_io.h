// Byte sources and sinks over memory: the in-memory passes, tests,
// benchmarks and fuzzers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/byte_io.h"

namespace zop::codec {

// Reads a span it does not own; the bytes must outlive the source.
class MemorySource final : public SeekableSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  explicit MemorySource(std::vector<uint8_t>&&) = delete;  // would not outlive the source
  size_t read(uint8_t* buffer, size_t count) override {
    size_t n = position_ < bytes_.size() ? std::min(count, bytes_.size() - position_) : 0;
    std::copy_n(bytes_.data() + position_, n, buffer);
    position_ += n;
    return n;
  }
  uint64_t position() const override { return position_; }
  void seek(uint64_t position) override { position_ = static_cast<size_t>(position); }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

// Appends every write to `bytes`.
class VectorSink final : public ByteSink {
 public:
  void write(const uint8_t* buffer, size_t count) override {
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  std::vector<uint8_t> bytes;
};

}  // namespace zop::codec
