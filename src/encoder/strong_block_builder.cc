/*
 * Each parse step is turned into entries of the separate symbol streams, and the first step that
 * would not fit ends the block, so no step is ever split. The steps must be taken in order,
 * because the alias and the last distance left by one decide how the next is coded. After every
 * match the stream lengths and the coding state are saved; at the end the streams are cut back to
 * that point and the bytes after it are added raw.
 */
#include "encoder/strong_block_builder.h"

#include <array>

#include "codec/stream_format.h"
#include "encoder/symbol_coding.h"

namespace zop::encoder {

namespace {

constexpr int kRelativeLow = codec::kRelativeSymbolBias - codec::kFirstRelativeSymbol;  // 11
constexpr int kRelativeSymbols = 16;
constexpr uint32_t kEscapeValueBits = 8;

bool fits(const BlockSymbols& s, uint32_t symbols, uint32_t extra_bits) {
  // Extra bits are counted in whole bytes, over old and new together: 9 bits count as 2 units.
  uint32_t units = static_cast<uint32_t>(s.literals.size() + s.tokens.size() +
                                         s.distance_symbols.size() + s.long_symbols.size()) +
                   symbols + (s.extra_bits + extra_bits + 7) / 8;
  return units <= kStrongBlockUnits;
}

CodedValue distance_form(uint16_t d, uint16_t last, const SymbolCosts& costs, bool old_format) {
  CodedValue best = code_value(d, old_format);
  uint32_t best_cost = costs.distance[best.symbol] +
                       costs.extra(codec::kDistanceModel, best.extra_class, best.extra_bits);
  if (!old_format) {
    // The 16-bit subtraction wraps, so one comparison checks both ends of the range -11 to 4 for d
    // - last. With last 98, d 100 gives offset 13 and is accepted, while d 86 gives -1, which
    // becomes 65535 and is refused.
    uint16_t offset = static_cast<uint16_t>(d - last + kRelativeLow);
    if (offset < kRelativeSymbols) {
      uint8_t symbol = static_cast<uint8_t>(codec::kFirstRelativeSymbol + offset);
      // On equal cost the direct or class form stays.
      if (costs.distance[symbol] < best_cost) best = CodedValue{symbol, 0, 0};
    }
  }
  return best;
}

CodedValue long_form(uint16_t g, const SymbolCosts& costs, bool old_format) {
  CodedValue coded = code_value(g, old_format);
  // Without extra bits the value is already a single symbol, so there is nothing to choose. On
  // equal cost the direct symbol wins here.
  if (g < codec::kOldDirectSymbolLimit && coded.extra_class > 0 &&
      costs.long_length[g] <=
          costs.long_length[coded.symbol] +
              costs.extra(codec::kLongModel, coded.extra_class, coded.extra_bits)) {
    return CodedValue{static_cast<uint8_t>(g), 0, 0};
  }
  return coded;
}

// The byte the literals of `rest` (starting at bytes[position]) meet last,
// or the lowest one they never meet.
uint8_t new_alias(const uint8_t* bytes, std::span<const ParseStep> rest, uint32_t position) {
  std::array<bool, 256> seen{};
  int distinct = 0;
  for (const ParseStep& step : rest) {
    if (step.length > 0) {
      // Bytes inside a match never reach the literal stream, so they do not count as uses of a
      // value.
      position += step.length;
      continue;
    }
    uint8_t v = bytes[position++];
    if (!seen[v]) {
      seen[v] = true;
      // The 256th new value is the one whose first use lies farthest ahead, which puts off the
      // next escape longest.
      if (++distinct == 256) return v;
    }
  }
  int v = 0;
  while (seen[v]) ++v;
  return static_cast<uint8_t>(v);
}

// Where the block stood after its last match.
struct AfterMatch {
  size_t literals = 0, tokens = 0, distances = 0, longs = 0, extras = 0;
  uint32_t extra_bits = 0;
  uint32_t position = 0;
  CodingState state;
};

}  // namespace

void build_block(const uint8_t* bytes, std::span<const ParseStep> steps, CodingState state,
                 const SymbolCosts& costs, bool old_format, BuiltBlock& block) {
  BlockSymbols& s = block.symbols;
  s.clear();
  block.alias_at.clear();
  AfterMatch last_match{};
  last_match.state = state;
  uint32_t position = 0;
  for (size_t k = 0; k < steps.size(); ++k) {
    const ParseStep& step = steps[k];
    if (step.length == 0) {
      uint8_t v = bytes[position];
      bool escape = v == state.alias;
      if (!fits(s, escape ? 2 : 1, escape ? kEscapeValueBits : 0)) break;
      // Recorded before an escape changes the alias: the escaped byte itself was still met under
      // the old one.
      block.alias_at.push_back(state.alias);
      ++position;
      if (escape) {
        s.tokens.push_back(codec::kTokenEscape);
        s.literals.push_back(codec::kMarker);
        // The search begins after the escaped byte and runs over all remaining steps, even those
        // this block may not reach.
        state.alias = new_alias(bytes, steps.subspan(k + 1), position);
        s.add_extra(codec::kDistanceModel, codec::kEscapeValueClass, state.alias);
      } else {
        s.literals.push_back(v == codec::kMarker ? state.alias : v);
      }
      continue;
    }
    uint16_t d = static_cast<uint16_t>(step.distance - 1);
    CodedValue distance = distance_form(d, state.last_distance, costs, old_format);
    bool long_match = step.length > codec::kMaxShortMatchLength;
    CodedValue long_value{};
    if (long_match) {
      long_value =
          long_form(static_cast<uint16_t>(step.length - codec::kLongMatchBase), costs, old_format);
    }
    // Token, distance symbol and marker make 3 symbols, a long value a fourth. The check comes
    // before anything is added, so stopping here leaves no half-written match.
    if (!fits(s, long_match ? 4 : 3, distance.extra_class + long_value.extra_class)) break;
    block.alias_at.insert(block.alias_at.end(), step.length, state.alias);
    s.tokens.push_back(long_match ? codec::kTokenLongMatch : static_cast<uint8_t>(step.length - 1));
    s.distance_symbols.push_back(distance.symbol);
    s.add_extra(codec::kDistanceModel, distance.extra_class, distance.extra_bits);
    if (long_match) {
      s.long_symbols.push_back(long_value.symbol);
      s.add_extra(codec::kLongModel, long_value.extra_class, long_value.extra_bits);
    }
    s.literals.push_back(codec::kMarker);
    state.last_distance = d;
    position += step.length;
    // Taken after the marker and the new last distance are in place, so that cutting back to it
    // keeps the whole match.
    last_match = {s.literals.size(),
                  s.tokens.size(),
                  s.distance_symbols.size(),
                  s.long_symbols.size(),
                  s.extra_values.size(),
                  s.extra_bits,
                  position,
                  state};
  }
  block.bytes = position;
  // Without a match all saved lengths are 0, and the entire block becomes raw literals.
  s.tokens.resize(last_match.tokens);
  s.distance_symbols.resize(last_match.distances);
  s.long_symbols.resize(last_match.longs);
  s.extra_values.resize(last_match.extras);
  s.extra_bits = last_match.extra_bits;
  s.literals.resize(last_match.literals);
  // A literal step added one literal, escaped or not, so the raw bytes take the same number of
  // places and the block cannot outgrow its limit.
  s.literals.insert(s.literals.end(), bytes + last_match.position, bytes + position);
  if (last_match.position == position) {
    // Tokens at the end of the literal stream need no markers.
    while (s.literals.size() > s.tokens.size() && s.literals.back() == codec::kMarker) {
      s.literals.pop_back();
    }
  }
  // Equals the incoming state when the block has no match, because the escapes that changed the
  // alias were dropped.
  block.after = last_match.state;
}

}  // namespace zop::encoder
