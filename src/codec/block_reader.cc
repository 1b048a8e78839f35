/*
 * Decodes a block into buffers that are sized once and reused. Each section depends on what came
 * before it: the literal count bounds the token count, the tokens give the number of distance
 * symbols, and those symbols give the value counts for the extra-bit planes, so the order of the
 * reads is fixed. Code lengths live in the caller's CodingState. A false result can leave the
 * block partly filled.
 */
#include "codec/block_reader.h"

#include <algorithm>

#include "codec/symbol_values.h"

namespace zop::codec {
namespace {

constexpr uint32_t kMaxTokens = 65536;

}  // namespace

// Needed even on a fresh state, whose length arrays start as zeros; only alias and last_distance
// have their initial values by default.
void CodingState::reset() {
  token_lengths = kInitialTokenLengths;
  distance_lengths.fill(kInitialByteAlphabetLength);
  literal_lengths.fill(kInitialByteAlphabetLength);
  alias = kInitialAlias;
  last_distance = kInitialLastDistance;
}

BlockSymbols::BlockSymbols()
    : tokens(kMaxTokens),
      distance_symbols(TreeSectionReader::kMaxSymbols),
      literals(kMaxLiteralsPerBlock + kLiteralSlack) {}

void BlockSymbols::record_costs(bool on) {
  with_costs = on;
  // Turning the records off keeps their areas, so turning them on again allocates nothing.
  if (!on || !token_costs.empty()) return;
  token_costs.resize(tokens.size());
  distance_costs.resize(distance_symbols.size());
  literal_costs.resize(literals.size());
}

bool BlockReader::read(BitReader& input, CodingState& state, uint32_t original_length,
                       const FormatSettings& format, BlockSymbols& block) {
  const uint32_t literal_limit = std::min(original_length, kMaxLiteralsPerBlock);
  block.literal_count = input.bounded_number(static_cast<uint16_t>(literal_limit));
  const uint32_t b = block.literal_count;
  // Bounded numbers start at 1, so one is taken off to allow a block without tokens.
  block.token_count = input.bounded_number(token_count_limit(b)) - 1;
  block.long_count = 0;
  block.distance_count = 0;
  block.planes.clear_counts();
  SectionCosts costs;
  // Points at costs itself, so redirecting code_lengths before a section is enough to send its
  // lengths elsewhere.
  const SectionCosts* costs_if_wanted = block.with_costs ? &costs : nullptr;

  const uint32_t t = block.token_count;
  if (t > 0) {
    costs.code_lengths = block.with_costs ? block.token_costs.data() : nullptr;
    if (!alphabets_.read(input, kTokenAlphabet, state.token_lengths.data(), t, format.engine_hz,
                         block.tokens.data(), costs_if_wanted)) {
      return false;
    }
    const uint8_t* tokens = block.tokens.data();
    uint32_t long_count = 0;
    uint32_t escapes = 0;
    for (uint32_t i = 0; i < t; ++i) {
      long_count += tokens[i] == kTokenLongMatch;
      escapes += tokens[i] == kTokenEscape;
    }
    block.long_count = long_count;
    // With 5 tokens, 1 of them an escape and 2 long matches, this is 5 - 1 + 2 = 6: two
    // long-length symbols, then four distance symbols.
    block.distance_count = t - escapes + long_count;
    if (block.distance_count > 0) {
      costs.code_lengths = block.with_costs ? block.distance_costs.data() : nullptr;
      if (!alphabets_.read(input, kByteAlphabet, state.distance_lengths.data(),
                           block.distance_count, format.engine_hz, block.distance_symbols.data(),
                           costs_if_wanted)) {
        return false;
      }
    }
    // Every token other than an escape has a distance symbol, every token 1
    // a long-length symbol before them; the classes of both are counted
    // through how often each symbol occurs.
    const uint8_t* symbols = block.distance_symbols.data();
    std::array<uint32_t, kByteAlphabetSize> long_seen{};
    std::array<uint32_t, kByteAlphabetSize> distance_seen{};
    for (uint32_t i = 0; i < long_count; ++i) ++long_seen[symbols[i]];
    for (uint32_t i = long_count; i < block.distance_count; ++i) ++distance_seen[symbols[i]];
    // Symbols below kFirstClassSymbol add nothing to the planes' counts.
    for (int symbol = kFirstClassSymbol; symbol < kByteAlphabetSize; ++symbol) {
      const int c = symbol_class(static_cast<uint8_t>(symbol));
      block.planes.count_values(kLongModel, c, long_seen[symbol]);
      block.planes.count_values(kDistanceModel, c, distance_seen[symbol]);
    }
    block.planes.count_values(kDistanceModel, kEscapeValueClass, escapes);
    block.planes.read(input, format.old_format, format.engine_hz);
    if (input.exhausted()) return false;
  }

  costs.code_lengths = block.with_costs ? block.literal_costs.data() : nullptr;
  if (block.with_costs) {
    block.literal_pieces.clear();
    // Set only after the token and distance sections, so the pieces come from the literal section
    // alone.
    costs.pieces = &block.literal_pieces;
  }
  if (!alphabets_.read(input, kByteAlphabet, state.literal_lengths.data(), b, format.engine_hz,
                       block.literals.data(), costs_if_wanted)) {
    return false;
  }
  return !input.exhausted();
}

}  // namespace zop::codec
