#include "encoder/strong_encoder.h"

#include <algorithm>

#include "codec/stream_format.h"
#include "encoder/block_writer.h"
#include "encoder/optimal_parse.h"
#include "encoder/strong_block_builder.h"
#include "encoder/strong_pricing.h"
#include "encoder/tree_match_finder.h"

namespace zop::encoder {

namespace {

constexpr uint32_t kSegmentBytes = 1u << 18;
// Bytes read beyond a segment, so that the tree orders its last positions
// by more than their own bytes.
constexpr uint32_t kLookahead = 4096;
constexpr uint32_t kHistoryBytes = 65536;
constexpr uint32_t kMatchesPerPosition = 32;
constexpr uint32_t kTreeDepth = 256;
constexpr int kRounds = 4;

// The dictionary and the entry's data as one sequence of absolute positions
// (the dictionary first), held from 64 KiB before the segment being encoded.
class InputHistory {
 public:
  InputHistory(codec::ByteSource& source, uint64_t length, std::span<const uint8_t> dictionary)
      : source_(source) {
    size_t m = std::min<size_t>(dictionary.size(), codec::kMaxDictionaryBytes);
    bytes_.assign(dictionary.begin(), dictionary.begin() + static_cast<ptrdiff_t>(m));
    data_start_ = m;
    wanted_end_ = data_start_ + length;
  }

  uint64_t data_start() const { return data_start_; }
  uint64_t loaded_end() const { return base_ + bytes_.size(); }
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
  uint64_t data_start_ = 0;
  uint64_t wanted_end_ = 0;
  bool exhausted_ = false;
};

class CountingSink final : public codec::ByteSink {
 public:
  void write(const uint8_t*, size_t) override {}
};

// A block of the rounds with what it cost.
struct MeasuredBlock {
  BuiltBlock built;
  uint64_t bits = 0;
  BlockPartBits parts;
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
    segment_start_ = position;
    uint64_t end = position;  // matches are known up to here
    offsets_.push_back(0);
    while (true) {
      if (end - position < kSegmentBytes / 2) {
        // The segment moves on, so that no block has to end at its end.
        history_.prepare(position, position + kSegmentBytes + kLookahead);
        drop_matches_before(position);
        uint64_t to = std::min(history_.loaded_end(), position + kSegmentBytes);
        find_matches(end, to);
        end = to;
      }
      if (position >= end) break;
      position += encode_block(position, end);
    }
  }

  std::vector<uint8_t> window_export() const { return history_.tail(); }

 private:
  codec::PairSplitSettings pair_split() const {
    return {settings_.format.engine_hz, settings_.main_size};
  }

  void insert(uint64_t p, std::vector<FoundMatch>* out) {
    uint32_t available = static_cast<uint32_t>(
        std::min<uint64_t>(history_.loaded_end() - p, codec::kMaxMatchLength));
    finder_.insert(history_.at(p), static_cast<uint32_t>(p), 0, available, codec::kMaxMatchLength,
                   out);
  }

  // The positions inside a match of the nice length or more (as far as the
  // window takes it) get no matches of their own: the parse takes such a
  // match whole.
  void find_matches(uint64_t from, uint64_t to) {
    offsets_.pop_back();
    uint64_t inside_until = from;
    for (uint64_t p = from; p < to; ++p) {
      size_t first = matches_.size();
      offsets_.push_back(static_cast<uint32_t>(first));
      if (p < inside_until) {
        insert(p, nullptr);
        continue;
      }
      insert(p, &matches_);
      if (matches_.size() - first > kMatchesPerPosition) {
        // The shorter ones go: a longer match serves their lengths too.
        matches_.erase(matches_.begin() + static_cast<ptrdiff_t>(first),
                       matches_.end() - kMatchesPerPosition);
      }
      if (matches_.size() > first) {
        const FoundMatch& longest = matches_.back();
        uint32_t length = std::min<uint32_t>(
            longest.length, longest_in_window(longest.distance, settings_.format.word_size));
        if (length >= TreeMatchFinder::kNiceLength) inside_until = p + length;
      }
    }
    offsets_.push_back(static_cast<uint32_t>(matches_.size()));
  }

  void drop_matches_before(uint64_t position) {
    size_t k = static_cast<size_t>(position - segment_start_);
    uint32_t first = offsets_[k];
    matches_.erase(matches_.begin(), matches_.begin() + first);
    offsets_.erase(offsets_.begin(), offsets_.begin() + static_cast<ptrdiff_t>(k));
    for (uint32_t& offset : offsets_) offset -= first;
    segment_start_ = position;
  }

  // Encodes one block from `position`, within the segment ending at `end`;
  // returns the bytes it covers. The first round parses the rest of the
  // segment (after the first block only as far as a quarter beyond the
  // previous block's length) and fixes the block's stretch; the later ones
  // parse that stretch.
  // After an even round the next prices take the planes block-wide, after an
  // odd one plane by plane (and so does the next block's first round).
  uint32_t encode_block(uint64_t position, uint64_t end) {
    const uint32_t index = static_cast<uint32_t>(position - segment_start_);
    uint32_t stretch = static_cast<uint32_t>(end - position);
    if (last_block_bytes_ > 0) {
      // The first round need not parse far beyond where the block will be
      // full; the previous block's length with a quarter more will do.
      stretch = std::min(stretch, last_block_bytes_ + last_block_bytes_ / 4);
    }
    alias_at_.assign(stretch, state_.alias);
    MeasuredBlock best;
    MeasuredBlock trial;
    double best_rate = 0;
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
      build_block(history_.at(position), steps, state_, costs_, settings_.format.old_format,
                  trial.built);
      trial.bits = measure(trial.built.symbols, trial.parts);
      double rate = static_cast<double>(trial.bits) / trial.built.bytes;
      if (round == 0 || rate < best_rate) {
        best_rate = rate;
        best = trial;
      }
      if (round == kRounds - 1) break;  // the block's prices come from the best round
      if (round == 0) stretch = trial.built.bytes;
      alias_at_ = trial.built.alias_at;
      alias_at_.resize(stretch, trial.built.after.alias);
      PlanePricing planes = round % 2 == 0 ? PlanePricing::kBlockWide : PlanePricing::kPerPlane;
      costs_ = price_block(trial.built.symbols, trial.parts, pair_split(),
                           settings_.format.old_format, planes);
    }
    write_block(writer_, best.built.symbols, tables_, literal_limit_, settings_, nullptr,
                /*parallel=*/false, /*fit_tables=*/true);
    progress_.print(".");
    state_ = best.built.after;
    costs_ = price_block(best.built.symbols, best.parts, pair_split(), settings_.format.old_format,
                         PlanePricing::kPerPlane);
    last_block_bytes_ = best.built.bytes;
    return best.built.bytes;
  }

  uint64_t measure(const BlockSymbols& symbols, BlockPartBits& parts) {
    CountingSink sink;
    codec::BitWriter writer(sink);
    AlphabetTables tables = tables_;
    write_block(writer, symbols, tables, literal_limit_, settings_, &parts);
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
  CodingState state_{codec::kInitialAlias, codec::kInitialLastDistance};
  uint64_t segment_start_ = 0;
  uint32_t last_block_bytes_ = 0;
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
