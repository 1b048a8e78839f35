// The block encoder: turns a token file and the source it was made from
// into the entry's compressed stream.
//
// Algorithm. Every literal count and match length of the token file becomes
// symbols of the current block: literals go into the literal stream (the
// byte 0x0F as the alias byte, the alias byte itself through an escape that
// moves the alias to the byte value met last in the rest of the source);
// every match gets its distance again from the encoder's own window (the
// nearest agreeing position), a token, a distance symbol, for long matches a
// long-length symbol, and its extra bits, and leaves a marker in the literal
// stream. After a match whose accumulated gain (length minus distance cost in
// eighths) reaches the budget (1 per block, 2 more per escape), a cut point
// is taken. When the block is full, or the data end, the block is written up
// to its latest cut point; whatever follows the cut point becomes literals of
// that block, re-read from the source when the literal stream no longer
// holds those bytes. A match kept out of the window always ends with a cut
// point, and a match whose distance cannot be found is sent as literals.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/byte_io.h"
#include "encoder/encoder_window.h"
#include "encoder/engine_settings.h"
#include "encoder/progress.h"

namespace zop::encoder {

struct BlockEncoderInput {
  codec::ByteSource& token_file;
  // The entry's data from its current position on; re-read for block tails
  // and the alias look-ahead, its position restored.
  codec::SeekableSource& source;
  uint64_t original_length;
  // Preset dictionary or solid history; the first 65532 bytes are used.
  std::span<const uint8_t> dictionary = {};
};

class BlockEncoder {
 public:
  // Told where each block ends, just after its complete bytes went to the
  // sink, for a pass that reads the stream as it is written.
  class BlockEnds {
   public:
    virtual ~BlockEnds() = default;
    // The block's last bit is bit `end_bit` - 1 of the stream; `partial`
    // holds the bits of the byte it ends in (when end_bit is not a multiple
    // of 8), the rest 0. The block and those before it hold the first
    // `source_end` bytes of the source.
    virtual void block_written(uint64_t end_bit, uint8_t partial, uint64_t source_end) = 0;
  };
  // How a pass among the passes at once runs; the stream is the same.
  struct Options {
    // When given: every block's complete bytes go to the sink as soon as it
    // is written, not in pieces of codec::BitWriter::kFlushBytes, and then
    // `block_ends` is told where it ended.
    BlockEnds* block_ends = nullptr;
    // When given, while it is set (once the pass is late: its blocks come
    // after the tokenising pass has ended) each block is written on a
    // thread of its own while the next is gathered, its sections built on
    // threads of their own.
    const std::atomic<bool>* parallel_sections = nullptr;
  };
  BlockEncoder(const EngineSettings& settings, ProgressOutput& progress);
  // With a window of the caller's, kept from one entry to the next: a new
  // window's tables are large, and clearing what a short entry used is
  // cheaper than making them again.
  BlockEncoder(const EngineSettings& settings, ProgressOutput& progress, EncoderWindow& window);
  // With a window of its own, run as `options` say.
  BlockEncoder(const EngineSettings& settings, ProgressOutput& progress, Options options);

  // Writes the entry's whole stream to `sink`, ending inside its last byte,
  // and prints "." for every block. `before_write` sees every run of complete
  // bytes just before it goes to the sink (where a password garbles them).
  // Returns the number of bytes written.
  uint64_t encode(const BlockEncoderInput& input, codec::ByteSink& sink,
                  codec::BitWriter::ByteHook before_write = nullptr);

  // After encode(): the last min(window size, 65532) window bytes in window
  // order, the history a solid archive's next entry starts from.
  std::vector<uint8_t> window_export() const { return window_.export_bytes(); }

 private:
  const EngineSettings& settings_;
  ProgressOutput& progress_;
  Options options_;
  std::unique_ptr<EncoderWindow> own_window_;
  EncoderWindow& window_;
};

}  // namespace zop::encoder
