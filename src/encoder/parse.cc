#include "encoder/parse.h"

#include <algorithm>

#include "encoder/match_cost.h"

namespace zop::encoder {

namespace {
constexpr uint32_t kMinMatch = 3;
}  // namespace

Parser::Parser(const EngineSettings& settings, codec::TokenWriter& writer)
    : writer_(writer),
      word_size_(settings.format.word_size),
      length_map_limit_(settings.engine_h5) {}

void Parser::parse_chunk(const RecordTable& records, uint64_t chunk_start,
                         uint32_t chunk_length, uint32_t valid_limit, uint64_t& committed_end,
                         bool& committed) {
  records_ = &records;
  chunk_start_ = chunk_start;
  valid_limit_ = valid_limit;
  while (index_ < chunk_length) {
    uint32_t start = index_;
    while (start < chunk_length && !record(start).has_match()) ++start;
    writer_.literals(start - index_);
    if (start == chunk_length) {
      index_ = chunk_length;
      return;
    }
    index_ = take_match(start, committed_end, committed);
  }
}

void Parser::advance(Side& side, Side& other) const {
  const PositionRecord& at = record(side.position);
  if (at.has_match()) {
    side.value += at.value();
    side.position += std::max<uint32_t>(at.length(), 1);
    side.last_cost = at.distance_costs[0];
    if (at.kept_out) other.value = 0;
  } else {
    ++side.position;
  }
  if (side.position >= valid_limit_) side.stopped = true;
}

// Both chains until they meet, or until both have reached the valid limit.
void Parser::walk(Side& a, Side& b) const {
  advance(b, a);
  while (a.position != b.position) {
    if (a.stopped && b.stopped) {
      Side& back = a.position < b.position ? a : b;
      const Side& ahead = a.position < b.position ? b : a;
      const uint32_t gap = ahead.position - back.position;
      if (gap >= kMinMatch) back.value += match_value(gap, ahead.last_cost);
      return;
    }
    if (a.stopped) {
      advance(b, a);
    } else if (b.stopped || a.position < b.position) {
      advance(a, b);
    } else {
      advance(b, a);
    }
  }
}

// Emits the match at `start` (perhaps cut, split or turned into literals) and
// returns the index where the parse goes on.
uint32_t Parser::take_match(uint32_t start, uint64_t& committed_end, bool& committed) {
  const PositionRecord& primary = record(start);
  const uint32_t length = primary.length();
  const uint32_t end = start + length;
  uint32_t scan_limit = end;
  bool end_at_limit = false;
  if (end >= valid_limit_) {
    committed_end = chunk_start_ + end;
    committed = true;
    scan_limit = valid_limit_;
    end_at_limit = true;
  }
  // A kept-out match left the finder's window whole; cutting it would make
  // the window disagree with the block encoder's.
  if (primary.kept_out) {
    writer_.match(length);
    return end;
  }

  int32_t best_gain = 0;
  bool have_cut = false;
  uint32_t cut = 0;
  for (uint32_t j = start + 1; j < scan_limit; ++j) {
    if (record(j).kept_out) {
      cut = j;
      have_cut = true;
      break;
    }
    const uint32_t head = j - start;
    if (length_map_limit_ != 0 && map_length(head, length_map_limit_) != head) continue;
    const uint8_t head_cost = primary.distance_costs[std::min<uint32_t>(end - j, kShorterVariants)];
    Side b{j, head < kMinMatch ? 0 : match_value(head, head_cost), head_cost, false};
    Side a{end, primary.value(), primary.distance_costs[0], end_at_limit};
    walk(a, b);
    if (b.value > a.value && b.value - a.value >= best_gain) {
      best_gain = b.value - a.value;
      cut = j;
      have_cut = true;
    }
  }

  if (!have_cut) {
    writer_.match(length);
    return end;
  }
  const PositionRecord& at_cut = record(cut);
  const bool long_primary = length >= word_size_;
  if (long_primary && !at_cut.kept_out && cut - start >= word_size_) {
    writer_.match(length);
    return end;
  }
  if (long_primary && at_cut.kept_out) {
    // Pieces one byte shorter than word_size stay in the window.
    const uint32_t piece = std::max<uint32_t>(word_size_, 2) - 1;
    while (cut - start >= word_size_) {
      writer_.match(piece);
      start += piece;
    }
    writer_.literals(cut - start);
    return cut;
  }
  if (at_cut.kept_out || !at_cut.has_match() || at_cut.length() < word_size_) {
    writer_.match(cut - start);
    return cut;
  }
  writer_.match(length);
  return end;
}

}  // namespace zop::encoder
