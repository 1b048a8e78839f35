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

void Parser::parse_chunk(RecordRing ring, uint64_t chunk_start, uint32_t chunk_length,
                         uint32_t valid_limit, uint64_t& committed_end, bool& committed) {
  records_ = ring;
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

namespace {

// A side steps over the match its position's record offers, or over one
// literal; a kept-out match leaves the other side with nothing.
inline void step_over(const PositionRecord& at, uint32_t& position, int32_t& value,
                      uint8_t& last_cost, int32_t& other_value) {
  if (at.has_match()) {
    value += at.value();
    position += at.length();  // at least the cost class, 1
    last_cost = at.distance_costs[0];
    if (at.kept_out) other_value = 0;
  } else {
    ++position;
  }
}

}  // namespace

// Both chains until they meet, or until both have reached the valid limit.
void Parser::walk(Side& a, Side& b) const {
  const PositionRecord* records = records_.records;
  const uint32_t mask = records_.mask;
  const uint64_t chunk_start = chunk_start_;
  const uint32_t valid_limit = valid_limit_;
  uint32_t a_position = a.position;
  uint32_t b_position = b.position;
  int32_t a_value = a.value;
  int32_t b_value = b.value;
  uint8_t a_cost = a.last_cost;
  uint8_t b_cost = b.last_cost;
  bool a_stopped = a.stopped;
  auto step_b = [&] {
    step_over(records[(chunk_start + b_position) & mask], b_position, b_value, b_cost, a_value);
  };
  auto step_a = [&] {
    step_over(records[(chunk_start + a_position) & mask], a_position, a_value, a_cost, b_value);
    a_stopped = a_position >= valid_limit;
  };
  step_b();
  bool b_stopped = b_position >= valid_limit;
  while (a_position != b_position) {
    if (a_stopped && b_stopped) {
      // Limit case: the side further back is credited with a match over the gap.
      if (a_position < b_position) {
        const uint32_t gap = b_position - a_position;
        if (gap >= kMinMatch) a_value += match_value(gap, b_cost);
      } else {
        const uint32_t gap = a_position - b_position;
        if (gap >= kMinMatch) b_value += match_value(gap, a_cost);
      }
      break;
    }
    if (!a_stopped && (b_stopped || a_position < b_position)) {
      step_a();
    } else {
      step_b();
      b_stopped = b_position >= valid_limit;
    }
  }
  a = {a_position, a_value, a_cost, a_stopped};
  b = {b_position, b_value, b_cost, b_stopped};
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
