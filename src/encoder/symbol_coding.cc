/*
 * Maps distances and long lengths to a symbol plus extra bits. Small values stand for themselves,
 * distances near the preceding one may take a relative symbol, and the rest go to a class that
 * keeps the top five bits in the symbol.
 */
#include "encoder/symbol_coding.h"

#include <bit>

#include "codec/stream_format.h"

namespace zop::encoder {

namespace {

int highest_bit(uint32_t x) { return std::bit_width(x) - 1; }

// Class c holds (16 + high four bits) << c | extra, plus the offset; the
// class symbols start at 0x40 + 16 (class 1).
CodedValue code_class(uint32_t value, uint32_t offset) {
  // x must be at least 32 to land in class 1 or above. For x = 101 the highest bit is 6, so c = 2,
  // the four bits after the leading one are 9, and the extra bits are 1.
  uint32_t x = value - offset;
  int c = highest_bit(x) - 4;
  CodedValue coded;
  coded.symbol = static_cast<uint8_t>(codec::kFirstRelativeSymbol + 16 * c + ((x >> c) & 15));
  coded.extra_class = static_cast<uint8_t>(c);
  coded.extra_bits = static_cast<uint16_t>(x & ((1u << c) - 1));
  return coded;
}

}  // namespace

CodedValue code_value(uint16_t value, bool old_format) {
  uint32_t direct = old_format ? codec::kOldDirectSymbolLimit : codec::kDirectSymbolLimit;
  if (value < direct) return CodedValue{static_cast<uint8_t>(value), 0, 0};
  return code_class(value, old_format ? codec::kOldClassValueOffset : codec::kClassValueOffset);
}

CodedValue code_distance(uint16_t d, uint16_t last_distance, bool old_format) {
  if (!old_format && d >= codec::kDirectSymbolLimit) {
    // Covers d from 11 below to 4 above the last distance. Anything lower wraps to a large 16-bit
    // number, so one comparison checks both ends: d = 100 after 98 gives offset 13.
    uint16_t offset = static_cast<uint16_t>(d - last_distance + 11);
    if (offset < 16)
      return CodedValue{static_cast<uint8_t>(codec::kFirstRelativeSymbol + offset), 0, 0};
  }
  return code_value(d, old_format);
}

CodedValue code_long_value(uint16_t g, bool old_format) { return code_value(g, old_format); }

}  // namespace zop::encoder
