// What distance and long-length symbols stand for. A symbol below 0x50 is a
// plain value (in the current format 0x40..0x4F are distances relative to the
// previous match's); from 0x50 on it names a class c with c extra bits.
#pragma once

#include <cstdint>

#include "codec/stream_format.h"

namespace zop::codec {

// Number of extra bits a distance or long-length symbol carries.
inline constexpr int symbol_class(uint8_t symbol) {
  return symbol >= kFirstClassSymbol ? (symbol - kFirstRelativeSymbol) >> kClassSymbolShift : 0;
}

inline constexpr uint32_t class_coded_value(uint8_t symbol, uint32_t extra, bool old_format) {
  int c = symbol_class(symbol);
  return ((static_cast<uint32_t>(16 + (symbol & 15)) << c) | extra) +
         (old_format ? kOldClassValueOffset : kClassValueOffset);
}

// The distance value d (the match copies from d + 1 bytes back). Values of
// class 11 above 65535 cannot be sent by an encoder; they wrap.
inline constexpr uint16_t distance_value(uint8_t symbol, uint32_t extra, uint16_t last_distance,
                                         bool old_format) {
  if (symbol >= kFirstClassSymbol) {
    return static_cast<uint16_t>(class_coded_value(symbol, extra, old_format));
  }
  if (symbol >= kFirstRelativeSymbol && !old_format) {
    return static_cast<uint16_t>(last_distance + symbol - kRelativeSymbolBias);
  }
  return symbol;
}

inline constexpr bool is_relative_distance_symbol(uint8_t symbol) {
  return symbol >= kFirstRelativeSymbol && symbol < kFirstClassSymbol;
}

// The long value g of a token-1 match (length g + 33).
inline constexpr uint32_t long_value(uint8_t symbol, uint32_t extra, bool old_format) {
  return symbol >= kFirstClassSymbol ? class_coded_value(symbol, extra, old_format) : symbol;
}

static_assert(symbol_class(0xFF) == kMaxSymbolClass);
static_assert(distance_value(0x50, 0, 0, false) == 64);  // class 1 starts at 64
static_assert(distance_value(0x50, 0, 0, true) == 80);   // old format: at 80
static_assert(distance_value(0x4B, 0, 256, false) == 256);
static_assert(distance_value(0x40, 0, 256, true) == 64);

}  // namespace zop::codec
