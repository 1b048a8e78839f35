// The symbols of one block as the block encoder collects them.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/stream_format.h"

namespace zop::encoder {

// One value with extra bits: its model (codec::kLongModel or
// codec::kDistanceModel), its class (the number of extra bits) and the bits.
struct ExtraValue {
  uint8_t model;
  uint8_t extra_class;
  uint16_t bits;
};

struct BlockSymbols {
  std::vector<uint8_t> literals;  // literal stream, a marker for every token
  std::vector<uint8_t> tokens;
  std::vector<uint8_t> distance_symbols;  // one per match, in token order
  std::vector<uint8_t> long_symbols;      // one per long match, in token order
  std::vector<ExtraValue> extra_values;   // in token order
  uint32_t extra_bits = 0;

  void clear() {
    literals.clear();
    tokens.clear();
    distance_symbols.clear();
    long_symbols.clear();
    extra_values.clear();
    extra_bits = 0;
  }
  void add_extra(uint8_t model, uint8_t extra_class, uint16_t bits) {
    if (extra_class == 0) return;
    extra_values.push_back({model, extra_class, bits});
    extra_bits += extra_class;
  }
  // Symbols and extra-bit bytes (a started byte counting): the measure of a
  // block's fullness.
  uint32_t units() const {
    return static_cast<uint32_t>(literals.size() + tokens.size() + distance_symbols.size() +
                                 long_symbols.size() + (extra_bits + 7) / 8);
  }
};

}  // namespace zop::encoder
