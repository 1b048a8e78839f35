// Turning the strong method's parse of a stretch into one block's symbols,
// with the choices the format leaves to the encoder made by price.
//
// Algorithm. The steps are taken in order until the block would be full.
// A literal byte goes into the literal stream as itself, the byte 0x0F as the
// alias byte, and the alias byte itself through an escape, whose new alias is
// the byte value that the block's remaining literals meet last (one they do
// not meet at all when there is one, the lowest such). A match gets its
// distance in the cheapest form the prices give (direct, relative to the last
// distance, or class with extra bits) and a long value of 64 to 79 either
// directly or as a class. Everything after the block's last match is sent
// as plain literals, since the decoder reads the literal stream after the
// last token untranslated: escapes there are dropped and the alias goes back
// to the one after that match. A block that ends with a match drops the
// trailing markers the format does not need.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encoder/block_symbols.h"
#include "encoder/optimal_parse.h"

namespace zop::encoder {

// The coding state that carries from block to block.
struct CodingState {
  uint8_t alias;
  uint16_t last_distance;
};

struct BuiltBlock {
  BlockSymbols symbols;
  uint32_t bytes = 0;  // input bytes the block covers
  CodingState after{};
  std::vector<uint8_t> alias_at;  // the alias in force at each covered position
};

// A block is full once its units (symbols and extra-bit bytes) would pass
// this.
inline constexpr uint32_t kStrongBlockUnits = 65535 - 6;

// `bytes` is the stretch the steps parse, `state` the coding state before it.
void build_block(const uint8_t* bytes, std::span<const ParseStep> steps, CodingState state,
                 const SymbolCosts& costs, bool old_format, BuiltBlock& block);

}  // namespace zop::encoder
