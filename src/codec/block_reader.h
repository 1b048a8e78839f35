// Reading one block of a compressed stream into its symbol sequences:
// B and T, then (with tokens) the token section, the distance-alphabet
// section (one long-length symbol per token 1, then one distance symbol per
// token other than 0) and the extra-bit planes, and last the literal section.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "codec/alphabet_reader.h"
#include "codec/bit_reader.h"
#include "codec/byte_words.h"
#include "codec/extra_bit_planes.h"
#include "codec/format_settings.h"
#include "codec/literal_pieces.h"
#include "codec/stream_format.h"
#include "codec/work_area.h"

namespace zop::codec {

// The coding state of an entry, carried from block to block.
struct CodingState {
  std::array<uint8_t, kTokenAlphabetSize> token_lengths{};
  std::array<uint8_t, kByteAlphabetSize> distance_lengths{};
  std::array<uint8_t, kByteAlphabetSize> literal_lengths{};
  uint8_t alias = kInitialAlias;
  uint16_t last_distance = kInitialLastDistance;

  void reset();
};

struct BlockSymbols {
  // The literal stream is read a word at a time, up to 7 bytes past its end.
  static constexpr uint32_t kLiteralSlack = 8;

  BlockSymbols();

  uint32_t literal_count = 0;  // B
  uint32_t token_count = 0;    // T
  uint32_t long_count = 0;     // tokens equal to 1
  uint32_t distance_count = 0; // long-length plus distance symbols (S)
  WorkArea<uint8_t> tokens;
  WorkArea<uint8_t> distance_symbols;  // long-length symbols first
  WorkArea<uint8_t> literals;  // with kLiteralSlack bytes after the largest stream
  ExtraBitPlanes planes;

  // Analysis decode only: code lengths parallel to the sequences above.
  bool with_costs = false;
  std::vector<uint8_t> token_costs;
  std::vector<uint8_t> distance_costs;
  std::vector<uint8_t> literal_costs;
  LiteralPieces literal_pieces;

  // Turns the analysis decode's cost records on or off; their areas are
  // allocated the first time.
  void record_costs(bool on);
  // The number of symbols from `at` up to the next marker or the end of the
  // literal stream.
  uint32_t literal_run(uint32_t at) const {
    const uint8_t* from = literals.data() + at;
    const uint32_t left = literal_count - at;
    for (uint32_t run = 0; run < left; run += 8) {
      uint32_t found = first_byte_equal(load_word(from + run), kMarker);
      if (found < 8) return found < left - run ? run + found : left;
    }
    return left;
  }
};

class BlockReader {
 public:
  // Reads the next block. Returns false when the stream is broken.
  bool read(BitReader& input, CodingState& state, uint32_t original_length,
            const FormatSettings& format, BlockSymbols& block);

 private:
  AlphabetReader alphabets_;
};

}  // namespace zop::codec
