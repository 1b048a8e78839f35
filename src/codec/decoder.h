// The decoder of archive entries. One Decoder lives for a run: it owns the
// 64 KiB window, whose contents and position carry over from entry to entry
// (that is what lets solid archives and preset dictionaries work), and all
// work areas, allocated once.
//
// decode_entry() handles one entry's stored bytes: when `store_only` is set
// or the stored length equals the original length they are copied as they
// are; otherwise they are a compressed stream, decoded block by block into
// the sink. analyse_entry() decodes a stream the encoder has just written
// and writes token records instead of bytes (the add command's
// optimisation passes).
//
// The source delivers the stored bytes already ungarbled; the sink receives
// the decoded bytes in 32 KiB pieces and the rest at the end of the entry.
// A broken stream is reported as DecodeResult::kBroken; bytes already
// written stay written, the caller decides what happens to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codec/byte_io.h"
#include "codec/format_settings.h"

namespace zop::codec {

enum class DecodeResult {
  kOk,      // the stream was read to its end (or the copy done)
  kBroken,  // the stored data cannot be a valid stream
};

struct EntryLengths {
  // entry_size - 28, or the size of a trial stream (kLengthOfSource of
  // bit_reader.h: a trial stream read while it is being written)
  uint32_t stored_length = 0;
  uint32_t original_length = 0;  // the entry's original_length
};

class Decoder {
 public:
  Decoder();
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // A preset dictionary (-hu): its first 65532 bytes are placed at the end
  // of the window before every compressed entry (before the first one only
  // in a solid run). An empty dictionary switches the preload off.
  void set_dictionary(const uint8_t* bytes, size_t count);
  // Solid run (-ho): after the first compressed entry has been decoded the
  // dictionary preload is switched off for the rest of the run.
  void set_solid(bool solid) { solid_ = solid; }
  // -m0 when extracting: every entry takes the copy path.
  void set_store_only(bool store_only) { store_only_ = store_only; }

  DecodeResult decode_entry(ByteSource& stored, const EntryLengths& lengths,
                            const FormatSettings& format, ByteSink& out);

  // Decodes one compressed stream (its `stored_length` bytes) and writes the
  // token file of what it holds to `token_file`. The dictionary preload is
  // done before every such entry, solid or not.
  DecodeResult analyse_entry(ByteSource& stream, const EntryLengths& lengths,
                             const FormatSettings& format, const AnalysisSettings& analysis,
                             ByteSink& token_file);

  // The same analysis of a stream handed over block by block as it is
  // written, each block as soon as its last bit is known (the encoder keeps
  // the byte holding it until the next block fills it). begin_blocks()
  // starts it; analyse_block() takes the blocks in turn, each known to be
  // read by the decode of the whole stream (the one before it did not end
  // in the stream's last byte). Where a block is not read from its bits as
  // that decode would read it there, nothing of it is taken. The caller
  // ends with analyse_rest() from the first bit not taken, or with
  // end_blocks() where the last block taken ended in the stream's last byte.
  void begin_blocks(const EntryLengths& lengths, const FormatSettings& format,
                    const AnalysisSettings& analysis, ByteSink& token_file);
  enum class BlockAnalysis {
    kTaken,     // analysed
    kBroken,    // the stream is broken (as analyse_entry would find)
    kNotThere,  // not taken
  };
  // `bytes` hold the block's `bits` bits from bit `skip` (0..7) of their
  // first byte on.
  BlockAnalysis analyse_block(std::span<const uint8_t> bytes, int skip, uint64_t bits);
  // The rest of the stream, from bit `skip` of the first of the
  // `stored_length` bytes of `stream` on.
  DecodeResult analyse_rest(ByteSource& stream, uint64_t stored_length, int skip);
  // The stream ended with the block taken last: the token file is complete.
  void end_blocks();

 private:
  struct WorkAreas;
  struct Blockwise;
  // The stream decoder's areas, made when the first compressed entry comes.
  WorkAreas& areas();
  template <class BlockWalk>
  DecodeResult decode_stream(ByteSource& stored, const EntryLengths& lengths,
                             const FormatSettings& format, BlockWalk&& walk_block);
  // Reads and walks blocks from where the input stands to the stream's end.
  template <class BlockWalk>
  DecodeResult decode_blocks(uint32_t original_length, const FormatSettings& format,
                             BlockWalk&& walk_block);

  std::unique_ptr<WorkAreas> areas_;
  std::unique_ptr<Blockwise> blockwise_;
  std::vector<uint8_t> copy_buffer_;
  std::vector<uint8_t> dictionary_;
  bool preload_ = false;
  bool solid_ = false;
  bool store_only_ = false;
};

}  // namespace zop::codec
