/*
 * Runs the match finder and the parse over the source chunk by chunk and writes the resulting
 * tokens. The finder stays one chunk ahead, so that the parse has records beyond the end of the
 * chunk it is working on. The parse in turn reports a committed end, which is passed back to the
 * finder. Parsing happens either in place or through ParseBeside, with the same sequence of calls.
 */
#include "encoder/tokeniser.h"

#include <optional>
#include <string>

#include "codec/token_file.h"
#include "encoder/match_finder.h"
#include "encoder/parse.h"
#include "encoder/parse_beside.h"

namespace zop::encoder {

namespace {

// "-" before the first chunk, then the count of chunks (kilobytes) before
// every chunk but the second, each time over the previous count.
class ChunkProgress {
 public:
  ChunkProgress(ProgressOutput& output, bool silent) : output_(output), silent_(silent) {}

  void before_chunk() {
    if (silent_) return;
    std::string text;
    if (count_ == 0) {
      text = "-";
    } else {
      // Backspaces over the previous count. The text never gets shorter, so the new count covers
      // the old one, as when 9K becomes 10K.
      text.assign(shown_.size(), '\b');
    }
    shown_ = std::to_string(++count_) + "K";
    output_.print(text + shown_);
  }

 private:
  ProgressOutput& output_;
  bool silent_;
  uint64_t count_ = 0;
  std::string shown_;
};

}  // namespace

uint64_t tokenise(codec::ByteSource& source, const EngineSettings& settings,
                  std::span<const uint8_t> dictionary, codec::ByteSink& token_file,
                  ProgressOutput& progress, codec::ByteSink* source_tap, size_t token_piece_bytes,
                  bool parse_beside, MatchFinder::Tables* tables) {
  MatchFinder finder(source, settings, source_tap, tables);
  codec::TokenWriter writer(token_file, token_piece_bytes);
  Parser parser(settings, writer);
  // Declared after the parser it is built on, so that it is destroyed first.
  std::optional<ParseBeside> beside;
  if (parse_beside) beside.emplace(parser);
  ChunkProgress chunk_progress(progress, settings.no_progress);

  finder.prepare(dictionary.first(std::min(dictionary.size(), kMaxDictionaryBytes)));
  chunk_progress.before_chunk();
  // Two chunks are examined before the first parse to set up the finder's lead.
  finder.examine_chunk(0);
  finder.examine_chunk(kChunkSize);
  uint64_t parsed = 0;             // start of the chunk the parse reads
  uint64_t examined = kChunkSize;  // start of the chunk the finder examined last

  auto parse = [&](bool enter_next) {
    const uint64_t data_end = finder.data_end();
    const uint64_t examined_end = std::min(examined + kChunkSize, data_end);
    const uint32_t chunk_length =
        data_end > parsed ? static_cast<uint32_t>(std::min<uint64_t>(data_end - parsed, kChunkSize))
                          : 0;
    // Counted from the start of the parsed chunk, so it can reach past chunk_length into the next
    // chunk. With 2.5 chunks of data, the second parse has a length of 1 chunk and a limit of 1.5.
    const uint32_t valid_limit =
        examined_end > parsed ? static_cast<uint32_t>(examined_end - parsed) : 0;
    uint64_t committed_end = 0;
    bool committed = false;
    if (beside) {
      beside->parse(finder.records(), parsed, chunk_length, valid_limit, enter_next, committed_end,
                    committed);
    } else {
      if (enter_next) parser.enter_next_chunk();
      parser.parse_chunk(finder.records(), parsed, chunk_length, valid_limit, committed_end,
                         committed);
    }
    if (committed) finder.set_committed_end(committed_end);
  };

  parse(false);
  // The finder's last step may start at or beyond the data's end; it is still needed, because the
  // parse moves only with it and has one chunk left to read. With 2.5 chunks, the loop runs twice
  // and the last parse covers the remaining half.
  while (examined < finder.data_end()) {
    const uint64_t examined_end = std::min(examined + kChunkSize, finder.data_end());
    // The slide comes after the parse of the preceding chunk and before new records are made.
    if (examined_end - finder.buffer_start() == kInputHalf) finder.slide();
    chunk_progress.before_chunk();
    examined += kChunkSize;
    finder.examine_chunk(examined);
    parsed += kChunkSize;
    parse(true);
  }
  // The parse's thread writes tokens too, so it has to be finished before the writer is closed.
  if (beside) beside->finish();
  writer.finish();
  return finder.data_end();
}

}  // namespace zop::encoder
