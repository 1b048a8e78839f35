// The walk over a block's tokens shared by the extract path and the
// analysis decode. Before each token the literal run up to the next marker
// 0x0F goes out (symbols equal to the alias byte standing for 0x0F); an
// escape puts out the alias byte and takes the next one from the planes; a
// match is read with its extra bits. After each token the walk steps over
// its marker, unless the literal stream has ended. What is left after the
// last token goes out as it stands.
//
// The visitor provides run(symbols, count, alias), escape(byte),
// match(DecodedMatch, token_index, marker_at) and tail(bytes, count); each
// returns false to stop the walk (the block would exceed the entry).
#pragma once

#include <cstdint>

#include "codec/block_reader.h"
#include "codec/match_reader.h"
#include "codec/stream_format.h"

namespace zop::codec {

template <class Visitor>
bool walk_tokens(BlockSymbols& block, CodingState& state, bool old_format, Visitor& visitor) {
  MatchReader matches(block, state, old_format);
  const uint8_t* literals = block.literals.data();
  const uint32_t end = block.literal_count;
  uint32_t at = 0;
  for (uint32_t t = 0; t < block.token_count; ++t) {
    uint32_t run = block.literal_run(at);
    if (run > 0) {
      if (!visitor.run(literals + at, run, state.alias)) return false;
      at += run;
    }
    uint8_t token = block.tokens[t];
    if (token == kTokenEscape) {
      uint8_t next_alias = matches.next_escape_value();
      if (!visitor.escape(state.alias)) return false;
      state.alias = next_alias;
    } else if (!visitor.match(matches.next_match(token), t, at)) {
      return false;
    }
    if (at < end) ++at;  // the token's marker
  }
  return visitor.tail(literals + at, end - at);
}

}  // namespace zop::codec
