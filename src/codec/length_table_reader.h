// Reading a length-table section: the new code lengths of an alphabet as
// deltas (modulo 22) against a base, either the previous table (P = 1) or
// all zeros (P = 0). Form A sends a default delta and a sparse list of
// exceptions; form B codes every symbol's delta with a truncated binary code
// over the set of delta values used, optionally with a one-bit escape for one
// value. Symbols are processed from the rotation r on; processing stops as
// soon as the code is complete, the rest getting length 0.
#pragma once

#include <cstdint>

#include "codec/alphabet_params.h"
#include "codec/bit_reader.h"

namespace zop::codec {

// Reads one section into `lengths` (N entries). Returns false when the
// lengths do not complete a prefix code within the N symbols.
bool read_length_table(BitReader& input, const AlphabetParams& alphabet, const uint8_t* previous,
                       uint8_t* lengths);

}  // namespace zop::codec
