#include "codec/window.h"

#include <algorithm>
#include <cstring>

#include "codec/byte_words.h"
#include "codec/stream_format.h"

namespace zop::codec {

Window::Window() : bytes_(kWindowSize + kCopySlack) {}

void Window::preload(const uint8_t* bytes, uint32_t count) {
  count = std::min(count, kMaxDictionaryBytes);
  std::memcpy(bytes_.data() + kWindowSize - count, bytes, count);
  position_ = 0;
}

void Window::insert(const uint8_t* bytes, uint32_t count) {
  if (position_ + count <= kWindowSize) {
    copy_exact(bytes_.data() + position_, bytes, count);
    position_ = static_cast<uint16_t>(position_ + count);
    return;
  }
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
  const uint32_t from = (position_ - distance) & kMask;
  uint8_t* window = bytes_.data();
  if (from + length > kWindowSize || position_ + length > kWindowSize) {
    // Source or copy wraps around the window's end.
    for (uint32_t i = 0; i < length; ++i) {
      window[(position_ + i) & kMask] = window[(from + i) & kMask];
    }
    position_ = static_cast<uint16_t>(position_ + length);
    return;
  }
  uint8_t* out = window + position_;
  const uint8_t* in = window + from;
  if (from == position_) {
    // A distance of 65536 copies every byte onto itself.
  } else if (from > position_) {
    // Source ahead of the output (it wrapped): a forward copy is exact.
    std::memmove(out, in, length);
  } else if (from + length <= position_) {
    copy_exact(out, in, length);
  } else if (distance >= 8) {
    // Overlapping its own output: every piece reads bytes already written.
    uint32_t i = 0;
    for (; i + 8 <= length; i += 8) std::memcpy(out + i, in + i, 8);
    for (; i < length; ++i) out[i] = in[i];
  } else {
    // A short period: once a multiple of it covers eight bytes, the copy
    // goes on in words from that far back.
    const uint32_t stride = distance * ((8 + distance - 1) / distance);
    uint32_t i = 0;
    for (; i < length && i < stride; ++i) out[i] = in[i];
    for (; i + 8 <= length; i += 8) std::memcpy(out + i, out + i - stride, 8);
    for (; i < length; ++i) out[i] = in[i];
  }
  position_ = static_cast<uint16_t>(position_ + length);
}

}  // namespace zop::codec
