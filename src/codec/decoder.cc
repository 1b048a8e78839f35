/*
 * Turns stored bytes into an entry's bytes or into token records. Both ways share one loop, which
 * reads a block into the work areas and passes it to a walk; the walk alone decides what comes
 * out. The coding state is reset for each stream, while the window is carried on. begin_blocks()
 * has to come before analyse_block(), analyse_rest() and end_blocks(), which use the areas and the
 * analysis it made.
 */
#include "codec/decoder.h"

#include <algorithm>

#include "codec/analysis_walk.h"
#include "codec/bit_reader.h"
#include "codec/block_reader.h"
#include "codec/entry_output.h"
#include "codec/memory_io.h"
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

// The state of an analysis handed over block by block.
struct Decoder::Blockwise {
  Blockwise(ByteSink& token_file, const AnalysisSettings& analysis, const FormatSettings& format,
            uint32_t original_length)
      : analysis(analysis),
        format(format),
        original_length(original_length),
        writer(token_file, analysis.token_piece_bytes),
        walk(writer, analysis, original_length) {}
  // One block read into the work areas: walked, the token file handed on.
  bool walk_block(WorkAreas& a) {
    if (!walk.walk_block(a.block, a.state, format, a.window)) return false;
    // Flushed only after a whole block has been walked, so a reader of the growing token file gets
    // complete blocks.
    if (analysis.token_piece_per_block) writer.flush();
    return true;
  }
  AnalysisSettings analysis;
  FormatSettings format;
  uint32_t original_length;
  // Has to stay declared before `walk`, whose constructor takes it: members are initialised in
  // declaration order.
  TokenWriter writer;
  AnalysisWalk walk;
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
  // The preload comes before the input is opened, so the window changes even when the stored bytes
  // turn out to be unreadable.
  if (preload_) a.window.preload(dictionary_.data(), static_cast<uint32_t>(dictionary_.size()));
  // An entry whose stored bytes cannot be read at all produces nothing.
  if (!a.input.start(stored, lengths.stored_length)) return DecodeResult::kOk;
  a.state.reset();
  return decode_blocks(lengths.original_length, format, walk_block);
}

template <class BlockWalk>
DecodeResult Decoder::decode_blocks(uint32_t original_length, const FormatSettings& format,
                                    BlockWalk&& walk_block) {
  // Used without areas(), since decode_stream() and begin_blocks() have made the areas by now.
  WorkAreas& a = *areas_;
  for (;;) {
    if (!a.blocks.read(a.input, a.state, original_length, format, a.block)) {
      return DecodeResult::kBroken;
    }
    // The position alone tells the end: a block that ends in the stream's last byte is the last
    // one. It is still walked before the loop stops.
    const bool last = a.input.in_last_byte();
    if (!walk_block(a.block)) return DecodeResult::kBroken;
    if (last) return DecodeResult::kOk;
  }
}

DecodeResult Decoder::decode_entry(ByteSource& stored, const EntryLengths& lengths,
                                   const FormatSettings& format, ByteSink& out) {
  // The copy path touches neither the window nor the preload flag, so a copied entry (500 bytes
  // stored, 500 original) leaves the history for the next compressed one as it was.
  if (store_only_ || lengths.stored_length == lengths.original_length) {
    copy_stored(stored, lengths.stored_length, out, copy_buffer_);
    return DecodeResult::kOk;
  }
  WorkAreas& a = areas();
  // The block is shared with the analysis, which switches cost recording on, so each use sets it
  // anew.
  a.block.record_costs(false);
  a.output.start(out, lengths.original_length);
  DecodeResult result = decode_stream(stored, lengths, format, [&](BlockSymbols& block) {
    return walk_block_to_output(block, a.state, format, a.window, a.output);
  });
  // A broken entry leaves before finish(): its pending bytes, less than a piece, are not written,
  // and a solid run keeps its preload on.
  if (result != DecodeResult::kOk) return result;
  a.output.finish(a.window);
  if (solid_) preload_ = false;
  return result;
}

DecodeResult Decoder::analyse_entry(ByteSource& stream, const EntryLengths& lengths,
                                    const FormatSettings& format, const AnalysisSettings& analysis,
                                    ByteSink& token_file) {
  // The blockwise analysis with no block handed over: the rest is then the whole stream, from bit
  // 0 on.
  begin_blocks(lengths, format, analysis, token_file);
  return analyse_rest(stream, lengths.stored_length, 0);
}

void Decoder::begin_blocks(const EntryLengths& lengths, const FormatSettings& format,
                           const AnalysisSettings& analysis, ByteSink& token_file) {
  WorkAreas& a = areas();
  a.block.record_costs(true);
  if (preload_) a.window.preload(dictionary_.data(), static_cast<uint32_t>(dictionary_.size()));
  a.state.reset();
  blockwise_ = std::make_unique<Blockwise>(token_file, analysis, format, lengths.original_length);
}

Decoder::BlockAnalysis Decoder::analyse_block(std::span<const uint8_t> bytes, int skip,
                                              uint64_t bits) {
  WorkAreas& a = *areas_;
  Blockwise& b = *blockwise_;
  MemorySource source(bytes);
  if (!a.input.start(source, bytes.size())) return BlockAnalysis::kNotThere;
  // The first byte may begin with the tail of the block before. If that used 3 bits of it, `skip`
  // is 3.
  a.input.bits(skip);
  // The whole stream's decode reads the same block only from the same bits:
  // every one of them and no more.
  const CodingState before = a.state;
  // bits_read() counts the skipped bits too: with `skip` 3 and `bits` 100 the reader must stand at
  // 103.
  if (!a.blocks.read(a.input, a.state, b.original_length, b.format, a.block) ||
      a.input.bits_read() != static_cast<uint64_t>(skip) + bits) {
    // Reading may have moved the state on, and analyse_rest() will read this block again from the
    // same state. Window and tokens need no undoing, as only the walk is given them.
    a.state = before;
    return BlockAnalysis::kNotThere;
  }
  return b.walk_block(a) ? BlockAnalysis::kTaken : BlockAnalysis::kBroken;
}

// Nothing is reset here: state, window and token writer go on from the blocks already taken.
DecodeResult Decoder::analyse_rest(ByteSource& stream, uint64_t stored_length, int skip) {
  WorkAreas& a = *areas_;
  Blockwise& b = *blockwise_;
  DecodeResult result = DecodeResult::kOk;
  // A stream whose bytes cannot be read at all gives an empty token file.
  if (a.input.start(stream, stored_length)) {
    a.input.bits(skip);
    result =
        decode_blocks(b.original_length, b.format, [&](BlockSymbols&) { return b.walk_block(a); });
  }
  // A broken stream leaves the token file unfinished; an unreadable one still counts as kOk and is
  // finished.
  if (result == DecodeResult::kOk) b.writer.finish();
  return result;
}

void Decoder::end_blocks() { blockwise_->writer.finish(); }

}  // namespace zop::codec
