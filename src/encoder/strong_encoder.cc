#include "encoder/strong_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "codec/stream_format.h"
#include "encoder/block_symbols.h"
#include "encoder/block_writer.h"
#include "encoder/optimal_parse.h"
#include "encoder/symbol_coding.h"
#include "encoder/tree_match_finder.h"

namespace zop::encoder {

namespace {

constexpr uint32_t kSegmentBytes = 1u << 18;
constexpr uint32_t kLookahead = 4096;
constexpr uint32_t kHistoryBytes = 65536;
constexpr uint32_t kMatchesPerPosition = 16;
constexpr uint32_t kTreeDepth = 128;
constexpr int kRounds = 5;
// A block is full once its units (symbols and extra-bit bytes) and the
// margin would pass this.
constexpr uint32_t kBlockCapacity = 65535;
constexpr uint32_t kBlockMargin = 6;

// The dictionary and the entry's data as one sequence of absolute positions
// (the dictionary first), held from 64 KiB before the segment being encoded.
class InputHistory {
 public:
  InputHistory(codec::ByteSource& source, uint64_t length, std::span<const uint8_t> dictionary)
      : source_(source) {
    size_t m = std::min<size_t>(dictionary.size(), codec::kMaxDictionaryBytes);
    bytes_.assign(dictionary.begin(), dictionary.begin() + m);
    data_start_ = static_cast<uint32_t>(m);
    wanted_end_ = data_start_ + length;
  }

  uint32_t data_start() const { return data_start_; }
  uint64_t loaded_end() const { return base_ + bytes_.size(); }
  bool exhausted() const { return exhausted_ || loaded_end() >= wanted_end_; }
  const uint8_t* at(uint64_t position) const { return bytes_.data() + (position - base_); }

  // Drops what lies more than 64 KiB before `position`, then reads on until
  // `until` (or the data's end) is in memory.
  void prepare(uint64_t position, uint64_t until) {
    uint64_t keep = position > kHistoryBytes ? position - kHistoryBytes : 0;
    if (keep > base_) {
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(keep - base_));
      base_ = keep;
    }
    until = std::min(until, wanted_end_);
    while (!exhausted_ && loaded_end() < until) {
      size_t want = static_cast<size_t>(until - loaded_end());
      size_t old = bytes_.size();
      bytes_.resize(old + want);
      size_t got = source_.read(bytes_.data() + old, want);
      bytes_.resize(old + got);
      if (got < want) exhausted_ = true;
    }
  }

  // The last min(window size, 65532) bytes.
  std::vector<uint8_t> tail() const {
    size_t n = std::min<size_t>(bytes_.size(), codec::kMaxDictionaryBytes);
    return std::vector<uint8_t>(bytes_.end() - static_cast<ptrdiff_t>(n), bytes_.end());
  }

 private:
  codec::ByteSource& source_;
  std::vector<uint8_t> bytes_;
  uint64_t base_ = 0;  // absolute position of bytes_[0]
  uint32_t data_start_ = 0;
  uint64_t wanted_end_ = 0;
  bool exhausted_ = false;
};

// Symbol counts of one block and the prices made from them.
struct SymbolCounts {
  std::array<uint32_t, 256> literal{};
  std::array<uint32_t, 32> token{};
  std::array<uint32_t, 256> distance{};
  std::array<uint32_t, 256> long_length{};
};

template <size_t N>
void price(const std::array<uint32_t, N>& counts, std::array<uint32_t, N>& costs) {
  uint64_t total = 0;
  for (uint32_t c : counts) total += c;
  double log_total = std::log2(static_cast<double>(total) + 1);
  for (size_t s = 0; s < N; ++s) {
    double bits = counts[s] == 0 ? log_total + 2 : log_total - std::log2(counts[s]);
    costs[s] = static_cast<uint32_t>(std::lround(std::max(bits, 1.0) * kCostScale));
  }
}

SymbolCosts price_counts(const SymbolCounts& counts) {
  SymbolCosts costs;
  price(counts.literal, costs.literal);
  price(counts.token, costs.token);
  price(counts.distance, costs.distance);
  price(counts.long_length, costs.long_length);
  return costs;
}

// Prices before anything is known about the data.
SymbolCosts starting_costs() {
  SymbolCosts costs;
  costs.literal.fill(8 * kCostScale);
  costs.literal[codec::kMarker] = 5 * kCostScale;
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

// The coding state that carries from block to block.
struct CodingState {
  uint8_t alias = codec::kInitialAlias;
  uint16_t last_distance = codec::kInitialLastDistance;
};

// One block made from a parse.
struct BuiltBlock {
  BlockSymbols symbols;
  uint32_t bytes = 0;  // input bytes the block covers
  CodingState after;
  std::vector<uint8_t> alias_at;  // the alias in force at each covered position
  SymbolCounts counts;
  uint64_t bits = 0;
};

class CountingSink final : public codec::ByteSink {
 public:
  void write(const uint8_t*, size_t) override {}
};

// Turns parse steps into a block's symbols, making the choices the format
// leaves open by their prices.
class BlockBuilder {
 public:
  BlockBuilder(const OptimalParser& parser, const SymbolCosts& costs, bool old_format)
      : parser_(parser), costs_(costs), old_format_(old_format) {}

  void build(const uint8_t* bytes, std::span<const ParseStep> steps, CodingState state,
             BuiltBlock& block) {
    BlockSymbols& s = block.symbols;
    s.clear();
    block.alias_at.clear();
    const CodingState start = state;
    struct Snapshot {
      size_t literals = 0, tokens = 0, distances = 0, longs = 0, extras = 0;
      uint32_t extra_bits = 0, position = 0;
      CodingState state;
    } last_match;
    last_match.state = start;
    bool any_match = false;
    uint32_t position = 0;
    for (size_t k = 0; k < steps.size(); ++k) {
      const ParseStep& step = steps[k];
      if (step.length == 0) {
        uint8_t v = bytes[position];
        bool escape = v == state.alias;
        uint32_t grow = escape ? 2 : 1;
        if (!fits(s, grow, escape ? 8 : 0)) break;
        block.alias_at.push_back(state.alias);
        ++position;
        if (escape) {
          s.tokens.push_back(codec::kTokenEscape);
          s.literals.push_back(codec::kMarker);
          state.alias = new_alias(bytes, steps.subspan(k + 1), position);
          s.add_extra(codec::kDistanceModel, codec::kEscapeValueClass, state.alias);
        } else {
          s.literals.push_back(v == codec::kMarker ? state.alias : v);
        }
        continue;
      }
      uint16_t d = static_cast<uint16_t>(step.distance - 1);
      CodedValue distance = distance_form(d, state.last_distance);
      bool long_match = step.length > codec::kMaxShortMatchLength;
      CodedValue long_value{};
      if (long_match)
        long_value = long_form(static_cast<uint16_t>(step.length - codec::kLongMatchBase));
      uint32_t grow = 3 + (long_match ? 1 : 0);
      if (!fits(s, grow, distance.extra_class + long_value.extra_class)) break;
      block.alias_at.insert(block.alias_at.end(), step.length, state.alias);
      s.tokens.push_back(long_match ? codec::kTokenLongMatch
                                    : static_cast<uint8_t>(step.length - 1));
      s.distance_symbols.push_back(distance.symbol);
      s.add_extra(codec::kDistanceModel, distance.extra_class, distance.extra_bits);
      if (long_match) {
        s.long_symbols.push_back(long_value.symbol);
        s.add_extra(codec::kLongModel, long_value.extra_class, long_value.extra_bits);
      }
      s.literals.push_back(codec::kMarker);
      state.last_distance = d;
      position += step.length;
      any_match = true;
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
    // After the last match the literal stream is read untranslated: the
    // bytes go as they are and escapes there are not needed.
    if (!any_match) last_match.state = start;
    s.tokens.resize(last_match.tokens);
    s.distance_symbols.resize(last_match.distances);
    s.long_symbols.resize(last_match.longs);
    s.extra_values.resize(last_match.extras);
    s.extra_bits = last_match.extra_bits;
    s.literals.resize(last_match.literals);
    s.literals.insert(s.literals.end(), bytes + last_match.position, bytes + position);
    if (last_match.position == position) {
      while (s.literals.size() > s.tokens.size() && s.literals.back() == codec::kMarker) {
        s.literals.pop_back();
      }
    }
    block.after = last_match.state;
    count(s, block.counts);
  }

 private:
  static bool fits(const BlockSymbols& s, uint32_t symbols, uint32_t extra_bits) {
    uint32_t units = static_cast<uint32_t>(s.literals.size() + s.tokens.size() +
                                           s.distance_symbols.size() + s.long_symbols.size()) +
                     symbols + (s.extra_bits + extra_bits + 7) / 8;
    return units + kBlockMargin <= kBlockCapacity;
  }

  CodedValue distance_form(uint16_t d, uint16_t last) const {
    CodedValue best = code_value(d, old_format_);
    uint32_t best_cost = costs_.distance[best.symbol] + best.extra_class * kCostScale;
    if (!old_format_) {
      uint16_t offset = static_cast<uint16_t>(d - last + 11);
      if (offset < 16) {
        uint8_t symbol = static_cast<uint8_t>(codec::kFirstRelativeSymbol + offset);
        if (costs_.distance[symbol] < best_cost) best = CodedValue{symbol, 0, 0};
      }
    }
    return best;
  }

  CodedValue long_form(uint16_t g) const {
    CodedValue coded = code_value(g, old_format_);
    if (g < codec::kOldDirectSymbolLimit && coded.extra_class > 0 &&
        costs_.long_length[g] <=
            costs_.long_length[coded.symbol] + coded.extra_class * kCostScale) {
      return CodedValue{static_cast<uint8_t>(g), 0, 0};
    }
    return coded;
  }

  // The byte the rest of the block's literals meet last (or never).
  static uint8_t new_alias(const uint8_t* bytes, std::span<const ParseStep> rest,
                           uint32_t position) {
    std::array<bool, 256> seen{};
    int distinct = 0;
    uint8_t last_seen = 0;
    for (const ParseStep& step : rest) {
      if (step.length == 0) {
        uint8_t v = bytes[position];
        if (!seen[v]) {
          seen[v] = true;
          last_seen = v;
          if (++distinct == 256) return last_seen;
        }
        ++position;
      } else {
        position += step.length;
      }
    }
    for (int v = 0; v < 256; ++v) {
      if (!seen[v]) return static_cast<uint8_t>(v);
    }
    return last_seen;
  }

  static void count(const BlockSymbols& s, SymbolCounts& counts) {
    counts = SymbolCounts{};
    for (uint8_t v : s.literals) ++counts.literal[v];
    for (uint8_t v : s.tokens) ++counts.token[v];
    for (uint8_t v : s.distance_symbols) ++counts.distance[v];
    for (uint8_t v : s.long_symbols) ++counts.long_length[v];
  }

  const OptimalParser& parser_;
  const SymbolCosts& costs_;
  bool old_format_;
};

class EntryRun {
 public:
  EntryRun(const EngineSettings& settings, ProgressOutput& progress,
           const StrongEncoderInput& input, codec::BitWriter& writer)
      : settings_(settings),
        progress_(progress),
        history_(input.source, input.original_length, input.dictionary),
        writer_(writer),
        finder_(kTreeDepth),
        literal_limit_(static_cast<uint32_t>(
            std::min<uint64_t>(input.original_length, codec::kMaxLiteralsPerBlock))),
        tables_(AlphabetTables::initial()),
        costs_(starting_costs()) {}

  void run() {
    uint64_t position = history_.data_start();
    history_.prepare(0, position + kSegmentBytes + kLookahead);
    for (uint64_t p = 0; p < position; ++p) insert(p, nullptr);
    while (true) {
      history_.prepare(position, position + kSegmentBytes + kLookahead);
      uint64_t end = std::min(history_.loaded_end(), position + kSegmentBytes);
      if (end <= position) break;
      find_matches(position, end);
      segment_start_ = position;
      while (position < end) position += encode_block(position, end);
      if (history_.exhausted() && position >= history_.loaded_end()) break;
    }
  }

  std::vector<uint8_t> window_export() const { return history_.tail(); }

 private:
  void insert(uint64_t p, std::vector<FoundMatch>* out) {
    uint32_t available = static_cast<uint32_t>(history_.loaded_end() - p);
    finder_.insert(history_.at(p), static_cast<uint32_t>(p), 0, available, codec::kMaxMatchLength,
                   out);
  }

  void find_matches(uint64_t from, uint64_t to) {
    matches_.clear();
    offsets_.clear();
    for (uint64_t p = from; p < to; ++p) {
      size_t first = matches_.size();
      offsets_.push_back(static_cast<uint32_t>(first));
      insert(p, &matches_);
      if (matches_.size() - first > kMatchesPerPosition) {
        // The shorter ones go: a longer match serves their lengths too.
        matches_.erase(matches_.begin() + static_cast<ptrdiff_t>(first),
                       matches_.end() - kMatchesPerPosition);
      }
    }
    offsets_.push_back(static_cast<uint32_t>(matches_.size()));
  }

  // Encodes one block from `position`, within the segment ending at `end`;
  // returns the bytes it covers.
  uint32_t encode_block(uint64_t position, uint64_t end) {
    const uint32_t index = static_cast<uint32_t>(position - segment_start_);
    uint32_t stretch = static_cast<uint32_t>(end - position);
    alias_at_.assign(stretch, state_.alias);
    BuiltBlock best;
    double best_rate = 0;
    BuiltBlock trial;
    for (int round = 0; round < kRounds; ++round) {
      parser_.set_costs(costs_, settings_.format.old_format);
      ParseInput input{history_.at(position),
                       stretch,
                       static_cast<uint32_t>(std::min<uint64_t>(position, 65532)),
                       matches_,
                       std::span<const uint32_t>(offsets_).subspan(index, stretch + 1),
                       state_.last_distance,
                       alias_at_,
                       settings_.format.word_size,
                       settings_.format.old_format};
      std::vector<ParseStep> steps = parser_.parse(input);
      BlockBuilder builder(parser_, costs_, settings_.format.old_format);
      builder.build(history_.at(position), steps, state_, trial);
      trial.bits = measure(trial.symbols);
      double rate = static_cast<double>(trial.bits) / trial.bytes;
      if (round == 0 || rate < best_rate) {
        best_rate = rate;
        best = trial;
      }
      if (round == 0) stretch = trial.bytes;
      alias_at_ = trial.alias_at;
      alias_at_.resize(stretch, trial.after.alias);
      costs_ = price_counts(trial.counts);
    }
    write_block(writer_, best.symbols, tables_, literal_limit_, settings_);
    progress_.print(".");
    state_ = best.after;
    costs_ = price_counts(best.counts);
    return best.bytes;
  }

  uint64_t measure(const BlockSymbols& symbols) {
    CountingSink sink;
    codec::BitWriter writer(sink);
    AlphabetTables tables = tables_;
    write_block(writer, symbols, tables, literal_limit_, settings_);
    return writer.bit_position();
  }

  const EngineSettings& settings_;
  ProgressOutput& progress_;
  InputHistory history_;
  codec::BitWriter& writer_;
  TreeMatchFinder finder_;
  OptimalParser parser_;
  uint32_t literal_limit_;
  AlphabetTables tables_;
  SymbolCosts costs_;
  CodingState state_;
  uint64_t segment_start_ = 0;
  std::vector<FoundMatch> matches_;
  std::vector<uint32_t> offsets_;
  std::vector<uint8_t> alias_at_;
};

}  // namespace

StrongEncoder::StrongEncoder(const EngineSettings& settings, ProgressOutput& progress)
    : settings_(settings), progress_(progress) {}

uint64_t StrongEncoder::encode(const StrongEncoderInput& input, codec::ByteSink& sink,
                               codec::BitWriter::ByteHook before_write) {
  codec::BitWriter writer(sink, std::move(before_write));
  EntryRun run(settings_, progress_, input, writer);
  run.run();
  window_export_ = run.window_export();
  writer.finish();
  return (writer.bit_position() + 7) / 8;
}

}  // namespace zop::encoder
