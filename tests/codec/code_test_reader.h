// Helpers of the code-construction tests: a bit cursor over written bytes,
// and bits as text ("0100 000 01").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/bit_sequence.h"
#include "codec/memory_io.h"

namespace zop::codec::testing {

using codec::VectorSink;

// Reads bits MSB first; reading past the end yields zeros and sets `overrun`.
class BitCursor {
 public:
  explicit BitCursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool bit() {
    if (position_ >= bytes_.size() * 8) {
      overrun = true;
      ++position_;
      return false;
    }
    bool value = (bytes_[position_ >> 3] >> (7 - (position_ & 7))) & 1;
    ++position_;
    return value;
  }
  uint32_t bits(int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = value << 1 | bit();
    return value;
  }
  size_t position() const { return position_; }
  bool overrun = false;

 private:
  const std::vector<uint8_t>& bytes_;
  size_t position_ = 0;
};

inline std::string to_string(const BitSequence& s) {
  std::string text;
  for (size_t i = 0; i < s.size(); ++i) text += s.bit(i) ? '1' : '0';
  return text;
}

// Bits written as text with spaces between fields: "0100 000 01".
inline std::string fields(const std::string& text) {
  std::string bits;
  for (char c : text) {
    if (c != ' ') bits += c;
  }
  return bits;
}

inline BitSequence from_string(const std::string& text) {
  BitSequence s;
  for (char c : text) s.push_bit(c == '1');
  return s;
}

}  // namespace zop::codec::testing
