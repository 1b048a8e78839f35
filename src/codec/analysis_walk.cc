/*
 * Walks a block's tokens and writes literal counts and match lengths to the token writer, while
 * the window is kept up to date so that later matches find their bytes. Each step first charges
 * its length against the output limit, then updates the window and then the records. A match is
 * priced by match_cost and ends up either as literals or in record_match. The byte total and the
 * run of equal lengths live in AnalysisWalk and carry over from block to block.
 */
#include "codec/analysis_walk.h"

#include "codec/token_walk.h"
#include "codec/stream_format.h"
#include "codec/symbol_values.h"

namespace zop::codec {
// With a token cost of 6, a marker of 4, a distance symbol of 5 with 3 extra bits and a charge of
// 1, the result is 15 + 4 = 19. If the next distance symbol is relative, the 15 is dropped and 4
// remains. A marker index at or past literal_count adds nothing.
uint8_t AnalysisWalk::match_cost(const BlockSymbols& block, uint32_t token_index,
                                 uint32_t marker_at, uint32_t distance_index,
                                 uint32_t long_index) const {
  uint8_t cost = block.token_costs[token_index];
  if (marker_at < block.literal_count) cost += block.literal_costs[marker_at];
  cost += block.distance_costs[distance_index];
  uint32_t next = distance_index + 1;
  if (next < block.distance_count && is_relative_distance_symbol(block.distance_symbols[next])) {
    cost = 0;
  }
  auto charge_extra = [&](uint8_t symbol) {
    int c = symbol_class(symbol);
    if (c > 0) cost = static_cast<uint8_t>(cost + c + settings_.extra_bit_charge);
  };
  charge_extra(block.distance_symbols[distance_index]);
  if (block.tokens[token_index] == kTokenLongMatch) {
    cost += block.distance_costs[long_index];
    charge_extra(block.distance_symbols[long_index]);
  }
  return cost;
}

void AnalysisWalk::record_match(const BlockSymbols& block, uint32_t token_index,
                                uint32_t length) {
  const uint32_t run_length = last_length_;
  const bool short_run = run_length >= kMinMatchLength && run_length <= kMaxShortMatchLength;
  // In a run of length 5, a match of 6 followed by token 4, the short token for 5, is written as a
  // match of 5 and one literal. The byte total stays 6, and last_length_ stays 5, so the following
  // match continues the run.
  if (equal_run_ >= settings_.equal_run_threshold && short_run && length == run_length + 1 &&
      token_index + 1 < block.token_count && block.tokens[token_index + 1] == run_length - 1) {
    writer_.match(run_length);
    writer_.literals(1);
    if (equal_run_ < UINT32_MAX) ++equal_run_;
    return;
  }
  // The first match of a run counts 0: lengths 5, 5, 5 leave 0, 1, 2.
  equal_run_ = length == last_length_ ? equal_run_ + 1 : 0;
  last_length_ = length;
  writer_.match(length);
}

// The walk's steps; a friend of AnalysisWalk, whose state it updates.
class AnalysisVisitor {
 public:
  AnalysisVisitor(AnalysisWalk& walk, BlockSymbols& block, const FormatSettings& format,
                  Window& window)
      : walk_(walk), block_(block), format_(format), window_(window) {}

  bool run(const uint8_t* symbols, uint32_t count, uint8_t alias) {
    if (!walk_.take(count)) return false;
    window_.insert_translated(symbols, count, alias);
    walk_.writer_.literals(count);
    return true;
  }
  bool escape(uint8_t byte) {
    if (!walk_.take(1)) return false;
    window_.insert_byte(byte);
    walk_.writer_.literals(1);
    return true;
  }
  bool match(const DecodedMatch& match, uint32_t token_index, uint32_t marker_at) {
    if (!walk_.take(match.length)) return false;
    uint8_t cost = walk_.match_cost(block_, token_index, marker_at, match.distance_index,
                                    match.long_index);
    bool as_literals = false;
    // A match kept out of the window has no bytes there to price, so it stays a match.
    if (!kept_out_of_window(match.length, match.distance, format_.word_size)) {
      // Taken before the copy, so that the loop below reads back the bytes just copied.
      uint16_t start = window_.position();
      window_.copy_match(match.length, match.distance);
      const auto& literal_costs = block_.literal_pieces.costs_before(marker_at);
      as_literals = true;
      for (uint32_t i = 0; i < match.length; ++i) {
        uint8_t c = literal_costs[window_.at(start + i)];
        // Compare before subtracting, as the 8-bit cost would wrap. From 19, bytes costing 8, 8
        // and 3 reach exactly 0 and become literals; 8, 8 and 4 leave it a match.
        if (c > cost) {
          as_literals = false;
          break;
        }
        cost = static_cast<uint8_t>(cost - c);
      }
    }
    if (as_literals) {
      walk_.writer_.literals(match.length);
    } else {
      walk_.record_match(block_, token_index, match.length);
    }
    return true;
  }
  bool tail(const uint8_t* bytes, uint32_t count) {
    if (!walk_.take(count)) return false;
    window_.insert(bytes, count);
    walk_.writer_.literals(count);
    return true;
  }

 private:
  AnalysisWalk& walk_;
  BlockSymbols& block_;
  const FormatSettings& format_;
  Window& window_;
};

bool AnalysisWalk::walk_block(BlockSymbols& block, CodingState& state,
                              const FormatSettings& format, Window& window) {
  AnalysisVisitor visitor(*this, block, format, window);
  return walk_tokens(block, state, format.old_format, visitor);
}

}  // namespace zop::codec
