/*
 * Cuts source reads to a window and garbles archive output on its way to the file services.
 */
#include "commands/encoder_io.h"

#include <algorithm>
#include <vector>

namespace zop::commands {

size_t WindowedSource::read(uint8_t* buffer, size_t count) {
  // Also keeps the unsigned subtraction below from wrapping after a seek past the end.
  if (position_ >= length_) return 0;
  count = static_cast<size_t>(std::min<uint64_t>(count, length_ - position_));
  file_.position = start_ + position_;
  size_t got = files_.read(file_, buffer, count);
  position_ += got;
  return got;
}

void RecordSink::write(const uint8_t* buffer, size_t count) {
  if (garbler_ == nullptr || !garbler_->on()) {
    files_.write(file_, buffer, count);
    return;
  }
  // Garbling works in place, so a copy spares the caller's buffer.
  std::vector<uint8_t> piece(buffer, buffer + count);
  garbler_->apply(piece.data(), piece.size());
  files_.write(file_, piece.data(), piece.size());
}

}  // namespace zop::commands
