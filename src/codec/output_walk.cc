#include "codec/output_walk.h"

#include "codec/stream_format.h"
#include "codec/token_walk.h"

namespace zop::codec {
namespace {

class OutputVisitor {
 public:
  OutputVisitor(const FormatSettings& format, Window& window, EntryOutput& output)
      : format_(format), window_(window), output_(output) {}

  bool run(const uint8_t* symbols, uint32_t count, uint8_t alias) {
    if (!output_.has_room(count)) return false;
    uint16_t start = window_.position();
    window_.insert_translated(symbols, count, alias);
    output_.append_from_window(window_, start, count);
    return true;
  }
  bool escape(uint8_t byte) {
    if (!output_.has_room(1)) return false;
    window_.insert_byte(byte);
    output_.append_byte(byte);
    return true;
  }
  bool match(const DecodedMatch& match, uint32_t, uint32_t) {
    if (!output_.has_room(match.length)) return false;
    uint16_t start = window_.position();
    if (kept_out_of_window(match.length, match.distance, format_.word_size)) {
      output_.append_pattern(window_, static_cast<uint16_t>(start - match.distance),
                             match.distance, match.length);
    } else {
      window_.copy_match(match.length, match.distance);
      output_.append_from_window(window_, start, match.length);
    }
    return true;
  }
  bool tail(const uint8_t* bytes, uint32_t count) {
    if (!output_.has_room(count)) return false;
    uint16_t start = window_.position();
    window_.insert(bytes, count);
    output_.append_from_window(window_, start, count);
    return true;
  }

 private:
  const FormatSettings& format_;
  Window& window_;
  EntryOutput& output_;
};

}  // namespace

bool walk_block_to_output(BlockSymbols& block, CodingState& state, const FormatSettings& format,
                          Window& window, EntryOutput& output) {
  OutputVisitor visitor(format, window, output);
  return walk_tokens(block, state, format.old_format, visitor);
}

}  // namespace zop::codec
