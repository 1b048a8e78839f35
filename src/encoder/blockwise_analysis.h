// The analysis of a trial stream while it is written, block by block. The
// encoder records where each block ends (BlockEndRecords); the analysis
// takes each block as soon as its record is there, its last byte from the
// record, as the encoder still holds that byte for the next block. What it
// finds is what the decode of the whole stream finds.
#pragma once

#include <cstdint>

#include "codec/decoder.h"
#include "encoder/block_encoder.h"
#include "encoder/shared_bytes.h"

namespace zop::encoder {

// A record of kBlockEndSize bytes a block: the bit after its last (8 bytes,
// least significant first) and the bits of the byte it ends in.
inline constexpr size_t kBlockEndSize = 9;

class BlockEndRecords final : public BlockEncoder::BlockEnds {
 public:
  explicit BlockEndRecords(SharedBytes& records) : records_(records) {}
  void block_written(uint64_t end_bit, uint8_t partial, uint64_t source_end) override;

 private:
  SharedBytes& records_;
};

// After decoder.begin_blocks(): analyses the blocks of `stream` as
// `block_ends` records them. Where a block is not read from its bits as the
// decode of the whole stream would read it, and after the last record, the
// rest of the stream is decoded on from there once it is all written (none
// is left when the last block recorded ends in the stream's last byte).
// Whether the stream decoded: not when a block taken ends in a byte the
// stream, once written, does not have.
bool analyse_by_blocks(codec::Decoder& decoder, SharedBytes& stream, SharedBytes& block_ends);

}  // namespace zop::encoder
