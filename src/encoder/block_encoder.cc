#include "encoder/block_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <future>
#include <utility>

#include "codec/stream_format.h"
#include "codec/token_file.h"
#include "encoder/block_symbols.h"
#include "encoder/block_writer.h"
#include "encoder/source_reader.h"
#include "encoder/symbol_coding.h"

namespace zop::encoder {

namespace {

// A block is full when its units plus the margin reach this.
constexpr uint32_t kBlockCapacity = 65535;
// The units a block may reach once its tail has turned into literals: its
// tokens and literal stream then still fit Q's range and the symbol area.
// Ordinary tails never come near it (their units outnumber their bytes).
constexpr uint32_t kTailLimit = 65533;
// The alias choice stops once this many different byte values were met.
constexpr int kAliasScanValues = 255;

// The token file as one literal or one match at a time.
class TokenCursor {
 public:
  explicit TokenCursor(codec::ByteSource& file) : reader_(file) {}

  // Literals still to take before the pending match (or the end).
  uint32_t literals = 0;
  // The pending match's length; 0 when none.
  uint32_t match = 0;

  // Loads the next record once the current one is used up; false when the
  // file is exhausted.
  bool refill() {
    if (literals > 0 || match > 0) return true;
    if (finished_) return false;
    codec::TokenRecord record;
    bool final_count = false;
    if (!reader_.next(record, final_count)) {
      finished_ = true;
      return false;
    }
    literals = record.literal_count;
    match = final_count ? 0 : record.match_length;
    if (final_count) finished_ = true;
    return true;
  }

 private:
  codec::TokenReader reader_;
  bool finished_ = false;
};

// The block's state at a cut point (or at its start, when it has none).
struct CutPoint {
  size_t literals = 0;
  size_t tokens = 0;
  size_t distance_symbols = 0;
  size_t long_symbols = 0;
  size_t extra_values = 0;
  uint32_t extra_bits = 0;
  uint32_t units = 0;
  uint64_t source_position = 0;
  uint8_t alias = codec::kInitialAlias;
  uint16_t last_distance = codec::kInitialLastDistance;
};

// One run of the block encoder over one entry.
class EntryEncoder {
 public:
  EntryEncoder(const EngineSettings& settings, ProgressOutput& progress, EncoderWindow& window,
               const BlockEncoderInput& input, codec::BitWriter& writer,
               BlockEncoder::Options options)
      : settings_(settings),
        progress_(progress),
        options_(options),
        window_(window),
        reader_(input.source, input.original_length),
        tokens_(input.token_file),
        writer_(writer),
        literal_limit_(static_cast<uint32_t>(
            std::min<uint64_t>(input.original_length, codec::kMaxLiteralsPerBlock))),
        tables_(AlphabetTables::initial()) {
    const uint8_t* first = nullptr;
    size_t available = reader_.view(0, 4, first);
    window_.start_entry(std::span<const uint8_t>(first, available), input.dictionary);
    reserve();
  }

  void run() {
    if (reader_.end() == 0) return;
    start_block();
    while (true) {
      if (position_ >= reader_.end()) {
        write_block();
        if (written_.valid()) written_.get();
        break;
      }
      if (full()) {
        write_block();
        start_block();
      }
      step();
    }
  }

 private:
  void reserve() {
    block_.literals.reserve(codec::kMaxLiteralsPerBlock);
    block_.tokens.reserve(codec::kMaxLiteralsPerBlock);
  }

  void start_block() {
    block_.clear();
    gain_ = 0;
    budget_ = 1;
    tail_changed_ = false;
    force_full_ = false;
    cut_ = CutPoint{};
    cut_.source_position = position_;
    cut_.alias = alias_;
    cut_.last_distance = last_distance_;
  }

  bool full() const {
    if (force_full_) return true;
    if (block_.units() + settings_.block_margin >= kBlockCapacity) return true;
    return cut_.units + (position_ - cut_.source_position) + 1 > kTailLimit;
  }

  void step() {
    if (!tokens_.refill()) {
      // A token file shorter than the data: the rest goes as literals.
      tokens_.literals = 1;
    }
    if (tokens_.literals > 0) {
      --tokens_.literals;
      literal();
    } else {
      matched();
    }
  }

  void literal() {
    const uint8_t* bytes = nullptr;
    size_t available = reader_.view(position_, 4, bytes);
    uint8_t v = bytes[0];
    window_.enter(available > 3 ? bytes + 3 : nullptr);
    ++position_;
    if (v == alias_) {
      block_.tokens.push_back(codec::kTokenEscape);
      block_.literals.push_back(codec::kMarker);
      alias_ = new_alias(position_);
      block_.add_extra(codec::kDistanceModel, codec::kEscapeValueClass, alias_);
      budget_ += 2;
      tail_changed_ = true;
    } else if (v == codec::kMarker) {
      block_.literals.push_back(alias_);
      tail_changed_ = true;
    } else {
      block_.literals.push_back(v);
    }
  }

  // The value not met in the source from `from` on before 255 different
  // values were, or the lowest value not met when the data end first.
  uint8_t new_alias(uint64_t from) {
    std::array<bool, 256> seen{};
    int distinct = 0;
    std::array<uint8_t, 4096> chunk;
    while (distinct < kAliasScanValues) {
      size_t n = reader_.read_at(from, chunk.data(), chunk.size());
      if (n == 0) break;
      for (size_t i = 0; i < n && distinct < kAliasScanValues; ++i) {
        if (!seen[chunk[i]]) {
          seen[chunk[i]] = true;
          ++distinct;
        }
      }
      from += n;
    }
    int value = 0;
    while (seen[value]) ++value;
    return static_cast<uint8_t>(value);
  }

  void matched() {
    uint32_t length = tokens_.match;
    uint64_t left = reader_.end() - position_;
    if (length < codec::kMinMatchLength || length > left) {
      as_literals(static_cast<uint32_t>(std::min<uint64_t>(length, left)));
      return;
    }
    const uint8_t* bytes = nullptr;
    size_t available = reader_.view(position_, length + 3, bytes);
    uint32_t distance = window_.find_distance(bytes, length);
    if (distance == 0) {
      as_literals(length);
      return;
    }
    int32_t cost = std::bit_width(distance) - 1 + settings_.distance_cost_base();
    int32_t gain = static_cast<int32_t>(8 * length) - cost;
    bool kept_out = codec::kept_out_of_window(length, distance, settings_.format.word_size);
    int32_t budget_after = kept_out ? 0 : budget_;
    bool cuts = kept_out || ((gain_ + gain) >> 3) >= budget_after;
    if (!cuts && cut_.units + (position_ + length - cut_.source_position) > kTailLimit) {
      // Its bytes could not all become literals of this block.
      if (position_ > cut_.source_position || block_.units() > 0) {
        force_full_ = true;
      } else {
        as_literals(length);
      }
      return;
    }
    tokens_.match = 0;
    gain_ += gain;
    uint16_t d = static_cast<uint16_t>(distance - 1);
    bool long_match = length > codec::kMaxShortMatchLength;
    block_.tokens.push_back(long_match ? codec::kTokenLongMatch : static_cast<uint8_t>(length - 1));
    CodedValue coded_distance = code_distance(d, last_distance_, settings_.format.old_format);
    block_.distance_symbols.push_back(coded_distance.symbol);
    block_.add_extra(codec::kDistanceModel, coded_distance.extra_class, coded_distance.extra_bits);
    last_distance_ = d;
    if (long_match) {
      CodedValue coded_long = code_long_value(static_cast<uint16_t>(length - codec::kLongMatchBase),
                                              settings_.format.old_format);
      block_.long_symbols.push_back(coded_long.symbol);
      block_.add_extra(codec::kLongModel, coded_long.extra_class, coded_long.extra_bits);
    }
    if (kept_out) {
      budget_ = 0;
    } else {
      window_.enter_many(bytes, length, available);
    }
    position_ += length;
    const uint8_t* next = nullptr;
    size_t next_available = reader_.view(position_, 3, next);
    window_.realign(next, next_available);
    block_.literals.push_back(codec::kMarker);
    if (cuts) {
      take_cut();
    } else {
      tail_changed_ = true;
    }
  }

  // A match that is not sent as one: its bytes are taken as literals.
  void as_literals(uint32_t length) {
    tokens_.match = 0;
    tokens_.literals += length;
  }

  void take_cut() {
    cut_.literals = block_.literals.size();
    cut_.tokens = block_.tokens.size();
    cut_.distance_symbols = block_.distance_symbols.size();
    cut_.long_symbols = block_.long_symbols.size();
    cut_.extra_values = block_.extra_values.size();
    cut_.extra_bits = block_.extra_bits;
    cut_.units = block_.units();
    cut_.source_position = position_;
    cut_.alias = alias_;
    cut_.last_distance = last_distance_;
    gain_ = 0;
    budget_ = 0;
    tail_changed_ = false;
  }

  // Everything after the cut point becomes literals of this block.
  void finish_at_cut() {
    block_.tokens.resize(cut_.tokens);
    block_.distance_symbols.resize(cut_.distance_symbols);
    block_.long_symbols.resize(cut_.long_symbols);
    block_.extra_values.resize(cut_.extra_values);
    block_.extra_bits = cut_.extra_bits;
    uint64_t tail = position_ - cut_.source_position;
    if (tail == 0) {
      block_.literals.resize(cut_.literals);
      // Tokens at the end of the literal stream need no markers.
      while (block_.literals.size() > block_.tokens.size() &&
             block_.literals.back() == codec::kMarker) {
        block_.literals.pop_back();
      }
    } else if (tail_changed_) {
      block_.literals.resize(cut_.literals + tail);
      reader_.read_at(cut_.source_position, block_.literals.data() + cut_.literals, tail);
    }
    alias_ = cut_.alias;
    last_distance_ = cut_.last_distance;
  }

  // Late (see BlockEncoder::Options), the block goes out on a thread of its
  // own while the next one is gathered: only the writing uses the writer,
  // the tables and the progress output, and the gathering never does.
  void write_block() {
    finish_at_cut();
    const bool late = options_.parallel_sections != nullptr &&
                      options_.parallel_sections->load(std::memory_order_relaxed);
    if (written_.valid()) written_.get();
    // The block holds the source up to the current position.
    const uint64_t source_end = position_;
    if (!late) {
      put_block(block_, false, source_end);
      return;
    }
    std::swap(block_, writing_);
    written_ = std::async(std::launch::async,
                          [this, source_end] { put_block(writing_, true, source_end); });
  }

  void put_block(const BlockSymbols& block, bool parallel, uint64_t source_end) {
    encoder::write_block(writer_, block, tables_, literal_limit_, settings_, nullptr, parallel);
    if (options_.block_ends != nullptr) {
      writer_.flush();
      options_.block_ends->block_written(writer_.bit_position(), writer_.partial_byte(),
                                         source_end);
    }
    progress_.print(".");
  }

  const EngineSettings& settings_;
  ProgressOutput& progress_;
  BlockEncoder::Options options_;
  EncoderWindow& window_;
  SourceReader reader_;
  TokenCursor tokens_;
  codec::BitWriter& writer_;
  uint32_t literal_limit_;

  AlphabetTables tables_;
  uint8_t alias_ = codec::kInitialAlias;
  uint16_t last_distance_ = codec::kInitialLastDistance;
  uint64_t position_ = 0;  // source position, relative to the entry's first byte

  BlockSymbols block_;
  BlockSymbols writing_;       // the block on its way out
  std::future<void> written_;  // its writing, while it goes on
  CutPoint cut_;
  int32_t gain_ = 0;  // in eighths of a byte, since the last cut point
  int32_t budget_ = 1;
  bool tail_changed_ = false;  // the literal stream after the cut point no longer is the source
  bool force_full_ = false;
};

}  // namespace

BlockEncoder::BlockEncoder(const EngineSettings& settings, ProgressOutput& progress)
    : BlockEncoder(settings, progress, Options{}) {}

BlockEncoder::BlockEncoder(const EngineSettings& settings, ProgressOutput& progress,
                           EncoderWindow& window)
    : settings_(settings), progress_(progress), window_(window) {}

BlockEncoder::BlockEncoder(const EngineSettings& settings, ProgressOutput& progress,
                           Options options)
    : settings_(settings),
      progress_(progress),
      options_(options),
      own_window_(std::make_unique<EncoderWindow>()),
      window_(*own_window_) {}

uint64_t BlockEncoder::encode(const BlockEncoderInput& input, codec::ByteSink& sink,
                              codec::BitWriter::ByteHook before_write) {
  codec::BitWriter writer(sink, std::move(before_write));
  EntryEncoder entry(settings_, progress_, window_, input, writer, options_);
  entry.run();
  writer.finish();
  return (writer.bit_position() + 7) / 8;
}

}  // namespace zop::encoder
