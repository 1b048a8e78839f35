/*
 * Gathers decoded bytes in a buffer and passes it to the sink when a piece is full; finish() sends
 * the remainder. start() must come first, as it sets the sink and the limit. The append methods
 * raise written_ without comparing it with the limit, so has_room() has to be asked beforehand.
 */
#include "codec/entry_output.h"

#include <algorithm>
#include <cstring>

#include "codec/byte_words.h"


namespace zop::codec {

EntryOutput::EntryOutput() : buffer_(kPieceSize + kCopySlack) {}

void EntryOutput::start(ByteSink& sink, uint32_t limit) {
  sink_ = &sink;
  filled_ = 0;
  written_ = 0;
  limit_ = limit;
}

void EntryOutput::flush() {
  if (filled_ > 0) sink_->write(buffer_.data(), filled_);
  filled_ = 0;
}

void EntryOutput::append_from_window(const Window& window, uint32_t from, uint32_t count) {
  written_ += count;
  while (count > 0) {
    uint32_t take = std::min(count, kPieceSize - filled_);
    uint8_t* out = buffer_.data() + filled_;
    uint32_t at = from & 0xFFFF;
    // A copy that crosses the window's end goes on at its start: in a 64 KiB window, 10 bytes from
    // 65530 are 6 and then 4.
    uint32_t straight = std::min(take, kWindowSize - at);
    std::memcpy(out, window.data() + at, straight);
    std::memcpy(out + straight, window.data(), take - straight);
    filled_ += take;
    from += take;
    count -= take;
    if (filled_ == kPieceSize) flush();
  }
}

void EntryOutput::append_pattern(const Window& window, uint32_t from, uint32_t period,
                                 uint32_t count) {
  // A short period is first laid out several times over, so that the copies
  // below move at least kUnitBytes at a time.
  constexpr uint32_t kUnitBytes = 64;
  uint8_t unit[2 * kUnitBytes];
  const bool short_period = period < kUnitBytes;
  // The smallest multiple of the period that reaches kUnitBytes: 3 gives 66, and 63 gives 126,
  // which still fits in unit. A whole multiple lets phase return to 0 without breaking the
  // pattern. The period must not be 0.
  const uint32_t unit_length = short_period ? period * ((kUnitBytes + period - 1) / period) : period;
  if (short_period) {
    for (uint32_t i = 0; i < unit_length; ++i) unit[i] = window.at(from + i % period);
  }
  written_ += count;
  uint32_t phase = 0;
  while (count > 0) {
    uint32_t take = std::min(count, kPieceSize - filled_);
    uint8_t* out = buffer_.data() + filled_;
    for (uint32_t done = 0; done < take;) {
      uint32_t piece;
      if (short_period) {
        piece = std::min(take - done, unit_length - phase);
        std::memcpy(out + done, unit + phase, piece);
      } else {
        uint32_t at = (from + phase) & 0xFFFF;
        piece = std::min({take - done, period - phase, kWindowSize - at});
        std::memcpy(out + done, window.data() + at, piece);
      }
      phase += piece;
      if (phase == unit_length) phase = 0;
      done += piece;
    }
    filled_ += take;
    count -= take;
    if (filled_ == kPieceSize) flush();
  }
}

}  // namespace zop::codec
