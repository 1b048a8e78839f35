/*
 * Replaces the length tables of a section's groups where another code makes table and symbols
 * together smaller. Each group is taken in list order: its symbols are gathered, candidate codes
 * leaning towards the preceding table are ranked by an estimate, and the best one is checked by
 * really coding the tree section. The table chosen becomes the base of the following group, so a
 * choice affects all later ones and the groups can't be handled out of order.
 */
#include "encoder/strong_table_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "codec/code_construction.h"

namespace zop::encoder {

namespace {

constexpr int kMaxLength = 21;
// Weights of the base relative to the group's size: at 4.0 the base's spread counts four times as
// much as the group's own symbols, at 1/256 it does little more than settle near ties.
constexpr double kBaseShares[] = {1.0 / 256, 1.0 / 64, 1.0 / 16, 1.0 / 4, 1.0, 4.0};

// Drops the bytes; only the writer's bit position is wanted.
class CountingSink final : public codec::ByteSink {
 public:
  void write(const uint8_t*, size_t) override {}
};

using Counts = std::array<uint32_t, codec::kByteAlphabetSize>;

uint64_t tree_bits(const codec::AlphabetParams& alphabet, const codec::LengthTable& lengths,
                   std::span<const uint8_t> symbols, const codec::PairSplitSettings& pair_split) {
  codec::CanonicalCode code;
  codec::build_canonical_code(alphabet, std::span<const uint8_t>(lengths.data(), alphabet.size),
                              code);
  CountingSink sink;
  codec::BitWriter writer(sink);
  codec::write_tree_section(writer, code, symbols, pair_split);
  return writer.bit_position();
}

uint32_t coded_bits(const Counts& counts, const codec::LengthTable& lengths, int n) {
  uint32_t bits = 0;
  for (int s = 0; s < n; ++s) bits += counts[s] * lengths[s];
  return bits;
}

// A complete code of at most 21 bits that gives every used symbol a length.
bool serves(const codec::LengthTable& lengths, const Counts& counts, int n) {
  // Sums the lengths in units of 2^-21, so a complete code reaches exactly 2^21: lengths 1, 2 and
  // 2 give 2^20 + 2^19 + 2^19. An empty table, or a lone symbol of length 1, falls short and is
  // refused.
  uint32_t kraft = 0;
  for (int s = 0; s < n; ++s) {
    if (lengths[s] > kMaxLength || (counts[s] > 0 && lengths[s] == 0)) return false;
    if (lengths[s] > 0) kraft += 1u << (kMaxLength - lengths[s]);
  }
  return kraft == 1u << kMaxLength;
}

// The Huffman code of the counts with `share` of the group's symbols added
// as the base's lengths spread them (over the used symbols only, or over
// every symbol the base has).
codec::LengthTable leaning_code(const Counts& counts, uint64_t total,
                                const codec::LengthTable& base, double share,
                                bool every_base_symbol, int n) {
  std::array<double, codec::kByteAlphabetSize> weight{};
  double largest = 0;
  for (int s = 0; s < n; ++s) {
    weight[s] = counts[s];
    if (base[s] > 0 && (counts[s] > 0 || every_base_symbol)) {
      // In a group of 100 symbols with a share of 1/4, a base length of 3 adds 100 * 0.25 / 8 =
      // 3.125 to the symbol's count.
      weight[s] += share * static_cast<double>(total) * std::ldexp(1.0, -base[s]);
    }
    largest = std::max(largest, weight[s]);
  }
  // The code builder takes 16-bit counts, so weights are scaled down together once the largest
  // exceeds 65535.
  double scale = largest > 65535 ? 65535 / largest : 1.0;
  std::array<uint16_t, codec::kByteAlphabetSize> narrow{};
  for (int s = 0; s < n; ++s) {
    // Small weights are raised to 1, since rounding to zero would take away the code of a symbol
    // that needs one.
    if (weight[s] > 0)
      narrow[s] = static_cast<uint16_t>(std::max(1.0, std::round(weight[s] * scale)));
  }
  codec::LengthTable lengths{};
  codec::build_code_lengths(std::span<const uint16_t>(narrow.data(), n),
                            std::span<uint8_t>(lengths.data(), n));
  return lengths;
}

}  // namespace

void fit_section_tables(const codec::AlphabetParams& alphabet, std::span<const uint8_t> symbols,
                        const codec::LengthTable& table, const codec::PairSplitSettings& pair_split,
                        SectionPlan& plan) {
  const int n = alphabet.size;
  const uint32_t k = static_cast<uint32_t>(symbols.size());
  codec::LengthTable base = table;
  std::vector<uint8_t> group_symbols;
  for (size_t g = 0; g < plan.groups.size(); ++g) {
    group_symbols.clear();
    uint32_t remaining = 0;
    // Joins the group's pieces in their order in the section. `remaining` runs from the group's
    // table piece to the end of the section, beyond the group's own symbols.
    for (const SectionPiece& piece : plan.pieces) {
      if (piece.group != static_cast<int>(g)) continue;
      if (piece.type == codec::kPieceTable) remaining = k - piece.start;
      auto part = symbols.subspan(piece.start, piece.count);
      group_symbols.insert(group_symbols.end(), part.begin(), part.end());
    }
    Counts counts{};
    for (uint8_t s : group_symbols) ++counts[s];
    int used = 0;
    for (int s = 0; s < n; ++s) used += counts[s] > 0;

    // Reads `base` by reference, so all pricing for this group has to come before `base` moves on
    // at the end of the loop.
    auto evaluate = [&](const codec::LengthTable& lengths) {
      return codec::evaluate_table_lengths(alphabet, lengths, used, coded_bits(counts, lengths, n),
                                           std::span<const uint8_t>(base.data(), n), remaining);
    };
    SectionGroup& group = plan.groups[g];
    codec::TablePiece huffman = evaluate(group.table.lengths);
    uint64_t huffman_tree = tree_bits(alphabet, huffman.lengths, group_symbols, pair_split);
    const double tree_per_bit =
        huffman.coded_bits > 0 ? static_cast<double>(huffman_tree) / huffman.coded_bits : 1.0;
    // Swaps the plain code bits within the cost for what the tree section is likely to make of
    // them. A cost of 1200 with 1000 coded bits at a rate of 0.9 becomes 200 + 900 = 1100.
    auto estimate = [&](const codec::TablePiece& piece) {
      return static_cast<double>(piece.cost - piece.coded_bits) + piece.coded_bits * tree_per_bit;
    };

    codec::TablePiece best = huffman;
    double best_estimate = estimate(huffman);
    auto consider = [&](const codec::LengthTable& lengths) {
      if (!serves(lengths, counts, n)) return;
      codec::TablePiece piece = evaluate(lengths);
      double e = estimate(piece);
      if (e < best_estimate) {
        best_estimate = e;
        best = piece;
      }
    };
    consider(base);
    for (double share : kBaseShares) {
      // Six shares, each spread in two ways, make twelve leaning codes besides the base itself.
      for (bool every : {false, true}) {
        consider(leaning_code(counts, group_symbols.size(), base, share, every, n));
      }
    }
    group.base = base;
    group.table = huffman;
    // Only the winner of the estimates is coded for real, and it has to be strictly smaller, so a
    // tie keeps the Huffman code.
    if (best.lengths != huffman.lengths &&
        best.cost - best.coded_bits + tree_bits(alphabet, best.lengths, group_symbols, pair_split) <
            huffman.cost - huffman.coded_bits + huffman_tree) {
      group.table = best;
    }
    base = group.table.lengths;
  }
}

}  // namespace zop::encoder
