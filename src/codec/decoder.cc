#include "codec/decoder.h"

#include <algorithm>

#include "codec/analysis_walk.h"
#include "codec/bit_reader.h"
#include "codec/block_reader.h"
#include "codec/entry_output.h"
#include "codec/output_walk.h"
#include "codec/stored_copy.h"
#include "codec/stream_format.h"
#include "codec/token_file.h"
#include "codec/window.h"

namespace zop::codec {

struct Decoder::WorkAreas {
  BitReader input;
  BlockReader blocks;
  BlockSymbols block;
  CodingState state;
  Window window;
  EntryOutput output;
};

Decoder::Decoder() = default;
Decoder::~Decoder() = default;

Decoder::WorkAreas& Decoder::areas() {
  if (!areas_) areas_ = std::make_unique<WorkAreas>();
  return *areas_;
}

void Decoder::set_dictionary(const uint8_t* bytes, size_t count) {
  count = std::min<size_t>(count, kMaxDictionaryBytes);
  dictionary_.assign(bytes, bytes + count);
  preload_ = count > 0;
}

template <class BlockWalk>
DecodeResult Decoder::decode_stream(ByteSource& stored, const EntryLengths& lengths,
                                    const FormatSettings& format, BlockWalk&& walk_block) {
  WorkAreas& a = areas();
  if (preload_) a.window.preload(dictionary_.data(), static_cast<uint32_t>(dictionary_.size()));
  // An entry whose stored bytes cannot be read at all produces nothing.
  if (!a.input.start(stored, lengths.stored_length)) return DecodeResult::kOk;
  a.state.reset();
  for (;;) {
    if (!a.blocks.read(a.input, a.state, lengths.original_length, format, a.block)) {
      return DecodeResult::kBroken;
    }
    const bool last = a.input.in_last_byte();
    if (!walk_block(a.block)) return DecodeResult::kBroken;
    if (last) return DecodeResult::kOk;
  }
}

DecodeResult Decoder::decode_entry(ByteSource& stored, const EntryLengths& lengths,
                                   const FormatSettings& format, ByteSink& out) {
  if (store_only_ || lengths.stored_length == lengths.original_length) {
    copy_stored(stored, lengths.stored_length, out, copy_buffer_);
    return DecodeResult::kOk;
  }
  WorkAreas& a = areas();
  a.block.record_costs(false);
  a.output.start(out, lengths.original_length);
  DecodeResult result = decode_stream(stored, lengths, format, [&](BlockSymbols& block) {
    return walk_block_to_output(block, a.state, format, a.window, a.output);
  });
  if (result != DecodeResult::kOk) return result;
  a.output.finish(a.window);
  if (solid_) preload_ = false;
  return result;
}

DecodeResult Decoder::analyse_entry(ByteSource& stream, const EntryLengths& lengths,
                                    const FormatSettings& format, const AnalysisSettings& analysis,
                                    ByteSink& token_file) {
  WorkAreas& a = areas();
  a.block.record_costs(true);
  TokenWriter writer(token_file, analysis.token_piece_bytes);
  AnalysisWalk walk(writer, analysis, lengths.original_length);
  DecodeResult result = decode_stream(stream, lengths, format, [&](BlockSymbols& block) {
    if (!walk.walk_block(block, a.state, format, a.window)) return false;
    if (analysis.token_piece_per_block) writer.flush();
    return true;
  });
  if (result == DecodeResult::kOk) writer.finish();
  return result;
}

}  // namespace zop::codec
