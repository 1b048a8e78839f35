// The parameters of one alphabet as the code construction sees it: its size,
// the width of symbol indices (gaps, rotation, run symbols) and the width of
// form A's listed-entry count.
#pragma once

#include <array>
#include <cstdint>

#include "codec/stream_format.h"

namespace zop::codec {

struct AlphabetParams {
  int size;         // N: 32 or 256
  int index_width;  // 5 or 8
  int count_width;  // 5 or 6
};

inline constexpr AlphabetParams kTokenAlphabet{kTokenAlphabetSize, kTokenIndexWidth,
                                               kTokenListedCountWidth};
inline constexpr AlphabetParams kByteAlphabet{kByteAlphabetSize, kByteIndexWidth,
                                              kByteListedCountWidth};

// Code lengths of one alphabet; entries from N on are unused and stay 0.
using LengthTable = std::array<uint8_t, kByteAlphabetSize>;

// The flat code: every symbol of the alphabet at log2 N bits.
LengthTable flat_lengths(const AlphabetParams& alphabet);

}  // namespace zop::codec
