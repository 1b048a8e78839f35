/*
 * Turns symbol prices into per-length and per-distance tables, then uses them to find the cheapest
 * route through a stretch of input. set_costs must run before parse, because the tables hold only
 * zeros until then. parse works in two passes: forward, each position offers its literal and match
 * steps to later positions, and relax keeps the best few arrivals there; backward, the chosen
 * steps are read off from the end and reversed. The arrivals table is a member refilled by each
 * parse, so one parser can serve only one parse at a time.
 */
#include "encoder/optimal_parse.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "codec/stream_format.h"
#include "encoder/symbol_coding.h"

namespace zop::encoder {

namespace {

constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max();
// A quarter of the range, so that up to four such prices can be summed without wrapping round to a
// cheap one.
constexpr uint32_t kImpossible = std::numeric_limits<uint32_t>::max() / 4;
constexpr uint32_t kMaxLength = codec::kMaxMatchLength;
constexpr int kRelativeSymbols = 16;
// The offset that names the last distance itself: offsets 0..15 stand for last - 11 to last + 4.
constexpr int kRelativeLow = codec::kRelativeSymbolBias - codec::kFirstRelativeSymbol;  // 11

// The four bytes at `p` as a little-endian number.
uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  // The first byte must end up lowest, since parse masks off the fourth byte and compares with a
  // number built in that order.
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

}  // namespace

uint32_t longest_in_window(uint32_t distance, uint32_t word_size) {
  // Kept out: length >= word_size and distance <= 32768 + length / 2.
  uint32_t longest = word_size - 1;
  // At distance 40000 this gives 14463: half of it is 7231 and 32768 + 7231 = 39999 falls short of
  // the distance, while length 14464 reaches 40000 and would be kept out.
  if (2 * distance > 65537) longest = std::max(longest, 2 * distance - 65537);
  return std::min(longest, kMaxLength);
}

OptimalParser::OptimalParser() : length_costs_(kMaxLength + 1), class_costs_(65536) {}

// Copies the prices, because parse and the cost functions still read single symbols from them
// later.
void OptimalParser::set_costs(const SymbolCosts& costs, bool old_format) {
  costs_ = costs;
  old_format_ = old_format;
  uint32_t direct = old_format ? codec::kOldDirectSymbolLimit : codec::kDirectSymbolLimit;
  uint32_t marker = costs.literal[codec::kMarker];
  for (uint32_t length = 0; length <= kMaxLength; ++length) {
    if (length < codec::kMinMatchLength) {
      length_costs_[length] = kImpossible;
    } else if (length <= codec::kMaxShortMatchLength) {
      length_costs_[length] = marker + costs.token[length - 1];
    } else {
      uint32_t g = length - codec::kLongMatchBase;
      uint32_t best = kImpossible;
      // In the old format the two tests split the range, so one form applies; in the new one a
      // length that passes both takes the cheaper form.
      if (g < codec::kOldDirectSymbolLimit) best = costs.long_length[g];
      if (g >= direct) {
        CodedValue coded = code_value(static_cast<uint16_t>(g), old_format);
        best =
            std::min(best, costs.long_length[coded.symbol] +
                               costs.extra(codec::kLongModel, coded.extra_class, coded.extra_bits));
      }
      length_costs_[length] = marker + costs.token[codec::kTokenLongMatch] + best;
    }
  }
  uint32_t class_start = old_format ? codec::kOldDirectSymbolLimit : codec::kDirectSymbolLimit;
  for (uint32_t d = 0; d < 65536; ++d) {
    if (d < class_start) {
      class_costs_[d] = d < direct ? costs.distance[d] : kImpossible;
      continue;
    }
    CodedValue coded = code_value(static_cast<uint16_t>(d), old_format);
    class_costs_[d] = costs.distance[coded.symbol] +
                      costs.extra(codec::kDistanceModel, coded.extra_class, coded.extra_bits);
  }
  for (uint8_t k = 0; k < kRelativeSymbols; ++k) relative_order_[k] = k;
  // The order matters to parse, where the first offset to reach a length claims it. Equal prices
  // stay in ascending offset order, so the result is repeatable.
  std::stable_sort(relative_order_.begin(), relative_order_.end(), [&](uint8_t a, uint8_t b) {
    return costs.distance[codec::kFirstRelativeSymbol + a] <
           costs.distance[codec::kFirstRelativeSymbol + b];
  });
  escape_cost_ =
      costs.token[codec::kTokenEscape] + marker + costs.distance_extra[codec::kEscapeValueClass];
}

uint32_t OptimalParser::length_cost(uint32_t length) const { return length_costs_[length]; }

uint32_t OptimalParser::distance_cost(uint16_t d, uint16_t last_distance) const {
  uint32_t best = class_costs_[d];  // the direct form below the class range
  if (!old_format_) {
    // The 16-bit wrap lets one comparison test both ends. With last distance 100, d = 89 gives 0
    // and d = 104 gives 15, while 105 gives 16 and 88 gives 65535, both refused.
    uint16_t offset = static_cast<uint16_t>(d - last_distance + kRelativeLow);
    if (offset < kRelativeSymbols) {
      best = std::min(best, costs_.distance[codec::kFirstRelativeSymbol + offset]);
    }
  }
  return best;
}

uint32_t OptimalParser::literal_cost(uint8_t byte, uint8_t alias) const {
  // Tested before the marker: the alias symbol stands for the marker byte, so a real alias byte
  // has to be escaped, even if the two are equal.
  if (byte == alias) return escape_cost_;
  if (byte == codec::kMarker) return costs_.literal[alias];
  return costs_.literal[byte];
}

std::vector<ParseStep> OptimalParser::parse(const ParseInput& input) {
  const uint32_t n = input.length;
  // One more position than bytes, as the end of the stretch is a position too. Unfilled slots
  // carry the unreached cost.
  arrivals_.assign(size_t{n + 1} * kStates, Arrival{});
  arrivals_[0].cost = 0;
  arrivals_[0].last = input.last_distance;
  uint32_t matches_from = 0;  // inside a long match: no matches before this position

  // The best arrival at a position, and the best one whose last distance
  // differs from it.
  auto relax = [&](uint32_t to, const Arrival& arrival) {
    Arrival* at = &arrivals_[size_t{to} * kStates];
    if (arrival.cost >= at[kStates - 1].cost) {
      // Only an arrival with the same last distance as a kept one could
      // matter, and it is not cheaper than that one.
      return;
    }
    // The slot it takes: the one with its last distance, else the dearest.
    int slot = kStates - 1;
    // The last slot needs no look, being the one replaced when no other has this last distance.
    for (int k = 0; k < kStates - 1; ++k) {
      if (at[k].last == arrival.last && at[k].cost != kUnreached) {
        if (at[k].cost <= arrival.cost) return;
        slot = k;
        break;
      }
    }
    // Keeps the slots sorted by cost. With costs 10, 20, 30, 40, a new 25 sharing the last
    // distance of the 30 replaces it; with a last distance of its own it pushes the 30 down and
    // the 40 out.
    while (slot > 0 && at[slot - 1].cost > arrival.cost) {
      at[slot] = at[slot - 1];
      --slot;
    }
    at[slot] = arrival;
  };

  // After a match of `length` at `distance` from i (cost `cost` so far), one
  // literal and the same distance again.
  auto match_literal_repeat = [&](uint32_t i, uint32_t length, uint16_t distance, uint32_t cost,
                                  uint8_t state) {
    const uint32_t literal = i + length;
    const uint32_t start = literal + 1;
    // Also guarantees that the literal between the two matches lies inside the stretch.
    if (start + codec::kMinMatchLength > n) return;
    const uint8_t* bytes = input.bytes + start;
    const uint8_t* other = bytes - distance;
    if (other[0] != bytes[0] || other[1] != bytes[1] || other[2] != bytes[2]) return;
    uint32_t limit = std::min(n - start, longest_in_window(distance, input.word_size));
    if (limit < codec::kMinMatchLength) return;
    uint32_t repeat = 3;
    while (repeat < limit && other[repeat] == bytes[repeat]) ++repeat;
    if (repeat >= TreeMatchFinder::kNiceLength) return;
    uint16_t d = static_cast<uint16_t>(distance - 1);
    // The repeat is priced with d as its own last distance, since the match before it has just set
    // that.
    cost += literal_cost(input.bytes[literal], input.alias[literal]) + distance_cost(d, d) +
            length_costs_[repeat];
    Arrival arrival{cost, length, distance, d, state};
    arrival.rep_length = static_cast<uint16_t>(repeat);
    relax(start + repeat, arrival);
  };

  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* bytes = input.bytes + i;
    const uint32_t left = n - i;
    // Bytes of the stretch already passed count as history, so the limit grows with i.
    const uint32_t reach = std::min<uint32_t>(TreeMatchFinder::kMaxDistance, input.reach + i);
    const FoundMatch* first = input.matches.data() + input.offsets[i];
    const FoundMatch* end = input.matches.data() + input.offsets[i + 1];
    for (uint8_t state = 0; state < kStates; ++state) {
      // Every step leads forward, so this position's arrivals are final here and the state number
      // stored in later arrivals stays valid.
      const Arrival& from = arrivals_[size_t{i} * kStates + state];
      if (from.cost == kUnreached) continue;
      const uint32_t here = from.cost;
      const uint16_t last = from.last;
      // Offered before any test that skips matches, so every position up to the end can be
      // reached. A literal leaves the last distance as it was.
      relax(i + 1, {here + literal_cost(bytes[0], input.alias[i]), 0, 0, last, state});
      if (i < matches_from || left < codec::kMinMatchLength) continue;

      // The longest match here decides whether the position is a long one.
      uint32_t longest = 0;
      uint16_t longest_distance = 0;
      auto consider_longest = [&](uint32_t length, uint16_t distance) {
        if (length > longest) {
          longest = length;
          longest_distance = distance;
        }
      };
      // The found matches from the second arrival would cost what they cost
      // from the first, which is cheaper, and lead to the same last distance;
      // only its relative distances are its own.
      const bool found_matches = state == 0;
      if (found_matches) {
        for (const FoundMatch* m = first; m != end; ++m) {
          uint32_t length = std::min(
              {uint32_t{m->length}, left, longest_in_window(m->distance, input.word_size)});
          consider_longest(length, m->distance);
        }
      }
      // Matches at the distances the relative symbols name.
      uint32_t relative_length[kRelativeSymbols] = {};
      const uint32_t first3 = bytes[0] | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16;
      if (!input.old_format) {
        for (int offset = 0; offset < kRelativeSymbols; ++offset) {
          // last holds distance minus one: with last = 99, offset 11 gives distance 100, offset 0
          // gives 89 and offset 15 gives 104. Values that wrap below zero become large distances,
          // which the reach test judges.
          uint32_t distance = static_cast<uint16_t>(last + offset - kRelativeLow) + 1u;
          if (distance > reach) continue;
          const uint8_t* other = bytes - distance;
          // Four bytes from `other` lie before bytes[3]: they are all there.
          if ((load32(other) & 0xFFFFFF) != first3) continue;
          uint32_t limit = std::min(left, longest_in_window(distance, input.word_size));
          if (limit < codec::kMinMatchLength) continue;
          uint32_t length = 3;
          while (length < limit && other[length] == bytes[length]) ++length;
          relative_length[offset] = length;
          consider_longest(length, static_cast<uint16_t>(distance));
        }
      }
      if (longest < codec::kMinMatchLength) continue;

      if (longest >= TreeMatchFinder::kNiceLength) {
        uint16_t d = static_cast<uint16_t>(longest_distance - 1);
        relax(i + longest, {here + length_costs_[longest] + distance_cost(d, last), longest,
                            longest_distance, d, state});
        // Set only from the cheapest arrival. It also stops the later arrivals of this same
        // position from trying matches, as i now lies before it.
        if (state == 0) matches_from = i + longest;
        continue;
      }
      // Each found match takes the lengths the nearer, shorter ones do not
      // reach; a farther one of the same length takes the same lengths.
      uint32_t covered = codec::kMinMatchLength - 1;
      // Found lengths 5, 5, 9 show the use: both fives take lengths 3..5, since below stays 2
      // while the length repeats, and the nine takes 6..9. A match cut shorter than what is
      // already covered is skipped.
      uint32_t below = covered;  // what the matches shorter than `length` reach
      uint32_t length = 0;
      for (const FoundMatch* m = first; found_matches && m != end; ++m) {
        uint32_t next =
            std::min({uint32_t{m->length}, left, longest_in_window(m->distance, input.word_size)});
        if (next != length) below = covered;
        length = next;
        if (length <= below) continue;
        uint16_t d = static_cast<uint16_t>(m->distance - 1);
        uint32_t base = here + distance_cost(d, last);
        for (uint32_t l = below + 1; l <= length; ++l) {
          relax(i + l, {base + length_costs_[l], l, m->distance, d, state});
        }
        match_literal_repeat(i, length, m->distance, base + length_costs_[length], state);
        covered = std::max(covered, length);
      }
      uint32_t relative_covered = codec::kMinMatchLength - 1;
      // If the cheapest offset matches 4 bytes and the next one 7, the first takes lengths 3..4
      // and the second 5..7. In the old format all lengths are still 0 and nothing is tried.
      for (uint8_t offset : relative_order_) {
        uint32_t relative = relative_length[offset];
        if (relative <= relative_covered) continue;
        uint16_t d = static_cast<uint16_t>(last + offset - kRelativeLow);
        uint32_t base = here + costs_.distance[codec::kFirstRelativeSymbol + offset];
        for (uint32_t l = relative_covered + 1; l <= relative; ++l) {
          relax(i + l, {base + length_costs_[l], l, static_cast<uint16_t>(d + 1), d, state});
        }
        match_literal_repeat(i, relative, static_cast<uint16_t>(d + 1),
                             base + length_costs_[relative], state);
        relative_covered = relative;
      }
    }
  }

  std::vector<ParseStep> steps;
  uint8_t state = 0;
  // Starts from the cheapest arrival at the end; an empty stretch yields no steps.
  for (uint32_t at = n; at > 0;) {
    const Arrival& arrival = arrivals_[size_t{at} * kStates + state];
    // A joined step is unpacked last part first, because the list is reversed afterwards. For
    // match 6, literal, repeat 4 ending at 11, this goes back 5 to 6, and the match below goes
    // back to 0.
    if (arrival.rep_length > 0) {
      steps.push_back({arrival.rep_length, arrival.distance});
      steps.push_back({0, 0});
      at -= arrival.rep_length + 1u;
    }
    steps.push_back({arrival.length, arrival.distance});
    at -= arrival.length == 0 ? 1 : arrival.length;
    // Names the arrival at the step's start that this path came through; taking the cheapest there
    // instead could give a last distance the prices did not assume.
    state = arrival.from_state;
  }
  std::reverse(steps.begin(), steps.end());
  return steps;
}

}  // namespace zop::encoder
