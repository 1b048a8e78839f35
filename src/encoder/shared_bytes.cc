/*
 * One mutex guards the byte vector and both flags; append, finish and cancel each release it
 * before waking all waiting readers. Readers get copies, because the vector may move its storage
 * while it grows. A recording takes no lock: texts and bytes go into two separate stores, and one
 * ordered piece list lets replay interleave them again.
 */
#include "encoder/shared_bytes.h"

#include <algorithm>

namespace zop::encoder {

void SharedBytes::append(const uint8_t* buffer, size_t count) {
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) throw PassesCancelled{};
    bytes_.insert(bytes_.end(), buffer, buffer + count);
  }
  grown_.notify_all();
}

void SharedBytes::reserve(size_t expected) {
  std::lock_guard lock(mutex_);
  bytes_.reserve(expected);
}

void SharedBytes::finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  grown_.notify_all();
}

void SharedBytes::cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  grown_.notify_all();
}

size_t SharedBytes::read_at(uint64_t position, uint8_t* buffer, size_t count) {
  std::unique_lock lock(mutex_);
  grown_.wait(lock, [&] { return cancelled_ || finished_ || position < bytes_.size(); });
  // Tested before the data, so a cancelled reader stops even when bytes lie at its position.
  if (cancelled_) throw PassesCancelled{};
  if (position >= bytes_.size()) return 0;
  // With 12 bytes held, position 10 and count 8 give 2; the rest is not waited for.
  const size_t n = std::min<uint64_t>(count, bytes_.size() - position);
  std::copy_n(bytes_.data() + position, n, buffer);
  return n;
}

void PassRecording::print(std::string_view text) {
  // An offset rather than a pointer, since text_ may move as it grows.
  pieces_.push_back({true, text_.size(), text.size()});
  text_.append(text);
}

void PassRecording::write(const uint8_t* buffer, size_t count) {
  pieces_.push_back({false, bytes_.size(), count});
  bytes_.insert(bytes_.end(), buffer, buffer + count);
  written_ += count;
}

void PassRecording::replay(ProgressOutput& progress, codec::ByteSink& sink) const {
  for (const Piece& piece : pieces_) {
    if (piece.text) {
      progress.print(std::string_view(text_).substr(piece.start, piece.count));
    } else {
      sink.write(bytes_.data() + piece.start, piece.count);
    }
  }
}

void PassRecording::replay(ProgressOutput& progress) const {
  for (const Piece& piece : pieces_) {
    if (piece.text) progress.print(std::string_view(text_).substr(piece.start, piece.count));
  }
}

}  // namespace zop::encoder
