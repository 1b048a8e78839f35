// Memory sources and sinks for codec tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/byte_io.h"

namespace zop::codec::test_streams {

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // Hands out at most what is left and then 0, so a reader sees a short count at the end.
  // position_ never passes the size, which keeps the subtraction from wrapping.
  size_t read(uint8_t* buffer, size_t count) override {
    size_t n = std::min(count, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, n, buffer);
    position_ += n;
    return n;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

// Keeps the bytes and the size of every write.
class RecordingSink final : public ByteSink {
 public:
  void write(const uint8_t* buffer, size_t count) override {
    bytes.insert(bytes.end(), buffer, buffer + count);
    // One element per call, so a test can check how the output was cut up as well as its content.
    writes.push_back(count);
  }
  std::vector<uint8_t> bytes;
  std::vector<size_t> writes;
};

inline std::vector<uint8_t> bytes_of(const char* text) {
  std::vector<uint8_t> out;
  // Stops at the terminating zero, so the text cannot contain a zero byte.
  for (; *text; ++text) out.push_back(static_cast<uint8_t>(*text));
  return out;
}

}  // namespace zop::codec::test_streams
