// Writing a length-table section in the form an evaluation chose.
#pragma once

#include <cstdint>
#include <span>

#include "codec/alphabet_params.h"
#include "codec/bit_writer.h"
#include "codec/table_cost.h"

namespace zop::codec {

// Writes the section for `piece` (which must be usable()) against
// `previous` (N entries, the base when P is set): header, rotation, form A or
// form B fields. Symbols after the one that completes the code are neither
// written nor processed.
void write_length_table(BitWriter& writer, const AlphabetParams& alphabet, const TablePiece& piece,
                        std::span<const uint8_t> previous);

}  // namespace zop::codec
