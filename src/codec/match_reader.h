// Turns a block's tokens into matches and escape values, taking the
// long-length and distance symbols in token order and their extra bits from
// the planes, and keeping the last distance value of the entry.
#pragma once

#include <cstdint>

#include "codec/block_reader.h"
#include "codec/symbol_values.h"

namespace zop::codec {

struct DecodedMatch {
  uint32_t length;          // 16 bits: a length of 65536 or more cannot be sent and wraps
  uint32_t distance;        // bytes back, 1..65536
  uint32_t distance_index;  // offset of its distance symbol in the distance sequence
  uint32_t long_index;      // offset of its long-length symbol (token 1 only)
};

class MatchReader {
 public:
  MatchReader(BlockSymbols& block, CodingState& state, bool old_format)
      : block_(block), state_(state), old_format_(old_format), next_distance_(block.long_count) {}

  uint8_t next_escape_value() {
    return static_cast<uint8_t>(block_.planes.next_value(kDistanceModel, kEscapeValueClass));
  }

  DecodedMatch next_match(uint8_t token) {
    DecodedMatch match;
    match.long_index = next_long_;
    if (token == kTokenLongMatch) {
      uint8_t symbol = block_.distance_symbols[next_long_++];
      uint32_t extra = block_.planes.next_value(kLongModel, symbol_class(symbol));
      match.length = (long_value(symbol, extra, old_format_) + kLongMatchBase) & 0xFFFF;
    } else {
      match.length = token + 1u;
    }
    match.distance_index = next_distance_;
    uint8_t symbol = block_.distance_symbols[next_distance_++];
    uint32_t extra = block_.planes.next_value(kDistanceModel, symbol_class(symbol));
    state_.last_distance = distance_value(symbol, extra, state_.last_distance, old_format_);
    match.distance = state_.last_distance + 1u;
    return match;
  }

 private:
  BlockSymbols& block_;
  CodingState& state_;
  bool old_format_;
  uint32_t next_long_ = 0;
  uint32_t next_distance_;
};

}  // namespace zop::codec
