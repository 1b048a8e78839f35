/*
 * Turns literal counts and matches into 16-bit words and back. The writer gathers words in a
 * buffer and passes them to the sink in pieces; the reader refills its own buffer from the source.
 * Nothing marks the last count: the reader knows it by the end of input after it, so finish() must
 * come last.
 */
#include "codec/token_file.h"

#include <algorithm>

#include "codec/memory_io.h"

namespace zop::codec {

TokenWriter::TokenWriter(ByteSink& sink, size_t flush_bytes)
    : sink_(sink), flush_bytes_(flush_bytes < 4 ? 4 : flush_bytes) {
  // Size is tested after a whole four-byte record is added, so the buffer stays below this
  // capacity.
  buffer_.reserve(flush_bytes_ + 4);
}

void TokenWriter::put_word(uint16_t value) {
  buffer_.push_back(static_cast<uint8_t>(value));
  buffer_.push_back(static_cast<uint8_t>(value >> 8));
}

void TokenWriter::flush() {
  if (!buffer_.empty()) sink_.write(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void TokenWriter::literals(uint32_t count) {
  count_ += count;
  // Leaves count_ below 65535, so it fits a word: 70000 literals give (65535, 0) and leave 4465
  // pending.
  while (count_ >= kContinuationCount) {
    put_word(kContinuationCount);
    put_word(0);
    count_ -= kContinuationCount;
    if (buffer_.size() >= flush_bytes_) flush();
  }
}

void TokenWriter::match(uint32_t length) {
  if (length < 3) {
    literals(length);
    return;
  }
  put_word(static_cast<uint16_t>(count_));
  put_word(static_cast<uint16_t>(length));
  count_ = 0;
  if (buffer_.size() >= flush_bytes_) flush();
}

void TokenWriter::finish() {
  put_word(static_cast<uint16_t>(count_));
  count_ = 0;
  flush();
}

TokenReader::TokenReader(ByteSource& source)
    : source_(source), buffer_(std::make_unique_for_overwrite<uint8_t[]>(kBufferSize)) {}

bool TokenReader::get_word(uint16_t& value) {
  uint8_t bytes[2];
  // The refill test is per byte, as a word may straddle two reads; an odd last byte is dropped.
  for (uint8_t& b : bytes) {
    if (pos_ == end_) {
      end_ = source_.read(buffer_.get(), kBufferSize);
      pos_ = 0;
      if (end_ == 0) return false;
    }
    b = buffer_[pos_++];
  }
  value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

bool TokenReader::next(TokenRecord& record, bool& final_count) {
  if (!get_word(record.literal_count)) return false;
  if (!get_word(record.match_length)) {
    record.match_length = 0;
    final_count = true;
    return true;
  }
  final_count = false;
  return true;
}

TokenFile parse_token_file(const std::vector<uint8_t>& bytes) {
  MemorySource source(bytes);
  TokenReader reader(source);
  TokenFile file;
  TokenRecord record;
  bool final_count = false;
  while (reader.next(record, final_count)) {
    if (final_count) {
      file.final_count = record.literal_count;
      break;
    }
    file.records.push_back(record);
  }
  return file;
}

}  // namespace zop::codec
