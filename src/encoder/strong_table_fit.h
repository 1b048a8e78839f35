// Code lengths for the table groups of the strong method's sections, chosen
// by what a group costs with its table rather than by its symbols alone.
//
// Algorithm. Group by group in list order (each one's table is the next
// one's base), a few complete codes are weighed against the group's Huffman
// code: the base table itself, where it gives every used symbol a length
// (sent as deltas of zero), and the Huffman codes of the group's counts with
// a share of each symbol's weight under the base added (a quarter, a
// sixteenth or a sixty-fourth of the group's symbols spread as the base's
// lengths would spread them), once for the used symbols only and once for
// every symbol the base has, so that lengths that stay as they were cost no
// table entries. Each code is priced by its table as the stream sends it and
// by its symbols' bits scaled by what the tree section made of the Huffman
// code's bits; the cheapest one is written into a tree section and kept when
// its table and tree section take fewer bits than the Huffman code's.
#pragma once

#include <span>

#include "codec/bit_string_writer.h"
#include "encoder/section_plan.h"

namespace zop::encoder {

// `table` is the alphabet's length table before the section.
void fit_section_tables(const codec::AlphabetParams& alphabet, std::span<const uint8_t> symbols,
                        const codec::LengthTable& table, const codec::PairSplitSettings& pair_split,
                        SectionPlan& plan);

}  // namespace zop::encoder
