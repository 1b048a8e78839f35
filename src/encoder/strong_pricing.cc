/*
 * Turns the symbols of a coded block, and the bits its parts took, into the costs the next parse
 * works with. price_block counts each alphabet, weights the symbols by how well the node streams
 * on their code paths were coded, and scales the result to the real size of the section. Extra
 * bits then get either one block-wide rate or the rates of their own planes. starting_costs gives
 * rough prices that need no block. Costs are integers in sixteenths of a bit, and calls share no
 * state.
 */
#include "encoder/strong_pricing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "codec/canonical_code.h"
#include "codec/huffman.h"
#include "codec/pair_split_encoder.h"
#include "codec/stream_format.h"
#include "encoder/block_planes.h"

namespace zop::encoder {

namespace {

constexpr double kUnusedExtraBits = 2;
// A floor under every price made from counts, so that no symbol becomes free to the parse however
// dominant it is; it comes to 4 cost units.
constexpr double kCheapestSymbol = 0.25;  // bits
// Scale factors stay within these; a section this small says little.
constexpr double kLowestFactor = 0.25;
constexpr double kHighestFactor = 2.0;
constexpr double kSmallestEstimate = 64;  // bits

// Symbol counts of one alphabet with a weight for each symbol. Symbols index the array directly,
// so each must be below N. The weights have to be set before entropy() and price() are called,
// since both multiply by them.
template <size_t N>
struct Counts {
  std::array<uint32_t, N> of{};
  uint64_t total = 0;
  // What the node streams on a symbol's path take per raw bit (1 when
  // unknown).
  std::array<double, N> weight;

  template <typename Symbols>
  explicit Counts(const Symbols& symbols) {
    for (uint8_t s : symbols) ++of[s];
    total = symbols.size();
    weight.fill(1.0);
  }
  // The bits the symbols take under a code matched to their shares.
  double entropy() const {
    double bits = 0;
    for (size_t s = 0; s < N; ++s) {
      // With 8 symbols in total, one that occurs twice at weight 0.5 adds 2 * 0.5 * log2(8 / 2) =
      // 2 bits. Unused symbols are skipped because their logarithm has no finite value.
      if (of[s] > 0) bits += of[s] * weight[s] * std::log2(static_cast<double>(total) / of[s]);
    }
    return bits;
  }
  void price(double factor, std::array<uint32_t, N>& costs) const {
    // The added one keeps the logarithm finite for an empty section, where every symbol then costs
    // two bits before scaling. With a total of 15, weight 1 and factor 1, a symbol used 4 times
    // costs 4 - 2 = 2 bits, or 32 units, and an unused one 6 bits, or 96.
    double log_total = std::log2(static_cast<double>(total) + 1);
    for (size_t s = 0; s < N; ++s) {
      double bits = of[s] == 0 ? log_total + kUnusedExtraBits : log_total - std::log2(of[s]);
      costs[s] = static_cast<uint32_t>(
          std::lround(std::max(bits * weight[s] * factor, kCheapestSymbol) * kCostScale));
    }
  }
};

// Per symbol, the coded bits per raw bit of the node streams its code passes
// through, under a code made for the counts of `symbols` (the node streams
// as the tree section would send them, pair-split or raw).
std::array<double, 256> path_weights(std::span<const uint8_t> symbols,
                                     const codec::AlphabetParams& alphabet,
                                     const codec::PairSplitSettings& pair_split) {
  std::array<double, 256> weights;
  weights.fill(1.0);
  if (pair_split.off() || symbols.size() < 2) return weights;
  std::array<uint16_t, 256> counts{};
  // Counts are 16 bits wide for the code builder, so they stop at 65535 instead of wrapping round
  // to zero, which would leave a frequent symbol without a code.
  for (uint8_t s : symbols) counts[s] = static_cast<uint16_t>(std::min(counts[s] + 1, 65535));
  std::array<uint8_t, 256> lengths{};
  const size_t n = static_cast<size_t>(alphabet.size);
  codec::build_code_lengths(std::span<const uint16_t>(counts.data(), n),
                            std::span<uint8_t>(lengths.data(), n));
  codec::CanonicalCode code;
  if (!codec::build_canonical_code(alphabet, std::span<const uint8_t>(lengths.data(), n), code)) {
    return weights;
  }
  codec::BitStringList streams = codec::build_node_streams(code, symbols);
  // Indexed by node, not by stream order. A node whose stream is empty keeps the neutral ratio.
  std::vector<double> ratio(code.nodes.size(), 1.0);
  uint64_t raw = 0;
  uint64_t coded = 0;
  size_t first = 0;
  codec::BitSequence out;
  // The streams lie end to end in one bit sequence, so `first` must advance by every length, and
  // internal_order[k] tells which node stream k belongs to.
  for (size_t k = 0; k < streams.lengths.size(); ++k) {
    uint32_t length = streams.lengths[k];
    out.clear();
    if (length > 0) codec::pair_split_encode(streams.bits, first, length, pair_split, out);
    if (length > 0) ratio[code.internal_order[k]] = static_cast<double>(out.size()) / length;
    raw += length;
    coded += out.size();
    first += length;
  }
  if (coded >= raw) return weights;  // the section would send them raw
  for (size_t s = 0; s < n; ++s) {
    if (code.lengths[s] == 0) continue;
    double sum = 0;
    // Walks the symbol's code from the root, node 0, reading bits from the top of the 32-bit word.
    // A zero bit leads to the node stored right after its parent, a one bit to the `right` index.
    // The ratio is read before each step, so the leaf itself is never looked up.
    uint32_t node = 0;
    for (int bit = 0; bit < code.lengths[s]; ++bit) {
      sum += ratio[node];
      node = (code.codes[s] >> (31 - bit)) & 1 ? code.nodes[node].right : node + 1;
    }
    // The mean over the path: a two-bit code through nodes of ratio 0.5 and 1.0 gets the weight
    // 0.75.
    weights[s] = sum / code.lengths[s];
  }
  return weights;
}

// How far the real size strays from the estimate. 900 bits against 1000 estimated give 0.9, while
// 3000 against 1000 are held at 2.0. A part that took no bits, or an estimate below 64 bits, gives
// 1, which also keeps zero out of the division.
double factor(uint64_t real, double estimate) {
  if (real == 0 || estimate < kSmallestEstimate) return 1.0;
  return std::clamp(static_cast<double>(real) / estimate, kLowestFactor, kHighestFactor);
}

using ClassCounts = std::array<std::array<uint32_t, codec::kClassesPerModel>, codec::kModelCount>;

std::array<uint32_t, codec::kClassesPerModel>& extra_costs(SymbolCosts& costs, int model) {
  return model == codec::kLongModel ? costs.long_extra : costs.distance_extra;
}

// What the list writer makes of one plane.
struct PlaneCoding {
  uint32_t price;  // coded bits per raw bit, in sixteenths
  uint32_t length;
  uint32_t ones;
  uint64_t coded;  // bits
};

// Every plane's coding; empty when the list writer would send the planes
// raw.
std::vector<PlaneCoding> plane_codings(const codec::BitStringList& planes,
                                       const codec::PairSplitSettings& pair_split) {
  // Planes must hold at least one bit each, since the length is a divisor below. The price is
  // rounded down: 100 raw bits coded in 70 give 70 * 16 / 100 = 11 sixteenths.
  std::vector<PlaneCoding> codings;
  uint64_t raw = 0;
  uint64_t coded = 0;
  size_t first = 0;
  codec::BitSequence out;
  for (uint32_t length : planes.lengths) {
    out.clear();
    codec::pair_split_encode(planes.bits, first, length, pair_split, out);
    uint32_t ones = 0;
    for (size_t b = first; b < first + length; ++b) ones += planes.bits.bit(b);
    codings.push_back(
        {static_cast<uint32_t>(out.size() * kCostScale / length), length, ones, out.size()});
    raw += length;
    coded += out.size();
    first += length;
  }
  if (coded >= raw) codings.clear();
  return codings;
}

// The price of each bit value of a plane: the plane's coded bits shared out
// in proportion to what each value would take under the plane's own shares.
std::array<uint16_t, 2> bit_prices(const PlaneCoding& plane) {
  const double n = plane.length;
  const double ones = plane.ones;
  // The added half and one keep the share strictly between 0 and 1, so both logarithms stay finite
  // for a plane of equal bits. For 10 bits with 2 ones, coded in 5 bits, a zero costs 4 units and
  // a one 24, and 8 * 4 + 2 * 24 gives back the 80 units the plane took.
  const double p1 = (ones + 0.5) / (n + 1);
  const double take[2] = {-std::log2(1 - p1), -std::log2(p1)};
  const double total = (n - ones) * take[0] + ones * take[1];
  const double scale = total > 0 ? plane.coded * kCostScale / total : 0;
  std::array<uint16_t, 2> prices;
  for (int b = 0; b < 2; ++b) {
    prices[b] = static_cast<uint16_t>(std::min(65535.0, std::round(take[b] * scale)));
  }
  return prices;
}

// Walks the planes in the order build_extra_bit_planes laid them down, using the class counts to
// tell which planes exist. The two must agree, or k would hand a class the planes of another. The
// early returns leave `costs` untouched.
void price_each_plane(const BlockSymbols& symbols, const codec::PairSplitSettings& pair_split,
                      bool old_format, SymbolCosts& costs) {
  if (symbols.extra_bits == 0 || pair_split.off()) return;
  ClassCounts count{};
  for (const ExtraValue& v : symbols.extra_values) ++count[v.model][v.extra_class];
  std::vector<PlaneCoding> planes =
      plane_codings(build_extra_bit_planes(symbols.extra_values, old_format), pair_split);
  if (planes.empty()) return;
  costs.bit_by_bit = true;
  // Each bit starts at the raw price of one bit, which classes absent from this block keep.
  for (auto& model : costs.extra_bit) {
    for (auto& by_class : model) {
      for (auto& plane : by_class) plane = {kCostScale, kCostScale};
    }
  }
  size_t k = 0;  // the planes in their stream order
  for (int model : {codec::kLongModel, codec::kDistanceModel}) {
    auto& extra = extra_costs(costs, model);
    auto& bits = costs.extra_bit[model];
    if (old_format) {
      // Plane j holds a bit of every value of a class above j.
      std::vector<PlaneCoding> shared;
      for (int j = 0; j < codec::kClassesPerModel; ++j) {
        bool used = false;
        // Plane j needs a class above j, so the first unused plane ends the list: with 5 as the
        // highest class used, planes 0 to 4 are taken.
        for (int c = j + 1; c < codec::kClassesPerModel; ++c) used = used || count[model][c] > 0;
        if (!used) break;
        shared.push_back(planes[k++]);
      }
      for (int c = 1; c < codec::kClassesPerModel; ++c) {
        if (count[model][c] == 0) continue;
        extra[c] = 0;
        for (int j = 0; j < c; ++j) {
          extra[c] += shared[j].price;
          if (c < SymbolCosts::kPricedClasses) bits[c][j] = bit_prices(shared[j]);
        }
      }
      continue;
    }
    // Here each class in use has planes of its own, c of them for class c. If only classes 1 and 3
    // occur, class 1 takes the first plane and class 3 the next three.
    for (int c = 1; c < codec::kClassesPerModel; ++c) {
      if (count[model][c] == 0) continue;
      extra[c] = 0;
      for (int j = 0; j < c; ++j, ++k) {
        extra[c] += planes[k].price;
        if (c < SymbolCosts::kPricedClasses) bits[c][j] = bit_prices(planes[k]);
      }
    }
  }
}

}  // namespace

SymbolCosts starting_costs() {
  SymbolCosts costs;
  costs.literal.fill(8 * kCostScale);
  costs.literal[codec::kMarker] = 5 * kCostScale;
  // Small tokens are taken to be commoner: tokens 0 to 5 start at 3 bits, token 13 at 5, and 24
  // and above at 7. The escape and long match tokens are set after the loop because it covers them
  // too.
  for (uint32_t t = 0; t < costs.token.size(); ++t) {
    costs.token[t] = (3 + std::min<uint32_t>(t, 24) / 6) * kCostScale;
  }
  costs.token[codec::kTokenEscape] = 8 * kCostScale;
  costs.token[codec::kTokenLongMatch] = 6 * kCostScale;
  costs.distance.fill(7 * kCostScale);
  for (uint32_t s = codec::kFirstRelativeSymbol; s < codec::kFirstClassSymbol; ++s) {
    costs.distance[s] = 5 * kCostScale;
  }
  costs.long_length.fill(7 * kCostScale);
  return costs;
}

SymbolCosts price_block(const BlockSymbols& symbols, const BlockPartBits& parts,
                        const codec::PairSplitSettings& pair_split, bool old_format,
                        PlanePricing planes) {
  SymbolCosts costs;
  Counts<256> literals(symbols.literals);
  Counts<32> tokens(symbols.tokens);
  Counts<256> distances(symbols.distance_symbols);
  Counts<256> longs(symbols.long_symbols);
  literals.weight = path_weights(symbols.literals, codec::kByteAlphabet, pair_split);
  std::array<double, 256> token_weights =
      path_weights(symbols.tokens, codec::kTokenAlphabet, pair_split);
  std::copy_n(token_weights.begin(), tokens.weight.size(), tokens.weight.begin());
  // Long and distance symbols are sent in one section under one code, long ones first, so their
  // path weights come from the joined list and are the same for both.
  std::vector<uint8_t> distance_section(symbols.long_symbols);
  distance_section.insert(distance_section.end(), symbols.distance_symbols.begin(),
                          symbols.distance_symbols.end());
  distances.weight = longs.weight =
      path_weights(distance_section, codec::kByteAlphabet, pair_split);
  literals.price(factor(parts.literals, literals.entropy()), costs.literal);
  tokens.price(factor(parts.tokens, tokens.entropy()), costs.token);
  // The section's size is known only as a whole, so both alphabets are scaled by one factor, taken
  // against the sum of their estimates.
  double distance_factor = factor(parts.distances, distances.entropy() + longs.entropy());
  distances.price(distance_factor, costs.distance);
  longs.price(distance_factor, costs.long_length);
  if (planes == PlanePricing::kPerPlane) {
    price_each_plane(symbols, pair_split, old_format, costs);
  } else {
    // If 1000 raw extra bits took 800, each costs 0.8 bits, and a class with 5 extra bits costs 4
    // bits, or 64 units.
    double bit = factor(parts.planes, symbols.extra_bits);
    for (uint32_t c = 0; c < codec::kClassesPerModel; ++c) {
      costs.distance_extra[c] = costs.long_extra[c] =
          static_cast<uint32_t>(std::lround(c * bit * kCostScale));
    }
  }
  return costs;
}

}  // namespace zop::encoder
