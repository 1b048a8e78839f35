/*
 * Writes a block as two counts, then the token, distance, plane and literal sections. Each section
 * is a lambda that takes its output writer, so the same code fills either the caller's writer
 * directly or separate parts joined afterwards. The tables carry over from block to block, so an
 * entry's blocks have to be written in stream order with one tables object.
 */
#include "encoder/block_writer.h"

#include <algorithm>
#include <future>
#include <utility>
#include <vector>

#include "encoder/alphabet_section.h"
#include "encoder/block_planes.h"

namespace zop::encoder {

AlphabetTables AlphabetTables::initial() {
  AlphabetTables tables;
  std::copy(codec::kInitialTokenLengths.begin(), codec::kInitialTokenLengths.end(),
            tables.token.begin());
  // Only the first kByteAlphabetSize lengths are set; any entries after them keep what the
  // member's empty initialiser gave them.
  std::fill_n(tables.distance.begin(), codec::kByteAlphabetSize, codec::kInitialByteAlphabetLength);
  std::fill_n(tables.literal.begin(), codec::kByteAlphabetSize, codec::kInitialByteAlphabetLength);
  return tables;
}

void write_block(codec::BitWriter& writer, const BlockSymbols& block, AlphabetTables& tables,
                 uint32_t literal_limit, const EngineSettings& settings, BlockPartBits* part_bits,
                 bool parallel, bool fit_tables) {
  codec::PairSplitSettings pair_split{settings.format.engine_hz, settings.main_size};
  SectionSettings wide{settings.division_size, settings.engine_h3, pair_split, fit_tables};
  SectionSettings narrow{settings.engine_h4, settings.engine_h3, pair_split, fit_tables};
  uint32_t b = static_cast<uint32_t>(block.literals.size());
  uint32_t t = static_cast<uint32_t>(block.tokens.size());
  auto tokens = [&](codec::BitWriter& out) {
    if (t > 0)
      write_alphabet_section(out, codec::kTokenAlphabet, block.tokens, tables.token, narrow);
  };
  auto distances = [&](codec::BitWriter& out) {
    if (t == 0 || block.distance_symbols.empty()) return;
    // Long-length and distance symbols share one alphabet and one table, so they go out as a
    // single section, all long symbols first.
    std::vector<uint8_t> symbols(block.long_symbols);
    symbols.insert(symbols.end(), block.distance_symbols.begin(), block.distance_symbols.end());
    write_alphabet_section(out, codec::kByteAlphabet, symbols, tables.distance, wide);
  };
  auto planes = [&](codec::BitWriter& out) {
    // With no extra bits nothing is written here, not even the planes' mode bit.
    if (t == 0 || block.extra_bits == 0) return;
    codec::write_bit_string_list(
        out, build_extra_bit_planes(block.extra_values, settings.format.old_format), pair_split);
  };
  auto literals = [&](codec::BitWriter& out) {
    write_alphabet_section(out, codec::kByteAlphabet, block.literals, tables.literal, wide);
  };

  writer.put_num(b, literal_limit);
  // The limit is worked out from b, so b is sent first. A block without tokens sends 1 here.
  writer.put_num(t + 1, codec::token_count_limit(b));
  BlockPartBits parts;
  if (!parallel) {
    auto section = [&](auto&& write, uint64_t& bits) {
      const uint64_t start = writer.bit_position();
      write(writer);
      bits = writer.bit_position() - start;
    };
    section(tokens, parts.tokens);
    section(distances, parts.distances);
    section(planes, parts.planes);
    section(literals, parts.literals);
  } else {
    // The distance section, the token section with the planes, and the
    // literal section take about the same time; each alphabet keeps its own
    // table, so they share nothing.
    codec::BitWriter token_part, distance_part, plane_part, literal_part;
    // If the literal section throws, the futures' destructors still wait for both tasks, so the
    // parts and symbols they refer to outlive them.
    std::future<void> distance_task =
        std::async(std::launch::async, [&] { distances(distance_part); });
    // The planes get a writer of their own because the distance section comes between them and the
    // tokens in the stream.
    std::future<void> token_task = std::async(std::launch::async, [&] {
      tokens(token_part);
      planes(plane_part);
    });
    literals(literal_part);
    // Waits for the task and passes on an exception thrown in it, before any part is joined.
    distance_task.get();
    token_task.get();
    // Joined in stream order, whichever task ended first.
    for (auto [part, bits] : {std::pair{&token_part, &parts.tokens},
                              {&distance_part, &parts.distances},
                              {&plane_part, &parts.planes},
                              {&literal_part, &parts.literals}}) {
      writer.put_part(*part);
      *bits = part->bit_position();
    }
  }
  if (part_bits != nullptr) *part_bits = parts;
}

}  // namespace zop::encoder
