#include "codec/entry_output.h"

#include <algorithm>

#include "codec/stream_format.h"

namespace zop::codec {

EntryOutput::EntryOutput() : buffer_(kOutputHalfSize) {}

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
    uint32_t take = std::min(count, static_cast<uint32_t>(buffer_.size()) - filled_);
    uint8_t* out = buffer_.data() + filled_;
    uint32_t start = from & 0xFFFF;
    uint32_t straight = std::min(take, kWindowSize - start);
    std::copy_n(window.data() + start, straight, out);
    std::copy_n(window.data(), take - straight, out + straight);
    filled_ += take;
    from += take;
    count -= take;
    if (filled_ == buffer_.size()) flush();
  }
}

void EntryOutput::append_pattern(const Window& window, uint32_t from, uint32_t period,
                                 uint32_t count) {
  written_ += count;
  uint32_t phase = 0;
  while (count > 0) {
    uint32_t take = std::min(count, static_cast<uint32_t>(buffer_.size()) - filled_);
    uint8_t* out = buffer_.data() + filled_;
    for (uint32_t i = 0; i < take; ++i) {
      out[i] = window.at(from + phase);
      if (++phase == period) phase = 0;
    }
    filled_ += take;
    count -= take;
    if (filled_ == buffer_.size()) flush();
  }
}

}  // namespace zop::codec
