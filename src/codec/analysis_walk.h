// The token walk of the analysis decode: instead of bytes it writes token
// records (literal counts and match lengths), re-judging every match with
// the code lengths the stream used.
//
// A match costs (8-bit, wrapping) its token, its marker and its distance
// symbol; when the block's next distance symbol is relative to this one the
// sum so far drops to 0; every symbol with c > 0 extra bits adds c plus the
// extra-bit charge; a long match adds its long-length symbol the same way.
// A match that entered the window is recorded as literals when its bytes,
// costed under the literal piece that starts last strictly before its
// marker, never take the cost below zero. After `equal_run_threshold`
// matches in a row of one length L, a match of L + 1 followed by the short
// token of L is recorded as L and one literal, to keep the run going.
#pragma once

#include <cstdint>

#include "codec/block_reader.h"
#include "codec/format_settings.h"
#include "codec/token_file.h"
#include "codec/window.h"

namespace zop::codec {

class AnalysisWalk {
 public:
  AnalysisWalk(TokenWriter& writer, const AnalysisSettings& settings, uint32_t limit)
      : writer_(writer), settings_(settings), limit_(limit) {}

  // Returns false when the block would produce more bytes than the limit.
  bool walk_block(BlockSymbols& block, CodingState& state, const FormatSettings& format,
                  Window& window);

 private:
  friend class AnalysisVisitor;
  bool take(uint32_t count) {
    if (count > limit_ - produced_) return false;
    produced_ += count;
    return true;
  }
  uint8_t match_cost(const BlockSymbols& block, uint32_t token_index, uint32_t marker_at,
                     uint32_t distance_index, uint32_t long_index) const;
  void record_match(const BlockSymbols& block, uint32_t token_index, uint32_t length);

  TokenWriter& writer_;
  AnalysisSettings settings_;
  uint32_t limit_;
  uint32_t produced_ = 0;
  uint32_t last_length_ = 0;
  uint32_t equal_run_ = 0;  // matches in a row with their predecessor's length
};

}  // namespace zop::codec
