// The strong method's parse: the cheapest sequence of literals and matches
// through a stretch of the input under a given price of every symbol.
//
// Algorithm. A shortest path over the positions of the stretch: position i
// reaches i + 1 by a literal and i + l by a match of length l, for every
// length l up to the longest match found at i, at the nearest distance known
// for it and at the farther ones found for the same longest length, and for
// the sixteen distances the relative symbols can name from the last distance
// of the path to i (so repeated and nearly repeated distances are found even
// where a nearer match exists). A match is priced by its marker, its token,
// its long-length symbol with extra bits, and the cheapest form of its
// distance (direct, relative to the last distance, or class symbol with extra
// bits); a literal by its literal-stream symbol, with the alias byte's
// translation and escape. The last distance travels along the paths: every
// position keeps four arrivals, the cheapest ones with different last
// distances, so that a distance that comes back after other ones can still
// be repeated (which is also what the farther matches of one length are
// for). From the later arrivals only literals and the relative distances are
// tried (a found match would cost what it costs from the first, cheaper,
// arrival). The relative distances are tried cheapest symbol first, each
// only for the lengths the cheaper ones do not reach. Every match taken whole
// is also tried followed by one literal and a match at the same distance
// (the relative symbol of the last distance), as one step, so that this
// path is there even where the arrival after the match itself was dropped. Where a match of at
// least the tree finder's nice length starts, only that whole match is taken
// from there and the positions inside it offer no matches of their own,
// which keeps long repetitions linear.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/stream_format.h"
#include "encoder/tree_match_finder.h"

namespace zop::encoder {

// Prices in sixteenths of a bit.
inline constexpr uint32_t kCostScale = 16;

struct SymbolCosts {
  std::array<uint32_t, 256> literal{};  // literal-stream symbols (0x0F is the marker)
  std::array<uint32_t, 32> token{};
  std::array<uint32_t, 256> distance{};     // distance symbols
  std::array<uint32_t, 256> long_length{};  // long-length symbols
  // The extra bits of one value of each class, as their planes take them.
  std::array<uint32_t, 32> distance_extra{};  // distance model (escape values: class 8)
  std::array<uint32_t, 32> long_extra{};      // long model
  // With `bit_by_bit`, a value's extra bits of classes below kPricedClasses
  // cost what each bit takes in its plane: extra_bit[model][class][j][bit]
  // for the bit of plane j (0 = the most significant).
  static constexpr int kPricedClasses = 12;
  bool bit_by_bit = false;
  std::array<std::array<std::array<std::array<uint16_t, 2>, kPricedClasses>, kPricedClasses>, 2>
      extra_bit{};

  SymbolCosts() {
    for (uint32_t c = 0; c < distance_extra.size(); ++c) {
      distance_extra[c] = long_extra[c] = c * kCostScale;
    }
  }
  // The price of `bits`, a value of class `extra_class` of `model`.
  uint32_t extra(int model, int extra_class, uint16_t bits) const {
    const auto& by_class = model == codec::kLongModel ? long_extra : distance_extra;
    if (!bit_by_bit || extra_class >= kPricedClasses) return by_class[extra_class];
    uint32_t cost = 0;
    for (int j = 0; j < extra_class; ++j) {
      cost += extra_bit[model][extra_class][j][(bits >> (extra_class - 1 - j)) & 1];
    }
    return cost;
  }
};

struct ParseStep {
  uint32_t length;    // 0: one literal
  uint16_t distance;  // of a match
};

// The stretch to parse and what the format allows in it.
struct ParseInput {
  const uint8_t* bytes;  // the stretch's first byte, its history before it
  uint32_t length;       // bytes of the stretch
  uint32_t reach;        // the largest distance at the stretch's first byte
  // Matches of every position of the stretch: those of position i are
  // matches[offsets[i] .. offsets[i + 1]).
  std::span<const FoundMatch> matches;
  std::span<const uint32_t> offsets;
  uint16_t last_distance;          // d of the match before the stretch
  std::span<const uint8_t> alias;  // the alias byte in force at every position
  uint32_t word_size;
  bool old_format;
};

class OptimalParser {
 public:
  OptimalParser();
  void set_costs(const SymbolCosts& costs, bool old_format);
  // The cheapest steps through the whole stretch, in order.
  std::vector<ParseStep> parse(const ParseInput& input);

  // The price of a match's length part (marker, token, long-length symbol
  // and its extra bits) and of a distance value d in its cheapest form.
  uint32_t length_cost(uint32_t length) const;
  uint32_t distance_cost(uint16_t d, uint16_t last_distance) const;
  uint32_t literal_cost(uint8_t byte, uint8_t alias) const;

 private:
  SymbolCosts costs_;
  bool old_format_ = false;
  std::vector<uint32_t> length_costs_;  // by length, 0..65535
  std::vector<uint32_t> class_costs_;   // by d, class form
  uint32_t escape_cost_ = 0;
  std::array<uint8_t, 16> relative_order_{};  // relative offsets, cheapest first

  // How a position is reached: its cost, the last step and the last
  // distance after it, and which arrival at the step's start it came from.
  struct Arrival {
    uint32_t cost = 0xFFFFFFFF;
    uint32_t length = 0;  // of the last step; 0: a literal
    uint16_t distance = 0;
    uint16_t last = 0;
    uint8_t from_state = 0;
    // Nonzero: the step was the match, one literal and a match of this
    // length at the same distance.
    uint16_t rep_length = 0;
  };
  // Arrivals per position, cheapest first, each with its own last distance.
  static constexpr uint8_t kStates = 4;
  std::vector<Arrival> arrivals_;
};

// The longest length a match at `distance` may have without falling under
// the word-size rule (which would keep it out of the window).
uint32_t longest_in_window(uint32_t distance, uint32_t word_size);

}  // namespace zop::encoder
