// Table evaluation: code lengths, rotation, the cheapest delta form of both
// bases, and the total cost of the piece.
//
// Costs of one histogram (header bits excluded), tried in this order:
//   form B alone           22 when fewer than two delta values are used;
//   form A, default 0      count width + advances + K' x (1 + index width);
//   form A, default V      the same + 5, V the most frequent value, taken only
//                          when strictly cheaper;
//   form B                 22 + the truncated binary codes, taken on a tie;
//   form B with escape     22 + escape index + one flag per symbol + the codes
//                          of the other values, taken on a tie.
#include "codec/table_cost.h"

#include <algorithm>
#include <bit>

#include "codec/bit_writer.h"
#include "codec/huffman.h"

namespace zop::codec {
namespace {

constexpr uint16_t kImpossible = 0xFFFF;
constexpr int kFormBSetBits = kFormBValueSetBits;
// Two piece-type bits and the four header bits.
constexpr uint32_t kPieceOverheadBits = 6;
// Charged per used symbol for its share of the tree section.
constexpr uint32_t kUsedSymbolCharge = 4;

int visiting_start(bool against_previous) { return against_previous ? kFormAStartWithPrevious : 0; }

// The i-th value visited from `start` on, wrapping past the last value.
int visited_value(int start, int i) {
  const int value = start + i;
  return value < kLengthModulus ? value : value - kLengthModulus;
}

int ceil_log2(int m) {
  return m <= 1 ? 0 : static_cast<int>(std::bit_width(static_cast<unsigned>(m - 1)));
}

// Form A with default `v`: the list's advances plus its entries.
uint16_t form_a_cost(const AlphabetParams& alphabet, const DeltaHistogram& histogram, int total,
                     bool against_previous, int v, bool with_default) {
  int listed = total - histogram[v];
  if (listed >= (1 << alphabet.count_width)) return kImpossible;  // K' would not fit
  int visited = 0;
  int covered = 0;
  for (int i = 0; i < kLengthModulus && covered < listed; ++i) {
    int value = visited_value(visiting_start(against_previous), i);
    if (value == v) continue;
    ++visited;
    covered += histogram[value];
  }
  int cost = alphabet.count_width + (with_default ? kFormADefaultWidth : 0) + visited - 1 +
             listed * (1 + alphabet.index_width);
  return static_cast<uint16_t>(cost);
}

// Bits of the truncated binary codes of the used values other than `skip`
// (-1 for none), one code per symbol.
int form_b_code_bits(const DeltaHistogram& histogram, int values, int skip) {
  TruncatedBinary code = truncated_binary(values);
  int bits = 0;
  int rank = 0;
  for (int value = 0; value < kLengthModulus; ++value) {
    if (histogram[value] == 0 || value == skip) continue;
    bits += histogram[value] * (rank < code.long_codes ? code.k : code.k - 1);
    ++rank;
  }
  return bits;
}

}  // namespace

TruncatedBinary truncated_binary(int m) {
  int k = std::max(1, ceil_log2(m));
  return {k, 2 * m - (1 << k)};
}

TableCost table_cost(const AlphabetParams& alphabet, const DeltaHistogram& histogram,
                     bool against_previous) {
  int total = 0;
  for (uint16_t count : histogram) total += count;

  int used = 0;
  int most_frequent = visiting_start(against_previous);
  int most_count = 0;
  for (int i = 0; i < kLengthModulus; ++i) {
    int value = visited_value(visiting_start(against_previous), i);
    if (histogram[value] == 0) continue;
    ++used;
    if (histogram[value] > most_count) {
      most_count = histogram[value];
      most_frequent = value;
    }
  }
  if (used < 2) return {kFormBSetBits, kTableFormB, 0};

  TableCost best{form_a_cost(alphabet, histogram, total, against_previous, 0, false), 0, 0};
  uint16_t with_default =
      form_a_cost(alphabet, histogram, total, against_previous, most_frequent, true);
  if (with_default < best.cost) {
    best = {with_default, kTableDefaultOrEscape, static_cast<uint8_t>(most_frequent)};
  }

  uint16_t form_b = static_cast<uint16_t>(kFormBSetBits + form_b_code_bits(histogram, used, -1));
  if (form_b <= best.cost) best = {form_b, kTableFormB, 0};

  int escape = 0;
  for (int value = 0; value < kLengthModulus; ++value) {
    if (histogram[value] > histogram[escape]) escape = value;
  }
  int escaped = kFormBSetBits + std::max(1, ceil_log2(used)) + histogram[escape] +
                form_b_code_bits(histogram, used - 1, escape) + (total - histogram[escape]);
  if (escaped <= best.cost) {
    best = {static_cast<uint16_t>(escaped), kTableFormB | kTableDefaultOrEscape,
            static_cast<uint8_t>(escape)};
  }
  return best;
}

TablePiece evaluate_table_piece(const AlphabetParams& alphabet, std::span<const uint16_t> counts,
                                std::span<const uint8_t> previous, uint32_t remaining) {
  const int n = alphabet.size;
  int used = 0;
  for (int symbol = 0; symbol < n; ++symbol) used += counts[symbol] != 0;
  if (used < 2) return TablePiece{};
  LengthTable lengths{};
  uint32_t coded_bits = build_code_lengths(counts.first(n), std::span<uint8_t>(lengths.data(), n));
  return evaluate_table_lengths(alphabet, lengths, used, coded_bits, previous, remaining);
}

TablePiece evaluate_table_lengths(const AlphabetParams& alphabet, const LengthTable& lengths,
                                  int used, uint32_t coded_bits, std::span<const uint8_t> previous,
                                  uint32_t remaining) {
  const int n = alphabet.size;
  TablePiece piece;
  piece.lengths = lengths;
  piece.coded_bits = coded_bits;

  // Longest circular run of absent symbols; of equally long runs the one
  // starting later counts. One pass over the table meets the runs between
  // used symbols in order; the run before the first used symbol starts at 0
  // and so loses every tie, unless it goes on from the end of the table,
  // after the last used symbol, where it starts last and wins them.
  int run_start = 0;
  int run_length = 0;
  int first_used = -1;
  int last_used = -1;
  for (int symbol = 0; symbol < n; ++symbol) {
    if (piece.lengths[symbol] == 0) continue;
    if (first_used < 0) {
      first_used = symbol;
    } else if (symbol - last_used > 1 && symbol - last_used - 1 >= run_length) {
      run_start = last_used + 1;
      run_length = symbol - last_used - 1;
    }
    last_used = symbol;
  }
  if (first_used < 0) {
    run_length = n;  // no used symbol: one run of them all
    last_used = 0;
  } else if (last_used == n - 1) {
    if (first_used > run_length) {
      run_start = 0;
      run_length = first_used;
    }
  } else if (n - 1 - last_used + first_used >= run_length) {
    run_start = last_used + 1;
    run_length = n - 1 - last_used + first_used;
  }
  bool rotated = n - run_length + alphabet.index_width < last_used + 1;
  if (rotated) {
    piece.start = static_cast<uint16_t>((run_start + run_length) % n);
    piece.processed = static_cast<uint16_t>(n - run_length);
  } else {
    piece.processed = static_cast<uint16_t>(last_used + 1);
  }

  DeltaHistogram new_lengths{};
  DeltaHistogram deltas{};
  // The processed symbols from `start` on, wrapping past the last one.
  const int to_end = std::min<int>(piece.processed, n - piece.start);
  const auto count_from = [&](int first, int count) {
    for (int symbol = first; symbol < first + count; ++symbol) {
      const int length = piece.lengths[symbol];
      int base = previous[symbol];
      if (base >= kLengthModulus) base %= kLengthModulus;  // never for a real length
      int delta = length - base;
      if (delta < 0) delta += kLengthModulus;
      ++new_lengths[length];
      ++deltas[delta];
    }
  };
  count_from(piece.start, to_end);
  count_from(0, piece.processed - to_end);
  TableCost chosen = table_cost(alphabet, new_lengths, false);
  TableCost against_previous = table_cost(alphabet, deltas, true);
  if (against_previous.cost < chosen.cost) {
    chosen = against_previous;
    chosen.flags |= kTableAgainstPrevious;
  }
  if (rotated) chosen.flags |= kTableRotation;
  piece.flags = chosen.flags;
  piece.special_value = chosen.special_value;
  piece.cost = chosen.cost + kPieceOverheadBits +
               static_cast<uint32_t>(bounded_number_width(remaining)) +
               (rotated ? alphabet.index_width : 0) +
               kUsedSymbolCharge * static_cast<uint32_t>(used) + piece.coded_bits;
  return piece;
}

}  // namespace zop::codec
