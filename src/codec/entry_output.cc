/*
 * Gathers decoded bytes into pieces for the sink, taking them straight from the window where it
 * can. What is pending is split between two counters, and assemble() turns window bytes into
 * buffer bytes without changing their order. start() has to come first, as it sets the sink and
 * drops what a broken entry left pending.
 */
#include "codec/entry_output.h"

#include <algorithm>
#include <cstring>

namespace zop::codec {

EntryOutput::EntryOutput() : buffer_(kPieceSize) {}

void EntryOutput::start(ByteSink& sink, uint32_t limit) {
  sink_ = &sink;
  assembled_ = 0;
  in_window_ = 0;
  written_ = 0;
  limit_ = limit;
}

void EntryOutput::assemble(const Window& window) {
  // Counts back from the write position, wrapping at 64 KiB. At position 10 with 100 bytes
  // pending, `from` is 65446, so 90 bytes come from the window's end and 10 from its start.
  const uint32_t from = (window.position() - in_window_) & 0xFFFF;
  const uint32_t straight = std::min(in_window_, kWindowSize - from);
  std::memcpy(buffer_.data() + assembled_, window.data() + from, straight);
  std::memcpy(buffer_.data() + assembled_ + straight, window.data(), in_window_ - straight);
  assembled_ += in_window_;
  in_window_ = 0;
}

void EntryOutput::flush(const Window& window) {
  const uint32_t from = (window.position() - in_window_) & 0xFFFF;
  if (assembled_ == 0 && from + in_window_ <= kWindowSize) {
    if (in_window_ > 0) sink_->write(window.data() + from, in_window_);
  } else {
    assemble(window);
    sink_->write(buffer_.data(), assembled_);
  }
  assembled_ = 0;
  in_window_ = 0;
}

void EntryOutput::append_pattern(const Window& window, uint32_t from, uint32_t period,
                                 uint32_t count) {
  // The pending window bytes precede the pattern, so they go into the buffer first; from here on
  // `assembled_` alone is the pending count.
  assemble(window);
  // A short period is first laid out several times over, so that the copies
  // below move at least kUnitBytes at a time.
  constexpr uint32_t kUnitBytes = 64;
  uint8_t unit[2 * kUnitBytes];
  const bool short_period = period < kUnitBytes;
  // Whole periods only, so that the unit can repeat seamlessly: period 3 gives 66 bytes, period 63
  // gives 126, which still fits in `unit`.
  const uint32_t unit_length =
      short_period ? period * ((kUnitBytes + period - 1) / period) : period;
  if (short_period) {
    for (uint32_t i = 0; i < unit_length; ++i) unit[i] = window.at(from + i % period);
  }
  // `count` must not exceed room(), whose unsigned difference would otherwise wrap.
  written_ += count;
  uint32_t phase = 0;
  while (count > 0) {
    uint32_t take = std::min(count, kPieceSize - assembled_);
    uint8_t* out = buffer_.data() + assembled_;
    for (uint32_t done = 0; done < take;) {
      uint32_t piece;
      if (short_period) {
        piece = std::min(take - done, unit_length - phase);
        std::memcpy(out + done, unit + phase, piece);
      } else {
        uint32_t at = (from + phase) & 0xFFFF;
        // Stops at the end of the piece, of the period or of the window, whichever is nearest.
        // From 65500 with period 100, 36 bytes are copied, then 64 from index 0.
        piece = std::min({take - done, period - phase, kWindowSize - at});
        std::memcpy(out + done, window.data() + at, piece);
      }
      phase += piece;
      if (phase == unit_length) phase = 0;
      done += piece;
    }
    assembled_ += take;
    count -= take;
    // The flush empties the buffer but leaves `phase` alone, so the pattern goes on in the next
    // piece where it stopped.
    if (assembled_ == kPieceSize) flush(window);
  }
}

}  // namespace zop::codec
