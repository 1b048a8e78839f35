#include "codec/output_walk.h"

#include <cstring>

#include "codec/byte_words.h"
#include "codec/stream_format.h"
#include "codec/token_walk.h"

namespace zop::codec {
namespace {

// The walk keeps the window position, the output piece's fill and the
// entry's remaining room in its own variables, so that they stay in
// registers while bytes are stored. Runs and matches that stay clear of the
// window's end, the piece's end and the word-size rule take the short paths
// below; all others hand the state back and go through Window and
// EntryOutput.
class OutputVisitor {
 public:
  OutputVisitor(const FormatSettings& format, Window& window, EntryOutput& output)
      : word_size_(format.word_size),
        window_(window),
        output_(output),
        history_(window.bytes()),
        piece_(output.piece()) {
    load();
  }
  // Hands the state back at the end of the walk.
  void finish() { store(); }

  bool run(const uint8_t* symbols, uint32_t count, uint8_t alias) {
    if (count > room_) return false;
    if (!clear_of_ends(count)) {
      store();
      uint16_t start = window_.position();
      window_.insert_translated(symbols, count, alias);
      output_.append_from_window(window_, start, count);
      load();
      return true;
    }
    // Translated a word at a time into the piece, which has slack for the
    // last word (as the literal stream has for the last read); the window
    // takes the exact bytes.
    uint8_t* out = piece_ + filled_;
    for (uint32_t i = 0; i < count; i += 8) {
      store_word(out + i, replace_bytes(load_word(symbols + i), alias, kMarker));
    }
    copy_exact(history_ + position_, out, count);
    advance(count);
    return true;
  }

  bool escape(uint8_t byte) {
    if (room_ == 0) return false;
    if (!clear_of_ends(1)) {
      store();
      window_.insert_byte(byte);
      output_.append_byte(byte);
      load();
      return true;
    }
    history_[position_] = byte;
    piece_[filled_] = byte;
    advance(1);
    return true;
  }

  bool match(const DecodedMatch& match, uint32_t, uint32_t) {
    const uint32_t length = match.length;
    if (length > room_) return false;
    const uint32_t from = (position_ - match.distance) & 0xFFFF;
    if (!clear_of_ends(length) || from + length > kWindowSize || length >= word_size_ ||
        (from < position_ && from + length > position_ && match.distance < 8)) {
      slow_match(match);
      return true;
    }
    uint8_t* to = history_ + position_;
    const uint8_t* source = history_ + from;
    if (from + length <= position_ || from >= position_ + length) {
      // Source and copy apart: one exact copy into the window, and the
      // piece takes the same bytes from the source.
      copy_exact(to, source, length);
      copy_with_slack(piece_ + filled_, source, length);
    } else {
      // The copy overlaps its own output (or, at distance 65536, lies on
      // its source); every word read has been written already.
      if (from < position_) {
        uint32_t i = 0;
        for (; i + 8 <= length; i += 8) std::memcpy(to + i, source + i, 8);
        for (; i < length; ++i) to[i] = source[i];
      } else if (from > position_) {
        std::memmove(to, source, length);
      }
      copy_with_slack(piece_ + filled_, to, length);
    }
    advance(length);
    return true;
  }

  bool tail(const uint8_t* bytes, uint32_t count) {
    if (count > room_) return false;
    store();
    uint16_t start = window_.position();
    window_.insert(bytes, count);
    output_.append_from_window(window_, start, count);
    load();
    return true;
  }

 private:
  // Whether `count` bytes end before the window's end and leave the piece
  // short of full.
  bool clear_of_ends(uint32_t count) const {
    return position_ + count <= kWindowSize && filled_ + count < EntryOutput::kPieceSize;
  }
  void advance(uint32_t count) {
    position_ = (position_ + count) & 0xFFFF;
    filled_ += count;
    room_ -= count;
  }
  void slow_match(const DecodedMatch& match) {
    store();
    uint16_t start = window_.position();
    if (kept_out_of_window(match.length, match.distance, word_size_)) {
      output_.append_pattern(window_, static_cast<uint16_t>(start - match.distance),
                             match.distance, match.length);
    } else {
      window_.copy_match(match.length, match.distance);
      output_.append_from_window(window_, start, match.length);
    }
    load();
  }
  void load() {
    position_ = window_.position();
    filled_ = output_.filled();
    room_ = output_.room();
  }
  void store() {
    window_.set_position(static_cast<uint16_t>(position_));
    output_.commit(filled_);
  }

  const uint32_t word_size_;
  Window& window_;
  EntryOutput& output_;
  uint8_t* const history_;
  uint8_t* const piece_;
  uint32_t position_ = 0;
  uint32_t filled_ = 0;
  uint32_t room_ = 0;
};

}  // namespace

bool walk_block_to_output(BlockSymbols& block, CodingState& state, const FormatSettings& format,
                          Window& window, EntryOutput& output) {
  OutputVisitor visitor(format, window, output);
  const bool complete = walk_tokens(block, state, format.old_format, visitor);
  visitor.finish();
  return complete;
}

}  // namespace zop::codec
