// Bytes one pass writes while later passes, on threads of their own, read
// them: the source as the tokenising pass reads it, a token file, a trial
// stream. The writer appends and finally calls finish(); a reader at a
// position waits until bytes lie there or the writer has finished.
// cancel() abandons the passes: every read and write after it throws
// PassesCancelled.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "codec/byte_io.h"
#include "encoder/progress.h"

namespace zop::encoder {

struct PassesCancelled {};

class SharedBytes {
 public:
  explicit SharedBytes(size_t expected = 0) { bytes_.reserve(expected); }
  // Room for `expected` bytes in all.
  void reserve(size_t expected);
  void append(const uint8_t* buffer, size_t count);
  void finish();
  void cancel();
  // Copies up to `count` bytes from `position` on, waiting while none lie
  // there and the writer has not finished; 0 at the end.
  size_t read_at(uint64_t position, uint8_t* buffer, size_t count);
  // After finish(): every byte written.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::mutex mutex_;
  std::condition_variable grown_;
  std::vector<uint8_t> bytes_;
  bool finished_ = false;
  bool cancelled_ = false;
};

class SharedSink final : public codec::ByteSink {
 public:
  explicit SharedSink(SharedBytes& bytes) : bytes_(bytes) {}
  void write(const uint8_t* buffer, size_t count) override { bytes_.append(buffer, count); }

 private:
  SharedBytes& bytes_;
};

// Reads give what is at hand (at least one byte until the end), as a pass
// still being written allows.
class SharedSource final : public codec::SeekableSource {
 public:
  explicit SharedSource(SharedBytes& bytes) : bytes_(bytes) {}
  size_t read(uint8_t* buffer, size_t count) override {
    const size_t got = bytes_.read_at(position_, buffer, count);
    position_ += got;
    return got;
  }
  uint64_t position() const override { return position_; }
  void seek(uint64_t position) override { position_ = position; }

 private:
  SharedBytes& bytes_;
  uint64_t position_ = 0;
};

// What a pass on another thread prints and writes, kept in order, to be
// given to the real progress output and sink at the pass's turn.
class PassRecording final : public ProgressOutput, public codec::ByteSink {
 public:
  void print(std::string_view text) override;
  void write(const uint8_t* buffer, size_t count) override;
  // Prints and writes everything in the order it came.
  void replay(ProgressOutput& progress, codec::ByteSink& sink) const;
  void replay(ProgressOutput& progress) const;
  // The bytes written.
  uint64_t written() const { return written_; }

 private:
  struct Piece {
    bool text;
    size_t start;
    size_t count;
  };
  std::vector<Piece> pieces_;
  std::string text_;
  std::vector<uint8_t> bytes_;
  uint64_t written_ = 0;
};

}  // namespace zop::encoder
