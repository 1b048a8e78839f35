#include "codec/window.h"

#include <algorithm>
#include <cstring>

#include "codec/stream_format.h"

namespace zop::codec {

Window::Window() : bytes_(kWindowSize) {}

void Window::preload(const uint8_t* bytes, uint32_t count) {
  count = std::min(count, kMaxDictionaryBytes);
  std::memcpy(bytes_.data() + kWindowSize - count, bytes, count);
  position_ = 0;
}

void Window::insert(const uint8_t* bytes, uint32_t count) {
  while (count > 0) {
    uint32_t room = kWindowSize - position_;
    uint32_t take = std::min(count, room);
    std::memcpy(bytes_.data() + position_, bytes, take);
    position_ = static_cast<uint16_t>(position_ + take);
    bytes += take;
    count -= take;
  }
}

void Window::insert_translated(const uint8_t* symbols, uint32_t count, uint8_t alias) {
  while (count > 0) {
    uint32_t room = kWindowSize - position_;
    uint32_t take = std::min(count, room);
    uint8_t* out = bytes_.data() + position_;
    for (uint32_t i = 0; i < take; ++i) out[i] = symbols[i] == alias ? kMarker : symbols[i];
    position_ = static_cast<uint16_t>(position_ + take);
    symbols += take;
    count -= take;
  }
}

void Window::copy_match(uint32_t length, uint32_t distance) {
  uint32_t from = (position_ - distance) & kMask;
  uint8_t* window = bytes_.data();
  if (from + length <= kWindowSize && position_ + length <= kWindowSize) {
    uint8_t* out = window + position_;
    const uint8_t* in = window + from;
    if (from > position_ || distance >= length) {
      // Source ahead of the output, or no overlap: a forward copy is exact.
      std::memmove(out, in, length);
    } else if (distance >= 8) {
      for (uint32_t i = 0; i < length; i += 8) std::memcpy(out + i, in + i, std::min(8u, length - i));
    } else {
      for (uint32_t i = 0; i < length; ++i) out[i] = in[i];
    }
    position_ = static_cast<uint16_t>(position_ + length);
    return;
  }
  for (uint32_t i = 0; i < length; ++i) {
    bytes_[position_] = bytes_[from];
    ++position_;
    from = (from + 1) & kMask;
  }
}

}  // namespace zop::codec
