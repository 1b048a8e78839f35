// The strong method (option -hx): the same stream format as the block
// encoder writes, with every choice the format leaves to the encoder made by
// the coded size.
//
// Algorithm. The tree match finder lists every position's matches up to
// 256 KiB ahead of the block being encoded (the list moves on whenever less
// than half of that is left, so blocks need not end where a list does).
// Each block is then found in rounds: the cheapest parse of the block's
// stretch under the symbol prices of the round before (the first round of a
// block takes the prices the previous block ended with), turned into the
// block's symbols until the block is full, written to a counting sink, and
// its symbol counts priced for the next round; the round with the fewest
// bits per byte is written, its table groups taking the codes that cost
// least with their tables (strong_table_fit). The first round fixes the
// stretch (it parses up to a quarter beyond the previous block's length),
// the later ones parse the same stretch again. Turning a parse into symbols makes the
// remaining choices by cost: each match's distance in its cheapest form
// (direct, relative to the last distance, or class), a long value of 64 to
// 79 directly or as a class, and at an escape the new alias byte that the
// rest of the block's literals use least. Escapes after the block's last
// match are dropped, since the literals after the last token are written as
// they are. No match falls under the word-size rule, so the window is the
// input itself and a distance counts input bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/byte_io.h"
#include "encoder/engine_settings.h"
#include "encoder/progress.h"

namespace zop::encoder {

struct StrongEncoderInput {
  // The entry's data from its current position on (read once, sequentially).
  codec::ByteSource& source;
  uint64_t original_length;
  // Preset dictionary or solid history; the first 65532 bytes are used.
  std::span<const uint8_t> dictionary = {};
};

class StrongEncoder {
 public:
  StrongEncoder(const EngineSettings& settings, ProgressOutput& progress);

  // Writes the entry's whole stream to `sink`, ending inside its last byte,
  // and prints "." for every block. Returns the number of bytes written.
  uint64_t encode(const StrongEncoderInput& input, codec::ByteSink& sink,
                  codec::BitWriter::ByteHook before_write = nullptr);

  // After encode(): the last min(window size, 65532) window bytes in window
  // order, the history a solid archive's next entry starts from.
  const std::vector<uint8_t>& window_export() const { return window_export_; }

 private:
  const EngineSettings& settings_;
  ProgressOutput& progress_;
  std::vector<uint8_t> window_export_;
};

}  // namespace zop::encoder
