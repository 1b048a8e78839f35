// A length-table section: 1 bit P, 3 bits F, then the fields of form A
// (default delta, rotation, listed count, value list, gaps) or form B
// (rotation, value set, escape index, per-symbol flag and code).
#include "codec/length_table_writer.h"

#include <array>
#include <bit>
#include <vector>

namespace zop::codec {
namespace {

constexpr uint32_t kKraftBits = 32;
constexpr size_t kByteCounterWrap = 256;

// ceil(log2 m) for m >= 1, as the bit width of m - 1.
int bit_width(int value) { return static_cast<int>(std::bit_width(static_cast<unsigned>(value))); }

// The processed symbols' deltas, in processing order from piece.start,
// ending with the symbol that completes the code.
std::vector<uint8_t> processed_deltas(const AlphabetParams& alphabet, const TablePiece& piece,
                                      std::span<const uint8_t> previous) {
  const bool against_previous = piece.flags & kTableAgainstPrevious;
  std::vector<uint8_t> deltas;
  uint64_t kraft = 0;
  for (int i = 0; i < piece.processed && kraft < (uint64_t{1} << kKraftBits); ++i) {
    int symbol = (piece.start + i) % alphabet.size;
    int length = piece.lengths[symbol];
    int base = against_previous ? previous[symbol] % kLengthModulus : 0;
    deltas.push_back(static_cast<uint8_t>((length + kLengthModulus - base) % kLengthModulus));
    if (length != 0) kraft += uint64_t{1} << (kKraftBits - length);
  }
  return deltas;
}

void write_form_a(BitWriter& writer, const AlphabetParams& alphabet, const TablePiece& piece,
                  const std::vector<uint8_t>& deltas) {
  const int v = (piece.flags & kTableDefaultOrEscape) ? piece.special_value : 0;
  if (piece.flags & kTableDefaultOrEscape) writer.put_bits(v, kFormADefaultWidth);
  if (piece.flags & kTableRotation) writer.put_bits(piece.start, alphabet.index_width);

  std::array<std::vector<int>, kLengthModulus> positions;
  int listed = 0;
  for (size_t p = 0; p < deltas.size(); ++p) {
    if (deltas[p] == v) continue;
    positions[deltas[p]].push_back(static_cast<int>(p));
    ++listed;
  }
  writer.put_bits(static_cast<uint32_t>(listed), alphabet.count_width);

  // The value list: 0 = one entry of the current value, 1 = next value.
  int value = (piece.flags & kTableAgainstPrevious) ? kFormAStartWithPrevious : 0;
  std::vector<int> gaps;
  for (int written = 0; written < listed;) {
    if (value == v) {
      value = (value + 1) % kLengthModulus;
      continue;
    }
    int previous_position = -1;
    for (int position : positions[value]) {
      writer.put_bit(false);
      gaps.push_back(position - previous_position - 1);
      previous_position = position;
      ++written;
    }
    if (written < listed) writer.put_bit(true);
    value = (value + 1) % kLengthModulus;
  }
  for (int gap : gaps) writer.put_bits(static_cast<uint32_t>(gap), alphabet.index_width);
}

// The value of rank `rank` among `code`'s values: indices 0 .. Lg - 1 take
// k bits, the later ranks have the even indices Lg, Lg + 2, ... in k - 1 bits.
void put_truncated_binary(BitWriter& writer, TruncatedBinary code, int rank) {
  if (rank < code.long_codes) {
    writer.put_bits(static_cast<uint32_t>(rank), code.k);
  } else {
    writer.put_bits(static_cast<uint32_t>(rank - code.long_codes / 2), code.k - 1);
  }
}

void write_form_b(BitWriter& writer, const AlphabetParams& alphabet, const TablePiece& piece,
                  const std::vector<uint8_t>& deltas) {
  if (piece.flags & kTableRotation) writer.put_bits(piece.start, alphabet.index_width);
  std::array<int, kLengthModulus> counts{};
  for (uint8_t delta : deltas) ++counts[delta];
  int used = 0;
  for (int count : counts) used += count != 0;

  if (used == 1 && deltas.size() == kByteCounterWrap) {
    // The value counts are bytes, so a value shared by 256 symbols leaves the
    // set empty. That reads back as the same table when the value is 0
    // against the previous table or log2 N against zero; any other value
    // keeps its bit, so that the table still reads back right.
    int value = deltas.front();
    bool against_previous = piece.flags & kTableAgainstPrevious;
    if (value == (against_previous ? 0 : alphabet.index_width)) counts[value] = 0;
  }
  for (int value = 0; value < kLengthModulus; ++value) writer.put_bit(counts[value] != 0);
  if (used < 2) return;

  // Ranks in ascending value order: the escape's among all used values, the
  // others' among the used values without the escape.
  const bool escaped = piece.flags & kTableDefaultOrEscape;
  const int escape = escaped ? piece.special_value : -1;
  std::array<int, kLengthModulus> rank{};
  int next = 0;
  int escape_rank = 0;
  for (int value = 0; value < kLengthModulus; ++value) {
    if (counts[value] == 0) continue;
    if (value == escape) {
      escape_rank = next;
    } else {
      rank[value] = next++;
    }
  }
  if (escaped) writer.put_bits(static_cast<uint32_t>(escape_rank), bit_width(used - 1));
  TruncatedBinary code = truncated_binary(escaped ? used - 1 : used);
  for (uint8_t delta : deltas) {
    if (escaped) {
      writer.put_bit(delta == escape);
      if (delta == escape) continue;
    }
    put_truncated_binary(writer, code, rank[delta]);
  }
}

}  // namespace

void write_length_table(BitWriter& writer, const AlphabetParams& alphabet, const TablePiece& piece,
                        std::span<const uint8_t> previous) {
  writer.put_bits(piece.flags >> 4, 4);
  std::vector<uint8_t> deltas = processed_deltas(alphabet, piece, previous);
  if (piece.flags & kTableFormB) {
    write_form_b(writer, alphabet, piece, deltas);
  } else {
    write_form_a(writer, alphabet, piece, deltas);
  }
}

}  // namespace zop::codec
