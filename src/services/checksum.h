// The entry checksum: a byte-wise add-and-exclusive-or over a 4-byte state.
// It may be fed in pieces of any size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zop::services {

inline constexpr std::array<uint8_t, 4> kChecksumInitialState = {0x9F, 0xAD, 0xAA, 0xA0};

class EntryChecksum {
 public:
  void start() {
    state_ = kChecksumInitialState;
    position_ = 0;
  }
  void update(const uint8_t* data, size_t count);
  // The header's stored form: S[0] S[1] S[2] S[3] as a little-endian number.
  uint32_t value() const {
    return static_cast<uint32_t>(state_[0]) | static_cast<uint32_t>(state_[1]) << 8 |
           static_cast<uint32_t>(state_[2]) << 16 | static_cast<uint32_t>(state_[3]) << 24;
  }

 private:
  void step(uint8_t b) {
    state_[position_] = static_cast<uint8_t>(state_[position_] + b);
    position_ = (position_ + 1) & 3;
    state_[position_] ^= static_cast<uint8_t>(b + 1);
  }
  // Whole groups of four bytes from position 0 on; returns the bytes taken.
  size_t update_groups(const uint8_t* data, size_t count);

  std::array<uint8_t, 4> state_ = kChecksumInitialState;
  unsigned position_ = 0;
};

}  // namespace zop::services
