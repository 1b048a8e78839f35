#include "encoder/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "encoder/byte_compare.h"
#include "encoder/match_cost.h"
#include "encoder/run_scan.h"

namespace zop::encoder {

namespace {
// A search sets up this many positions after it to be searched too.
constexpr uint32_t kSearchFreeSpan = 7;
// A previous length of at least this starts the deep search's minimum at
// previous length - 3.
constexpr uint32_t kCarriedMinimumLength = 6;
constexpr uint32_t kCarriedMinimumSlack = 3;
constexpr uint32_t kFullSearchBudget = 65535;
// Kept-out rule: length >= word_size and distance <= this + length / 2.
constexpr uint32_t kKeptOutDistanceBase = 32768;
constexpr uint32_t kMinMatch = 3;
// How many bytes are written ahead of the window position.
constexpr uint32_t kWriteAhead = 3;
}  // namespace

MatchFinder::MatchFinder(codec::ByteSource& source, const EngineSettings& settings,
                         codec::ByteSink* source_tap, Tables* kept)
    : source_(source),
      source_tap_(source_tap),
      distance_base_(settings.distance_cost_base()),
      word_size_(settings.format.word_size),
      dictionary_size_(settings.dictionary_size),
      length_map_limit_(settings.engine_h5),
      kept_(kept) {
  if (kept_ != nullptr && kept_->used) {
    swap_tables(*kept_);
    prepared_ = true;
    return;
  }
  input_.resize(kInputBufferSize);
  window_.resize(2 * kWindowSize);
  for (ZeroedTable<uint16_t>* table : {&pair_link_, &run_link_, &triple_link_, &triple_depth_}) {
    table->resize(kWindowSize);
  }
  pairs_.resize(kWindowSize);
  triples_.resize(kTripleHashSize);
  if (kept_ != nullptr) {
    changed_ = std::make_unique_for_overwrite<uint32_t[]>(kNotedEntries);
    noted_ = 0;
  }
}

MatchFinder::~MatchFinder() {
  if (kept_ == nullptr) return;
  // Window positions are written up to three ahead of the last one examined.
  const uint64_t written = data_end() + 4;
  const uint32_t free_end = dictionary_start_ != 0 ? dictionary_start_ : kWindowSize;
  if (base_ != 0 || written > free_end || noted_ == kNotedEntries) many_changed_ = true;
  swap_tables(*kept_);
  kept_->window_written = static_cast<uint32_t>(std::min<uint64_t>(written, kWindowSize));
  kept_->used = true;
}

void MatchFinder::swap_tables(Tables& tables) {
  input_.swap(tables.input);
  window_.swap(tables.window);
  pairs_.swap(tables.pairs);
  pair_link_.swap(tables.pair_link);
  run_link_.swap(tables.run_link);
  triple_link_.swap(tables.triple_link);
  triple_depth_.swap(tables.triple_depth);
  triples_.swap(tables.triples);
  changed_.swap(tables.changed);
  std::swap(noted_, tables.noted);
  std::swap(many_changed_, tables.many_changed);
  std::swap(input_read_, tables.input_read);
  std::swap(dictionary_start_, tables.dictionary_start);
}

// Without a slide of the input or a wrap of the window, every entry the
// file made lies at a noted pair or hash, at a window position it wrote or
// within the input it read; the rest of the tables is as new.
void MatchFinder::clear_used_tables() {
  const uint32_t window_written = kept_ != nullptr ? kept_->window_written : kWindowSize;
  if (many_changed_) {
    std::fill(input_.begin(), input_.end(), 0);
    std::fill(window_.begin(), window_.end(), 0);
    for (ZeroedTable<uint16_t>* table : {&pair_link_, &run_link_, &triple_link_, &triple_depth_}) {
      std::fill(table->begin(), table->end(), 0);
    }
    std::fill(pairs_.begin(), pairs_.end(), PairSlot{});
    std::fill(triples_.begin(), triples_.end(), TripleBucket{});
  } else {
    for (uint32_t i = 0; i < noted_; ++i) {
      const uint16_t pair = static_cast<uint16_t>(changed_[i]);
      pairs_[pair] = PairSlot{};
      triples_[changed_[i] >> 16] = TripleBucket{};
    }
    std::fill_n(input_.begin(), input_read_, 0);
    const auto clear_positions = [this](uint32_t from, uint32_t to) {
      std::fill(window_.begin() + from, window_.begin() + to, 0);
      std::fill(window_.begin() + kWindowSize + from, window_.begin() + kWindowSize + to, 0);
      for (ZeroedTable<uint16_t>* table :
           {&pair_link_, &run_link_, &triple_link_, &triple_depth_}) {
        std::fill(table->begin() + from, table->begin() + to, 0);
      }
    };
    clear_positions(0, window_written);
    if (dictionary_start_ != 0) clear_positions(dictionary_start_, kWindowSize);
  }
  noted_ = 0;
  many_changed_ = false;
  input_read_ = 0;
  dictionary_start_ = 0;
}

uint32_t MatchFinder::read_into(uint8_t* buffer, uint32_t count) {
  uint32_t got = static_cast<uint32_t>(source_.read(buffer, count));
  if (got > count) got = count;
  if (got != 0 && source_tap_ != nullptr) source_tap_->write(buffer, got);
  return got;
}

void MatchFinder::prepare(std::span<const uint8_t> dictionary) {
  // The tables of a new finder are clear already; kept ones are cleared
  // where the last file used them (for a short file, clearing them whole was
  // most of its tokenising pass).
  if (prepared_ && kept_ != nullptr) {
    clear_used_tables();
  } else if (prepared_) {
    std::fill(pairs_.begin(), pairs_.end(), PairSlot{});
    std::fill(triples_.begin(), triples_.end(), TripleBucket{});
    std::fill(window_.begin(), window_.end(), 0);
  }
  prepared_ = true;
  records_ = RecordTable{};
  clear_ring();
  newest_ = 0;
  previous_length_ = 0;
  previous_distance_ = 0;
  run_count_ = 0;
  search_free_limit_ = 0;
  saved_search_free_limit_ = 0;
  full_search_ = false;
  committed_end_ = 0;
  kept_out_counter_ = 0;
  w_ = 0;
  oldest_ = 0;
  base_ = 0;

  input_end_ = read_into(input_.data(), kFirstReadSize);
  input_read_ = input_end_;
  source_open_ = input_end_ == kFirstReadSize;
  for (uint32_t k = 0; k <= kWriteAhead && k < input_end_; ++k) put(k, input_[k]);

  const uint32_t m = static_cast<uint32_t>(std::min<size_t>(dictionary.size(), 65532));
  if (m == 0) return;
  const uint16_t first = static_cast<uint16_t>(kWindowSize - m);
  dictionary_start_ = first;
  for (uint32_t k = 0; k < m; ++k) put(first + k, dictionary[k]);
  for (uint32_t k = 0; k < m; ++k) {
    const uint16_t q = static_cast<uint16_t>(first + k);
    const uint8_t* bytes = window_.data() + q;
    if (bytes[0] != bytes[1]) insert(q, bytes, kMaxDistance);
  }
  oldest_ = first;
}

void MatchFinder::slide() {
  std::memmove(input_.data(), input_.data() + kInputHalf, input_end_ - kInputHalf);
  input_end_ -= kInputHalf;
  base_ += kInputHalf;
  if (source_open_) {
    uint32_t got = read_into(input_.data() + input_end_, kInputHalf);
    input_end_ += got;
    input_read_ = kInputBufferSize;
    source_open_ = got == kInputHalf;
  }
  auto move_down = [](uint32_t& position) {
    position = position > kInputHalf ? position - kInputHalf : 0;
  };
  move_down(search_free_limit_);
  move_down(saved_search_free_limit_);
  move_down(committed_end_);
}

void MatchFinder::set_committed_end(uint64_t position) {
  committed_end_ = position > base_
                       ? static_cast<uint32_t>(std::min<uint64_t>(position - base_, UINT32_MAX))
                       : 0;
}

void MatchFinder::examine_chunk(uint64_t chunk_start) {
  if (chunk_start < base_) return;
  const uint32_t start = static_cast<uint32_t>(chunk_start - base_);
  const uint32_t end = std::min(start + kChunkSize, input_end_);
  for (uint32_t p = start; p < end; ++p) examine(p, start);
}

void MatchFinder::clear_ring() {
  for (Candidate& candidate : ring_) candidate.length = 0;
}

void MatchFinder::push(uint32_t length, uint32_t distance) {
  newest_ = (newest_ - 1) & (kRingSize - 1);
  ring_[newest_] = {length, distance, distance_cost(distance, distance_base_)};
}

// Enters window position q (whose first three bytes are `bytes`) at the head
// of its pair chain and finds its triple link: the first position down the
// chain whose third byte agrees, no further back than `distance_limit`.
inline MatchFinder::Link MatchFinder::insert(uint16_t q, const uint8_t* bytes,
                                             uint32_t distance_limit) {
  const uint16_t pair = pair_of(bytes[0], bytes[1]);
  const uint32_t hash = triple_hash(bytes);
  note(pair, hash);
  const uint16_t c = pairs_[pair].head;
  pairs_[pair].head = q;
  pair_link_[q] = c;
  run_link_[q] = pairs_[pair].run_head;
  if (win(q - 1u) == bytes[0]) pairs_[pair].run_head = q;
  ++pairs_[pair].count;

  // The latest position entered with the same triple hash is the answer when
  // it holds the same three bytes and lies within reach: any nearer position
  // with these bytes would have been entered after it. When no position of
  // the window has this hash, there is no answer at all.
  TripleBucket& bucket = triples_[hash];
  const uint16_t candidate = bucket.latest;
  const bool none_in_window = bucket.count == 0;
  bucket.latest = q;
  ++bucket.count;
  const uint16_t reach = static_cast<uint16_t>(q - candidate);
  if (reach != 0 && reach <= distance_limit && same_triple(window_.data() + candidate, bytes)) {
    return link(q, candidate, reach);
  }
  if (none_in_window) return no_link(q);
  return link_down_pair_chain(q, c, bytes, distance_limit);
}

// The triple link found down the pair chain from c, the position after q.
MatchFinder::Link MatchFinder::link_down_pair_chain(uint16_t q, uint16_t c, const uint8_t* bytes,
                                                    uint32_t distance_limit) {
  uint16_t from = q;
  uint32_t distance = 0;
  for (;;) {
    if (c == 0 && (from == 0 || win(0) != bytes[0] || win(1) != bytes[1])) break;
    const uint16_t step = static_cast<uint16_t>(from - c);
    if (step == 0) break;
    distance += step;
    if (distance > distance_limit) break;
    if (win(c + 2u) == bytes[2]) return link(q, c, distance);
    from = c;
    c = pair_link_[c];
  }
  return no_link(q);
}

MatchFinder::Link MatchFinder::no_link(uint16_t q) {
  triple_link_[q] = 0;
  triple_depth_[q] = 0;
  return {false, 0, 0};
}

// A position entered into the chains leaves the window (or is taken back).
void MatchFinder::leave_triples(uint16_t q) {
  const uint32_t hash = triple_hash(window_.data() + q);
  if (noted_ < kNotedEntries) note(pair_of(win(q), win(q + 1u)), hash);
  --triples_[hash].count;
}

MatchFinder::Link MatchFinder::link(uint16_t q, uint16_t c, uint32_t distance) {
  triple_link_[q] = c;
  triple_depth_[q] = static_cast<uint16_t>(triple_depth_[c] + 1);
  return {true, c, distance};
}

// Removes q from the head of its pair chain (q is the newest entry there).
void MatchFinder::take_back(uint16_t q) {
  if (static_cast<uint16_t>(w_ - q) > window_size()) return;
  if (win(q) == win(q + 1u)) return;
  const uint16_t pair = pair_of(win(q), win(q + 1u));
  leave_triples(q);  // notes the pair too
  if (pairs_[pair].head == q) {
    pairs_[pair].head = pair_link_[q];
    if (pairs_[pair].run_head == q) pairs_[pair].run_head = run_link_[q];
    --pairs_[pair].count;
  }
}

// At the first position after a kept-out match, whose bytes never entered the
// window: the window position is back at the match's start, and the entries
// that saw the match's bytes written ahead are redone with the new bytes.
void MatchFinder::leave_kept_out(uint32_t p) {
  take_back(w_);
  take_back(static_cast<uint16_t>(w_ - 1));
  take_back(static_cast<uint16_t>(w_ - 2));
  for (uint32_t k = 0; k < kWriteAhead && p + k < input_end_; ++k) put(w_ + k, input_[p + k]);
  for (uint16_t back : {2, 1}) {
    const uint16_t q = static_cast<uint16_t>(w_ - back);
    if (back > window_size()) continue;
    const uint8_t* bytes = window_.data() + q;
    if (bytes[0] != bytes[1]) insert(q, bytes, window_size());
  }
  previous_length_ = 0;
  run_count_ = 0;
}

void MatchFinder::examine(uint32_t p, uint32_t chunk_start) {
  PositionRecord& record = records_[(base_ + p) & kRecordMask];
  const bool marked = record.search_mark;
  record = PositionRecord{};

  if (kept_out_counter_ != 0) {
    w_ = kept_out_start_;
    if (--kept_out_counter_ != 0) return;
    leave_kept_out(p);
  }
  if (p + kWriteAhead + 1 > input_end_) {
    ++w_;
    return;
  }
  if (static_cast<uint16_t>(w_ + kWriteAhead) == oldest_) {
    const uint16_t pair = pair_of(win(oldest_), win(oldest_ + 1u));
    if (pairs_[pair].head == oldest_) pairs_[pair].head = 0;
    if (pairs_[pair].run_head == oldest_) pairs_[pair].run_head = 0;
    if (win(oldest_) != win(oldest_ + 1u)) {
      if (pairs_[pair].count != 0) --pairs_[pair].count;
      leave_triples(oldest_);
    }
    ++oldest_;
  }
  put(w_ + kWriteAhead, input_[p + kWriteAhead]);

  bool choose;
  if (input_[p] == input_[p + 1]) {
    choose = run_search(p, marked, chunk_start);
  } else {
    const Link first = insert(w_, &input_[p], window_size());
    choose = first.found;
    if (choose && decide_search(p, marked)) {
      clear_ring();
      deep_search(p, 0, first.position, first.distance, &input_[p], chunk_start);
    }
  }
  if (choose) choose_and_record(p, record);
  ++w_;
}

bool MatchFinder::decide_search(uint32_t p, bool marked) {
  const uint32_t previous = previous_length_;
  if (previous <= kMinMatch) {
    search_free_limit_ = p + kSearchFreeSpan;
    return true;
  }
  if (previous >= word_size_ && kKeptOutDistanceBase + previous / 2 < previous_distance_ &&
      p >= committed_end_) {
    full_search_ = true;
  }
  if (p < search_free_limit_) return true;
  if (marked || full_search_) {
    search_free_limit_ = p + kSearchFreeSpan;
    return true;
  }
  return false;
}

uint32_t MatchFinder::compare(uint32_t p, uint16_t start, uint32_t distance,
                              uint32_t offset) const {
  const uint32_t limit = input_end_ - p;
  const uint8_t* here = input_.data() + p;
  uint32_t k = offset;
  const uint32_t window_part = std::min(distance, limit);
  if (k < window_part) {
    k += common_prefix(here + k, window_.data() + start + k, window_part - k);
    if (k < window_part) return k;
  }
  if (k < limit) k += common_prefix(here + k, here + k - distance, limit - k);
  return k;
}

// Read backward from q - 1 through the window's second copy, eight bytes at
// a time.
bool MatchFinder::preceded_by_run(uint16_t q, uint8_t b, uint32_t count) const {
  const uint8_t* end = window_.data() + q + kWindowSize;
  const uint64_t pattern = 0x0101010101010101ull * b;
  for (; count >= 8; count -= 8) {
    end -= 8;
    uint64_t eight;
    std::memcpy(&eight, end, 8);
    if (eight != pattern) return false;
  }
  for (; count != 0; --count) {
    if (*--end != b) return false;
  }
  return true;
}

// The deep search over the triple chain from `first`, a chain position at
// `first_distance`. The candidate compared starts `prefix` bytes before the
// chain position (the run search follows the chain from a run's last byte),
// and every further candidate must then be preceded by `prefix` run bytes.
void MatchFinder::deep_search(uint32_t p, uint32_t prefix, uint16_t first, uint32_t first_distance,
                              const uint8_t* sought, uint32_t chunk_start) {
  ChainWalk walk{first, first_distance, full_search_ ? kFullSearchBudget : dictionary_size_};
  full_search_ = false;
  const uint32_t remaining = input_end_ - p;
  const uint8_t* here = input_.data() + p;

  uint32_t m;
  // Returns true when the candidate agrees up to the end of the data.
  auto full_comparison = [&](uint16_t start) {
    const uint32_t length = compare(p, start, walk.distance, 4);
    if (length > m) {
      push(length, walk.distance);
      m = length;
    }
    return length == remaining;
  };

  bool examine_first = false;
  const uint16_t first_start = static_cast<uint16_t>(first - prefix);
  if (previous_length_ >= kCarriedMinimumLength) {
    m = previous_length_ - kCarriedMinimumSlack;
    examine_first = true;
  } else if (candidate_byte(p, first_start, walk.distance, 3) == here[3]) {
    m = 0;
    if (full_comparison(first_start)) return;
  } else {
    push(kMinMatch, walk.distance);
    m = kMinMatch;
  }

  // With m at or beyond the end of the data no candidate can be compared: the
  // rest of the walk would only spend budget.
  if (m < remaining) {
    if (examine_first && worth_comparing(p, first_start, walk.distance, m) &&
        full_comparison(first_start)) {
      return;
    }
    // One round per value of m; a round ends when the walk ends or m grows.
    for (;;) {
      const uint32_t round_m = m;
      if (pair_chain_is_shorter(here, m, sought, walk)) {
        PairCursor cursor{pairs_[pair_of(here[m - 1], here[m])].head, 0, 0, true};
        while (skip_to_candidate(here, m, prefix, sought, cursor, walk)) {
          if (full_comparison(static_cast<uint16_t>(walk.position - prefix))) return;
          if (m != round_m) break;
        }
      } else {
        while (step_to_candidate(p, m, prefix, sought, walk)) {
          if (full_comparison(static_cast<uint16_t>(walk.position - prefix))) return;
          if (m != round_m) break;
        }
      }
      if (m == round_m) break;
    }
  }
  const uint32_t mark = p + m;
  if (mark < chunk_start + kRecordCount) records_[(base_ + mark) & kRecordMask].search_mark = true;
}

// A candidate is compared fully only if its fourth byte and its bytes at
// offsets m - 1 and m agree with the current position.
bool MatchFinder::worth_comparing(uint32_t p, uint16_t start, uint32_t distance, uint32_t m) const {
  const uint8_t* here = input_.data() + p;
  if (distance > m) {  // offsets 3, m - 1 and m lie before w
    const uint8_t* there = window_.data() + start;
    uint16_t pair;
    uint16_t sought_pair;
    std::memcpy(&pair, there + m - 1, 2);
    std::memcpy(&sought_pair, here + m - 1, 2);
    return ((pair ^ sought_pair) | (there[3] ^ here[3])) == 0;
  }
  return candidate_byte(p, start, distance, 3) == here[3] &&
         candidate_byte(p, start, distance, m) == here[m] &&
         candidate_byte(p, start, distance, m - 1) == here[m - 1];
}

// Steps down the triple chain, one unit of budget per step, to the next
// candidate worth comparing fully. False when the walk ends first (budget
// spent, chain ended, or beyond the window).
bool MatchFinder::step_to_candidate(uint32_t p, uint32_t m, uint32_t prefix, const uint8_t* sought,
                                    ChainWalk& walk) const {
  // A budget of at least the window size cannot run out: every step goes at
  // least one position further back.
  const bool budgeted = walk.budget < window_size();
  if (prefix != 0) return step_along<true, true>(p, m, prefix, sought, walk);
  if (budgeted) return step_along<false, true>(p, m, 0, sought, walk);
  return step_along<false, false>(p, m, 0, sought, walk);
}

template <bool kPrefixed, bool kBudgeted>
bool MatchFinder::step_along(uint32_t p, uint32_t m, uint32_t prefix, const uint8_t* sought,
                             ChainWalk& walk) const {
  const uint32_t limit = window_size();
  const uint8_t* window = window_.data();
  const uint8_t* here = input_.data() + p;
  const uint8_t fourth = here[3];
  uint16_t sought_pair;
  std::memcpy(&sought_pair, here + m - 1, 2);
  uint16_t q = walk.position;
  uint32_t distance = walk.distance;
  uint32_t budget = walk.budget;
  // One step; false when the walk ends.
  auto step = [&] {
    if constexpr (kBudgeted) {
      if (budget == 0) return false;
      --budget;
    }
    const uint16_t next = triple_link_[q];
    if (next == 0 &&
        (q == 0 || win(0) != sought[0] || win(1) != sought[1] || win(2) != sought[2])) {
      return false;
    }
    const uint16_t gap = static_cast<uint16_t>(q - next);
    if (gap == 0) return false;
    distance += gap;
    if (distance > limit) return false;
    q = next;
    return true;
  };
  bool found = false;
  // Candidates up to m back are compared partly with the input itself.
  while (distance <= m) {
    if (!step()) goto done;
    if (kPrefixed && !preceded_by_run(q, sought[0], prefix)) continue;
    if (worth_comparing(p, static_cast<uint16_t>(q - prefix), distance, m)) {
      found = true;
      goto done;
    }
  }
  while (step()) {
    if (kPrefixed && !preceded_by_run(q, sought[0], prefix)) continue;
    const uint8_t* there = window + static_cast<uint16_t>(q - prefix);
    uint16_t pair;
    std::memcpy(&pair, there + m - 1, 2);
    if (((pair ^ sought_pair) | (there[3] ^ fourth)) == 0) {
      found = true;
      break;
    }
  }
done:
  walk = {q, distance, budget};
  return found;
}

// The pair chain of bytes m - 1 and m (which must differ to be in the pair
// chains) holds every candidate down the triple chain that agrees there, in
// the same order; it is walked instead when it is much shorter than the part
// of the triple chain the budget allows. Only candidates beyond m bytes back
// are found that way, since the bytes at m - 1 and m of nearer ones have not
// entered the window yet.
bool MatchFinder::pair_chain_is_shorter(const uint8_t* here, uint32_t m, const uint8_t* sought,
                                        const ChainWalk& walk) const {
  constexpr uint32_t kShorterFactor = 4;
  // With a few steps left (the whole walk of the fastest method) stepping
  // costs less than reading the two counts that choose.
  constexpr uint32_t kFewSteps = 6;
  if (walk.budget <= kFewSteps || walk.distance < m || here[m - 1] == here[m]) return false;
  const uint32_t shorter = pairs_[pair_of(here[m - 1], here[m])].count * kShorterFactor;
  return shorter < walk.budget && shorter < pairs_[pair_of(sought[0], sought[1])].count;
}

// Moves the walk on to the next candidate of the triple chain that the
// step-by-step walk would compare fully: its three chain bytes are `sought`,
// it is preceded by `prefix` run bytes, and bytes 3, m - 1 and m of the
// candidate (which starts `prefix` bytes before the chain position) agree with
// the current position. It is found through the pair chain of bytes m - 1,
// m; the triple depths give the steps taken, so the budget is spent exactly as
// the step-by-step walk spends it. False when the step-by-step walk would end
// first (budget, window or chain exhausted).
bool MatchFinder::skip_to_candidate(const uint8_t* here, uint32_t m, uint32_t prefix,
                                    const uint8_t* sought, PairCursor& cursor,
                                    ChainWalk& walk) const {
  const uint8_t* window = window_.data();
  const uint32_t limit = window_size();
  const uint32_t shift = m - 1;
  uint16_t sought_pair;
  std::memcpy(&sought_pair, here + shift, 2);
  for (;;) {
    const uint16_t x = cursor.position;
    if (x == 0 &&
        ((!cursor.at_head && cursor.from == 0) || win(0) != here[shift] || win(1) != here[m])) {
      return false;
    }
    if (cursor.at_head) {
      cursor.distance = static_cast<uint16_t>(w_ - x);
      cursor.at_head = false;
    } else {
      const uint16_t gap = static_cast<uint16_t>(cursor.from - x);
      if (gap == 0) return false;
      cursor.distance += gap;
    }
    const uint32_t distance = cursor.distance + shift;
    if (distance > limit) return false;
    cursor.from = x;
    cursor.position = pair_link_[x];
    if (distance <= walk.distance) continue;
    const uint16_t start = static_cast<uint16_t>(x - shift);
    const uint16_t position = static_cast<uint16_t>(start + prefix);
    uint16_t pair;
    std::memcpy(&pair, window + x, 2);
    if (pair != sought_pair || window[start + 3] != here[3] || window[position] != sought[0] ||
        window[position + 1] != sought[1] || window[position + 2] != sought[2]) {
      continue;
    }
    if (prefix != 0 && !preceded_by_run(position, sought[0], prefix)) continue;
    const uint32_t steps =
        static_cast<uint16_t>(triple_depth_[walk.position] - triple_depth_[position]);
    if (steps > walk.budget) return false;
    walk = {position, distance, walk.budget - steps};
    return true;
  }
}

// Scans the window backward from w - 2 (w - 1 is not b) for runs of b, each
// longer than the best so far, placing every candidate so that its end lines
// up with the end of the current run of `run_length` bytes. The scan reads
// the window's second copy, so that it never wraps.
void MatchFinder::scan_window_for_runs(uint8_t b, uint32_t run_length) {
  const uint32_t top = static_cast<uint16_t>(w_ - 2) + kWindowSize;
  scan_runs_backward(window_.data(), top, window_size() - 1u, b, run_length,
                     [&](uint32_t run_top, uint32_t length) {
                       const uint32_t taken = std::min(length, run_length);
                       const uint16_t last = static_cast<uint16_t>(run_top);
                       push(taken, static_cast<uint16_t>(w_ - last) + taken - 1);
                     });
}

// Looks for the run followed by its next byte: chain positions of the pair
// (run byte, next byte) that end a run at least as long as the current one.
// Only positions whose byte before is the run byte can, so the walk follows
// the run-end chain of the pair, which holds exactly those positions of the
// pair chain in the same order: the distances add up the same gaps, and the
// walk ends where the walk down the pair chain would have found nothing more.
void MatchFinder::follow_run(uint32_t p, uint32_t run_length, uint32_t chunk_start) {
  const uint8_t b = input_[p];
  const uint8_t x = input_[p + run_length];
  const uint32_t following = input_end_ - (p + run_length);
  const uint32_t limit = window_size();
  uint16_t q = pairs_[pair_of(b, x)].run_head;
  uint16_t from = 0;
  bool first_step = true;
  bool have_first = false;
  uint32_t distance = 0;
  for (;;) {
    if (q == 0 && ((!first_step && from == 0) || win(0) != b || win(1) != x)) return;
    if (first_step) {
      distance = static_cast<uint16_t>(w_ - q) + run_length - 1;
      first_step = false;
    } else {
      const uint16_t step = static_cast<uint16_t>(from - q);
      if (step == 0) return;
      distance += step;
    }
    if (distance > limit) return;
    if (preceded_by_run(q, b, run_length - 1)) {
      if (!have_first) {
        push(run_length + 1, distance);
        have_first = true;
        if (following == 1) return;
      }
      if (win(q + 2u) == input_[p + run_length + 1]) {
        if (following == 2) {
          push(run_length + 2, distance);
          return;
        }
        const uint8_t sought[3] = {b, x, input_[p + run_length + 1]};
        deep_search(p, run_length - 1, q, distance, sought, chunk_start);
        return;
      }
    }
    from = q;
    q = run_link_[q];
  }
}

// Returns whether the position goes on to the choice.
bool MatchFinder::run_search(uint32_t p, bool marked, uint32_t chunk_start) {
  const uint8_t b = input_[p];
  if (run_count_ >= 2) {
    --run_count_;
  } else {
    uint32_t k = p + 1;
    while (k < input_end_ && input_[k] == b) ++k;
    run_count_ = k - (p + 1);
  }
  const uint32_t run_length = run_count_ + 1;
  saved_search_free_limit_ = search_free_limit_;
  if (!decide_search(p, marked)) return true;

  clear_ring();
  newest_ = 0;
  if (run_count_ >= 2 && window_size() != 0) {
    if (win(w_ - 1u) == b) {
      push(run_length, 1);
    } else {
      scan_window_for_runs(b, run_length);
    }
  }
  if (p + run_length < input_end_) follow_run(p, run_length, chunk_start);
  if (ring_[newest_].length == 0) {
    previous_length_ = 0;
    search_free_limit_ = saved_search_free_limit_;
    return false;
  }
  return true;
}

void MatchFinder::choose_and_record(uint32_t p, PositionRecord& record) {
  constexpr uint32_t kRingMask = kRingSize - 1;
  if (ring_[newest_].length < previous_length_) {
    push(std::min(previous_length_, input_end_ - p), previous_distance_);
  }
  const uint32_t newest_length = map_length(ring_[newest_].length, length_map_limit_);
  if (newest_length < kMinMatch) {
    previous_length_ = 0;
    return;
  }
  --ring_[newest_].length;
  uint32_t chosen = newest_;
  uint32_t length = newest_length;
  int32_t best = match_value(length, ring_[newest_].cost);
  for (uint32_t k = 1; k < kRingSize; ++k) {
    Candidate& entry = ring_[(newest_ + k) & kRingMask];
    if (entry.length < kMinMatch) break;
    const uint32_t entry_length = map_length(entry.length, length_map_limit_);
    --entry.length;
    if (entry_length + 2 < newest_length) continue;
    const int32_t value = match_value(entry_length, entry.cost);
    if (value >= best) {
      best = value;
      chosen = (newest_ + k) & kRingMask;
      length = entry_length;
    }
  }
  const uint32_t distance = ring_[chosen].distance;
  previous_length_ = length - 1;
  previous_distance_ = distance;

  bool kept_out = false;
  bool no_match = false;
  if (length >= word_size_ && distance <= kKeptOutDistanceBase + length / 2) {
    if (p < committed_end_) {
      no_match = true;
    } else if (run_count_ < 3 || win(w_) == win(w_ - 1u) || run_count_ + 1 < length) {
      kept_out = true;
      kept_out_counter_ = length;
      kept_out_start_ = w_;
    } else {
      no_match = true;
    }
  }

  const uint8_t cost = ring_[chosen].cost;
  const MatchCost match = match_cost(length, cost);
  if (!no_match) {
    record.cost_class = match.cost_class;
    record.spare = match.spare;
    record.kept_out = kept_out;
  }
  record.match_length = static_cast<uint16_t>(length);
  record.distance_costs[0] = cost;
  // Moving on needs a (shortened) length of at least 3 equal to the target
  // (L - 1) - k, so only targets of 3 or more can move.
  uint32_t current = chosen;
  const uint32_t after_chosen = (chosen + 1) & kRingMask;
  if (after_chosen == newest_ || ring_[after_chosen].length < kMinMatch) {
    // Nothing to move on to: every shorter variant uses the chosen match.
    std::fill(record.distance_costs.begin() + 1, record.distance_costs.end(), cost);
    return;
  }
  for (uint32_t k = 1; k <= kShorterVariants; ++k) {
    const uint32_t next = (current + 1) & kRingMask;
    if (next != newest_ && length >= k + 1 + kMinMatch && ring_[next].length == length - 1 - k) {
      current = next;
    }
    record.distance_costs[k] = ring_[current].cost;
  }
}

}  // namespace zop::encoder
