// Writing one block: B and Q, the token section, the distance section, the
// extra-bit planes and the literal section.
#pragma once

#include <cstdint>

#include "codec/code_construction.h"
#include "encoder/block_symbols.h"
#include "encoder/engine_settings.h"

namespace zop::encoder {

// The persistent code lengths of an entry, replaced by every block that
// sends a table for the alphabet.
struct AlphabetTables {
  codec::LengthTable token{};
  codec::LengthTable distance{};
  codec::LengthTable literal{};

  // The tables every entry starts with.
  static AlphabetTables initial();
};

// The bits each part of a block took.
struct BlockPartBits {
  uint64_t tokens = 0;     // token alphabet section
  uint64_t distances = 0;  // distance alphabet section
  uint64_t planes = 0;     // extra-bit planes with their mode bit
  uint64_t literals = 0;   // literal alphabet section
};

// `literal_limit` is N1 = min(original_length, 65536). The block must hold
// 1..N1 literal-stream symbols and no more tokens than Q can count. With
// `parallel`, the sections are built on two more threads beside the
// caller's; the bits and the pieces the writer's sink gets stay the same.
// `fit_tables` gives the table groups the strong method's codes.
void write_block(codec::BitWriter& writer, const BlockSymbols& block, AlphabetTables& tables,
                 uint32_t literal_limit, const EngineSettings& settings,
                 BlockPartBits* part_bits = nullptr, bool parallel = false,
                 bool fit_tables = false);

}  // namespace zop::encoder
