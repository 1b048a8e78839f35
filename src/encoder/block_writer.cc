#include "encoder/block_writer.h"

#include <algorithm>
#include <vector>

#include "encoder/alphabet_section.h"
#include "encoder/block_planes.h"

namespace zop::encoder {

AlphabetTables AlphabetTables::initial() {
  AlphabetTables tables;
  std::copy(codec::kInitialTokenLengths.begin(), codec::kInitialTokenLengths.end(),
            tables.token.begin());
  std::fill_n(tables.distance.begin(), codec::kByteAlphabetSize, codec::kInitialByteAlphabetLength);
  std::fill_n(tables.literal.begin(), codec::kByteAlphabetSize, codec::kInitialByteAlphabetLength);
  return tables;
}

void write_block(codec::BitWriter& writer, const BlockSymbols& block, AlphabetTables& tables,
                 uint32_t literal_limit, const EngineSettings& settings, BlockPartBits* part_bits) {
  BlockPartBits parts;
  codec::PairSplitSettings pair_split{settings.format.engine_hz, settings.main_size};
  SectionSettings wide{settings.division_size, settings.engine_h3, pair_split};
  SectionSettings narrow{settings.engine_h4, settings.engine_h3, pair_split};
  uint32_t b = static_cast<uint32_t>(block.literals.size());
  uint32_t t = static_cast<uint32_t>(block.tokens.size());
  writer.put_num(b, literal_limit);
  writer.put_num(t + 1, codec::token_count_limit(b));
  if (t > 0) {
    uint64_t start = writer.bit_position();
    write_alphabet_section(writer, codec::kTokenAlphabet, block.tokens, tables.token, narrow);
    parts.tokens = writer.bit_position() - start;
    start = writer.bit_position();
    if (!block.distance_symbols.empty()) {
      std::vector<uint8_t> symbols(block.long_symbols);
      symbols.insert(symbols.end(), block.distance_symbols.begin(), block.distance_symbols.end());
      write_alphabet_section(writer, codec::kByteAlphabet, symbols, tables.distance, wide);
    }
    parts.distances = writer.bit_position() - start;
    start = writer.bit_position();
    if (block.extra_bits > 0) {
      codec::write_bit_string_list(
          writer, build_extra_bit_planes(block.extra_values, settings.format.old_format),
          pair_split);
    }
    parts.planes = writer.bit_position() - start;
  }
  uint64_t start = writer.bit_position();
  write_alphabet_section(writer, codec::kByteAlphabet, block.literals, tables.literal, wide);
  parts.literals = writer.bit_position() - start;
  if (part_bits != nullptr) *part_bits = parts;
}

}  // namespace zop::encoder
