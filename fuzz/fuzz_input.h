// Helpers shared by the codec fuzz targets: settings drawn from the first
// input bytes, a memory source and a sink that only counts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "codec/byte_io.h"
#include "codec/format_settings.h"
#include "codec/memory_io.h"

namespace zop::fuzz {

using codec::MemorySource;

class CountingSink final : public codec::ByteSink {
 public:
  void write(const uint8_t* buffer, size_t count) override {
    if (count > 0) last_ = buffer[count - 1];  // touch the bytes
    bytes += count;
  }
  uint64_t bytes = 0;

 private:
  uint8_t last_ = 0;
};

// The first 4 bytes choose the settings and the entry's original length
// (kept below 1 MiB, so that one input cannot ask for unbounded work).
struct FuzzEntry {
  codec::FormatSettings format;
  uint32_t original_length = 0;
  const uint8_t* stored = nullptr;
  size_t stored_size = 0;
  bool use_dictionary = false;
};

inline bool take_entry(const uint8_t* data, size_t size, FuzzEntry& entry) {
  if (size < 4) return false;
  entry.format.old_format = data[0] & 1;
  entry.use_dictionary = data[0] & 2;
  static constexpr uint16_t kWordSizes[4] = {512, 316, 3, 65535};
  entry.format.word_size = kWordSizes[(data[0] >> 2) & 3];
  entry.format.engine_hz = static_cast<uint8_t>(2 + (data[0] >> 4) * 4);
  entry.original_length = (static_cast<uint32_t>(data[1]) | data[2] << 8 | (data[3] & 0x0F) << 16);
  entry.stored = data + 4;
  entry.stored_size = size - 4;
  return true;
}

}  // namespace zop::fuzz
