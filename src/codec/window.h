// The 64 KiB history of decoded bytes, addressed by a 16-bit position that
// wraps. It lives for a run: entries of a solid archive and a preloaded
// dictionary are reached through it.
#pragma once

#include <cstdint>

#include "codec/work_area.h"

namespace zop::codec {

class Window {
 public:
  Window();

  uint16_t position() const { return position_; }
  uint8_t at(uint32_t position) const { return bytes_[position & kMask]; }
  // The window's bytes, followed by kCopySlack readable bytes of no meaning.
  const uint8_t* data() const { return bytes_.data(); }
  // For a walk that keeps the position itself: the bytes, followed by
  // kCopySlack bytes of no meaning that may be read, and the position to go
  // on from.
  uint8_t* bytes() { return bytes_.data(); }
  void set_position(uint16_t position) { position_ = position; }

  // Sets the position to 0 and places `count` bytes (at most 65532 are
  // used) so that they end at the window's last byte.
  void preload(const uint8_t* bytes, uint32_t count);

  void insert_byte(uint8_t byte) { bytes_[position_++] = byte; }
  void insert(const uint8_t* bytes, uint32_t count);
  // A literal run: every symbol equal to the alias stands for the byte 0x0F.
  void insert_translated(const uint8_t* symbols, uint32_t count, uint8_t alias);
  // Copies `length` bytes from `distance` (1..65536) back, byte by byte, so
  // that a match overlapping its own output repeats its pattern.
  void copy_match(uint32_t length, uint32_t distance);

 private:
  static constexpr uint32_t kMask = 0xFFFF;
  WorkArea<uint8_t> bytes_;
  uint16_t position_ = 0;
};

}  // namespace zop::codec
