// The token file: what the parse (and the analysis decode) tell the block
// encoder. Little-endian 16-bit words: records of (literal count, match
// length), then one final literal count. A literal run that would reach
// 65535 is closed as the continuation record (65535, 0).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/byte_io.h"

namespace zop::codec {

inline constexpr uint16_t kContinuationCount = 65535;

struct TokenRecord {
  uint16_t literal_count;
  uint16_t match_length;  // 0 only in a continuation record
};

// Collects records and writes them to a sink in pieces. The count being
// built stays in memory until the next match or finish().
class TokenWriter {
 public:
  explicit TokenWriter(ByteSink& sink, size_t flush_bytes = 32768);
  void literals(uint32_t count);
  // A match of length below 3 is emitted as literals.
  void match(uint32_t length);
  // Writes every complete record and the final literal count.
  void finish();
  // Writes every complete record now; the count being built stays.
  void flush();

 private:
  void put_word(uint16_t value);
  ByteSink& sink_;
  size_t flush_bytes_;
  std::vector<uint8_t> buffer_;
  uint32_t count_ = 0;
};

// Reads a token file back. Every literal count and match length is delivered
// in order; the final count is reported with has_match() false.
class TokenReader {
 public:
  explicit TokenReader(ByteSource& source);
  // Advances to the next record; returns false when the file is exhausted.
  // A record read from a truncated file (a count without its length) is the
  // final count.
  bool next(TokenRecord& record, bool& final_count);

 private:
  static constexpr size_t kBufferSize = 32768;
  bool get_word(uint16_t& value);
  ByteSource& source_;
  // Not cleared: only the bytes read into it are looked at (a reader is made
  // for every pass over a token file, most of them short).
  std::unique_ptr<uint8_t[]> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
};

// Convenience for tests and fuzzers: the whole file as records.
struct TokenFile {
  std::vector<TokenRecord> records;
  uint16_t final_count = 0;
};
TokenFile parse_token_file(const std::vector<uint8_t>& bytes);

}  // namespace zop::codec
