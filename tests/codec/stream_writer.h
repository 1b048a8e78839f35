// Test-side writer of compressed streams, field by field, built from the
// format's definitions alone (canonical codes, node streams in
// breadth-first order, pair-split strings, planes), so that decoder tests
// can state a stream's fields and the bytes they must give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/format_settings.h"

namespace zop::codec::test_streams {

using Bits = std::vector<uint8_t>;  // one 0 or 1 per element

Bits bits_of(const char* text);  // "0110 1" -> {0,1,1,0,1}; blanks ignored

class FieldWriter {
 public:
  void bits(uint32_t value, int count);
  void bit(uint32_t value) { bits(value, 1); }
  void put(const Bits& string);
  // NUM(n): `value` (1..n) as value - 1 in ceil(log2 n) bits; n = 0 means 65536.
  void num(uint32_t value, uint32_t n);
  size_t bit_count() const { return bits_.size(); }
  // The stream bytes; the last byte's unused low bits are 0.
  std::vector<uint8_t> bytes() const;

 private:
  Bits bits_;
};

// How a bit string of a list (node streams, planes) is written in
// pair-split mode: split with the given mode bit, nested strings raw or
// split in mode 0 as well.
struct SplitChoice {
  int threshold = 22;
  uint32_t mode = 0;
  bool split_nested = false;
};

// A string of the pair-split coding: raw below the threshold, else split.
void split_string(FieldWriter& out, const Bits& string, const SplitChoice& choice);

std::vector<uint8_t> flat_table(int alphabet_size);

// The node streams of `symbols` under the canonical code of `lengths`, in
// breadth-first order, nodes without symbols left out.
std::vector<Bits> node_streams(const std::vector<uint8_t>& lengths,
                               const std::vector<uint8_t>& symbols);

// Node-stream mode bit and streams: raw when `split` is null.
void tree_section(FieldWriter& out, const std::vector<uint8_t>& lengths,
                  const std::vector<uint8_t>& symbols, const SplitChoice* split = nullptr);
// Alphabet section with the flat code (bit 0).
void flat_section(FieldWriter& out, int alphabet_size, const std::vector<uint8_t>& symbols,
                  const SplitChoice* split = nullptr);

// One block written with flat sections and raw planes (unless `planes_split`).
struct BlockFields {
  std::vector<uint8_t> literals{};  // literal stream symbols, markers included
  std::vector<uint8_t> tokens{};
  std::vector<uint8_t> long_symbols{};
  std::vector<uint8_t> distance_symbols{};
  // Extra-bit values in token order: an escape's 8-bit value; for a match
  // the long-length symbol's extra bits (class > 0) and then the distance
  // symbol's (class > 0).
  std::vector<uint32_t> extra_values{};
};
void write_block(FieldWriter& out, const BlockFields& block, uint32_t original_length,
                 const FormatSettings& format, const SplitChoice* planes_split = nullptr);
// Only the plane-mode bit and planes of a block.
void write_planes(FieldWriter& out, const BlockFields& block, bool old_format,
                  const SplitChoice* planes_split);

}  // namespace zop::codec::test_streams
