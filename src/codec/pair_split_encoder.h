// The pair-split encoder for one bit string.
#pragma once

#include <cstddef>

#include "codec/bit_sequence.h"
#include "codec/bit_string_writer.h"

namespace zop::codec {

// Appends to `out` the coded form of bits [first, first + count) of `bits`
// as an outermost string of a list (flag, mode bit and the three strings, or
// raw). `settings.main_size` must not be 255.
void pair_split_encode(const BitSequence& bits, size_t first, size_t count,
                       const PairSplitSettings& settings, BitSequence& out);

}  // namespace zop::codec
