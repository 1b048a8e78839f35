// Choosing and sizing a length table: the cheapest delta form for a group's
// new code lengths against the previous table or an all-zero base, and the
// total cost in bits of a table piece.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codec/alphabet_params.h"
#include "codec/stream_format.h"

namespace zop::codec {

// Form flags: the four header bits of a length-table section (P, then F)
// placed in the high half of a byte.
inline constexpr uint8_t kTableAgainstPrevious = 0x80;  // P
inline constexpr uint8_t kTableFormB = 0x40;            // F & 4
inline constexpr uint8_t kTableDefaultOrEscape = 0x20;  // F & 2
inline constexpr uint8_t kTableRotation = 0x10;         // F & 1

// The cost of a group with no used symbol: no real group reaches it.
inline constexpr uint32_t kUnusableTableCost = 16711680;
inline constexpr uint8_t kUnusableTableFlags = 2;  // its form value is 3

// Counts of delta values 0..21 over the processed symbols.
using DeltaHistogram = std::array<uint16_t, kLengthModulus>;

// Form B's truncated binary code for m values: k bits for the first
// `long_codes` values in ascending order, k - 1 bits for the others.
struct TruncatedBinary {
  int k;
  int long_codes;  // Lg = 2m - 2^k
};
TruncatedBinary truncated_binary(int m);

struct TableCost {
  uint16_t cost = 0;  // bits, without the four header bits
  uint8_t flags = 0;  // kTableFormB, kTableDefaultOrEscape (never P or rotation)
  // Form A with a default: the default delta V; form B with escape: E.
  uint8_t special_value = 0;
};

// The cheapest form for one histogram; `against_previous` says it is the
// histogram of (new - previous) mod 22 (P = 1) rather than of new lengths.
// Form A is left out when its listed-entry count would not fit its field.
TableCost table_cost(const AlphabetParams& alphabet, const DeltaHistogram& histogram,
                     bool against_previous);

struct TablePiece {
  LengthTable lengths{};                // the group's new code lengths
  uint16_t start = 0;                   // rotation r: the first processed symbol
  uint16_t processed = 0;               // symbols processed from `start` on, wrapping modulo N
  uint8_t flags = kUnusableTableFlags;  // kTable* flags of the chosen form
  uint8_t special_value = 0;            // V or E of the chosen form (see TableCost)
  uint32_t cost = kUnusableTableCost;   // total bits of the piece (see evaluate_table_piece)
  uint32_t coded_bits = 0;              // sum over the group's symbols of count x length

  // False for a group without two used symbols: it must not be sent as a
  // table (a single used symbol goes as a run piece).
  bool usable() const { return cost != kUnusableTableCost; }
  uint8_t form_value() const { return static_cast<uint8_t>(flags + 1); }
};

// Evaluates a table piece: code lengths for `counts` (N entries), the
// rotation, the cheaper of P = 0 and P = 1 (against `previous`, N entries)
// and the total cost: table cost + 6 (piece type and header bits) + the width
// of NUM(remaining) + the rotation width when rotated + 4 per used symbol +
// coded_bits. `remaining` is R of the piece list, taken in 16 bits (0 =
// 65536). A group with fewer than two used symbols gets kUnusableTableCost.
TablePiece evaluate_table_piece(const AlphabetParams& alphabet, std::span<const uint16_t> counts,
                                std::span<const uint8_t> previous, uint32_t remaining);

// The same for code lengths chosen elsewhere: `lengths` (a complete code),
// `used` symbols with a nonzero count (charged as above) and `coded_bits`,
// the sum of count x length.
TablePiece evaluate_table_lengths(const AlphabetParams& alphabet, const LengthTable& lengths,
                                  int used, uint32_t coded_bits, std::span<const uint8_t> previous,
                                  uint32_t remaining);

}  // namespace zop::codec
