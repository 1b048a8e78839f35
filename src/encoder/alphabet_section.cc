/*
 * Turns one alphabet's symbols into bits: cuts lead to a plan of pieces and groups, an optional
 * fit adjusts it, and only then is anything written. The length table is carried from call to
 * call, so the order in which sections are written matters.
 */
#include "encoder/alphabet_section.h"

#include <optional>
#include <vector>

#include "encoder/division.h"
#include "encoder/section_plan.h"
#include "encoder/strong_table_fit.h"

namespace zop::encoder {

namespace {

codec::CanonicalCode code_for(const codec::AlphabetParams& alphabet,
                              const codec::LengthTable& lengths) {
  codec::CanonicalCode code;
  // LengthTable is one type for every alphabet, so only its first alphabet.size entries are passed
  // on.
  codec::build_canonical_code(alphabet, std::span<const uint8_t>(lengths.data(), alphabet.size),
                              code);
  return code;
}

}  // namespace

void write_alphabet_section(codec::BitWriter& writer, const codec::AlphabetParams& alphabet,
                            std::span<const uint8_t> symbols, codec::LengthTable& table,
                            const SectionSettings& settings) {
  std::vector<uint32_t> cuts;
  for (const DivisionCandidate& candidate : division_candidates(
           symbols, alphabet.size, settings.max_candidates, settings.run_threshold)) {
    cuts.push_back(candidate.position);
  }
  SectionPlan plan = plan_section(alphabet, symbols, table, cuts);
  if (settings.fit_tables) fit_section_tables(alphabet, symbols, table, settings.pair_split, plan);
  // The flat code, made when a part of the section takes it.
  std::optional<codec::CanonicalCode> flat;
  const auto flat_code = [&]() -> const codec::CanonicalCode& {
    if (!flat) flat = code_for(alphabet, codec::flat_lengths(alphabet));
    return *flat;
  };
  uint32_t k = static_cast<uint32_t>(symbols.size());
  // A single 0 bit marks a section that is flat as a whole; it returns before any length table is
  // written or replaced.
  if (plan.flat_code) {
    writer.put_bit(false);
    codec::write_tree_section(writer, flat_code(), symbols, settings.pair_split);
    return;
  }
  writer.put_bit(true);
  for (const SectionPiece& piece : plan.pieces) {
    writer.put_bits(static_cast<uint32_t>(piece.type), 2);
    // The bound is the number of symbols left from this piece on: with 100 symbols and a piece
    // starting at 60, it is 40.
    writer.put_num(piece.count, k - piece.start);
    if (piece.type == codec::kPieceFlat) {
      codec::write_tree_section(writer, flat_code(), symbols.subspan(piece.start, piece.count),
                                settings.pair_split);
    } else if (piece.type == codec::kPieceRun) {
      writer.put_bits(piece.symbol, alphabet.index_width);
    }
  }
  std::vector<uint8_t> group_symbols;
  for (size_t g = 0; g < plan.groups.size(); ++g) {
    const SectionGroup& group = plan.groups[g];
    codec::write_length_table(writer, alphabet, group.table,
                              std::span<const uint8_t>(group.base.data(), alphabet.size));
    group_symbols.clear();
    // Pieces of one group may lie apart, so their symbols are joined in piece order: pieces at 0
    // to 9 and 30 to 39 go out as one tree section of 20 symbols.
    for (const SectionPiece& piece : plan.pieces) {
      if (piece.group != static_cast<int>(g)) continue;
      auto part = symbols.subspan(piece.start, piece.count);
      group_symbols.insert(group_symbols.end(), part.begin(), part.end());
    }
    codec::write_tree_section(writer, code_for(alphabet, group.table.lengths), group_symbols,
                              settings.pair_split);
    // Each group overwrites the last one's lengths, so the final group's stay with the caller;
    // without groups nothing is replaced here.
    table = group.table.lengths;
  }
}

}  // namespace zop::encoder
