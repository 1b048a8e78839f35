// Writing one alphabet section: the division candidates cut the symbols
// into stretches, the plan gives every stretch its kind, and the section
// goes out as the flat code or as a piece list with its length tables and
// tree sections.
#pragma once

#include <cstdint>
#include <span>

#include "codec/code_construction.h"

namespace zop::encoder {

struct SectionSettings {
  uint32_t max_candidates;  // division_size, or engine_h4 for the token alphabet
  uint32_t run_threshold;   // engine_h3
  codec::PairSplitSettings pair_split;
  bool fit_tables = false;  // the strong method's codes for the table groups
};

// Writes the section for `symbols` (at least one); `table` is the alphabet's
// length table and becomes the last group's table.
void write_alphabet_section(codec::BitWriter& writer, const codec::AlphabetParams& alphabet,
                            std::span<const uint8_t> symbols, codec::LengthTable& table,
                            const SectionSettings& settings);

}  // namespace zop::encoder
