// Symbol prices for the strong method's parse, made from a block's symbols
// as the block writer codes them.
//
// Algorithm. A symbol's price starts from its share of its alphabet's
// symbols in the block, log2(total / count) bits (an unused symbol two bits
// more than a single use). Since the node streams and planes go through the
// pair-split coding, a symbol's bits can cost far less than one each: under
// a code made for the block's counts, each node stream is coded as the tree
// section would code it, and a symbol's price is weighted by the coded bits
// per raw bit of the node streams on its path. The tables and what the
// sections' own division makes of it are then taken in by scaling each
// alphabet's prices by the bits its section really took over the bits the
// weighted shares add up to. Extra bits are priced either block-wide, by the
// bits all planes took over their raw bits, or plane by plane, each plane's
// coded size spread over the values of its class, and over the bit values
// in proportion to what each would take under the plane's own shares of
// zeros and ones (so that a value whose bits its planes hold often costs
// less); the two answers differ in which data they fit, so the rounds use
// both in turn.
#pragma once

#include <array>
#include <cstdint>

#include "codec/bit_string_writer.h"
#include "encoder/block_symbols.h"
#include "encoder/block_writer.h"
#include "encoder/optimal_parse.h"

namespace zop::encoder {

enum class PlanePricing : uint8_t { kBlockWide, kPerPlane };

// Prices before anything is known about the data.
SymbolCosts starting_costs();

// Prices from a block's symbols and the bits each part of it took.
SymbolCosts price_block(const BlockSymbols& symbols, const BlockPartBits& parts,
                        const codec::PairSplitSettings& pair_split, bool old_format,
                        PlanePricing planes);

}  // namespace zop::encoder
