/*
 * Records pieces in the order they are added; table pieces hold zero costs until their group's
 * lengths arrive, so those must be set after the pieces are added and before costs are looked up.
 */
#include "codec/literal_pieces.h"

namespace zop::codec {

bool LiteralPieces::add(uint32_t start, uint32_t group) {
  if (count_ == kCapacity) return false;
  start_[count_] = start;
  group_[count_] = group;
  ++count_;
  return true;
}

void LiteralPieces::add_flat(uint32_t start, int width) {
  // When the table is full the fill must be skipped, or it would overwrite the last kept piece's
  // costs.
  if (add(start, kNoGroup)) costs_[count_ - 1].fill(static_cast<uint8_t>(width));
}

void LiteralPieces::add_run(uint32_t start) {
  if (add(start, kNoGroup)) costs_[count_ - 1].fill(kRunPieceLiteralCost);
}

void LiteralPieces::add_group_piece(uint32_t start, uint32_t group) {
  // Zeroing matters on reuse, as clear() leaves old costs behind.
  if (add(start, group)) costs_[count_ - 1].fill(0);
}

void LiteralPieces::set_group_lengths(uint32_t group, const uint8_t* lengths) {
  uint8_t largest = 0;
  for (int symbol = 0; symbol < kByteAlphabetSize; ++symbol) {
    if (lengths[symbol] > largest) largest = lengths[symbol];
  }
  for (int piece = 0; piece < count_; ++piece) {
    if (group_[piece] != group) continue;
    for (int symbol = 0; symbol < kByteAlphabetSize; ++symbol) {
      // With a largest length of 9, an absent byte costs 14.
      costs_[piece][symbol] =
          lengths[symbol] != 0 ? lengths[symbol] : static_cast<uint8_t>(largest + kAbsentLiteralExtraCost);
    }
  }
}

const std::array<uint8_t, kByteAlphabetSize>& LiteralPieces::costs_before(uint32_t position) const {
  // The scan needs ascending starts: with 0 and 100, position 100 gives piece 0 and 101 gives
  // piece 1.
  int piece = 0;
  while (piece + 1 < count_ && start_[piece + 1] < position) ++piece;
  return costs_[piece];
}

}  // namespace zop::codec
