// A sink that keeps the size of every write, and bytes from text, for codec
// tests (memory sources and plain sinks are in codec/memory_io.h).
#pragma once

#include <cstdint>
#include <vector>

#include "codec/byte_io.h"

namespace zop::codec::test_streams {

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
