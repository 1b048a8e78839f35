// The analysis decode's view of a block's literal alphabet section: where
// each piece starts in the literal stream and what every byte value would
// cost as a literal under that piece's code. A flat piece costs its flat
// width for every byte; a run piece 48; a table piece its group's length,
// and a byte absent from the group's code the group's largest length plus 5.
#pragma once

#include <array>
#include <cstdint>

#include "codec/stream_format.h"

namespace zop::codec {

inline constexpr uint8_t kRunPieceLiteralCost = 48;
inline constexpr uint8_t kAbsentLiteralExtraCost = 5;

class LiteralPieces {
 public:
  // An encoder divides a section into at most 63 pieces (62 division
  // candidates). Pieces beyond that are counted as part of the last one kept.
  static constexpr int kCapacity = 63;

  void clear() { count_ = 0; }
  void add_flat(uint32_t start, int width);
  void add_run(uint32_t start);
  void add_group_piece(uint32_t start, uint32_t group);
  // Fills the cost tables of every kept piece of `group`.
  void set_group_lengths(uint32_t group, const uint8_t* lengths);

  // The cost table of the last piece that starts strictly before
  // `position`, or of the first piece when none does.
  const std::array<uint8_t, kByteAlphabetSize>& costs_before(uint32_t position) const;

 private:
  static constexpr uint32_t kNoGroup = 0xFFFFFFFF;
  bool add(uint32_t start, uint32_t group);

  int count_ = 0;
  std::array<uint32_t, kCapacity> start_{};
  std::array<uint32_t, kCapacity> group_{};
  std::array<std::array<uint8_t, kByteAlphabetSize>, kCapacity> costs_{};
};

}  // namespace zop::codec
