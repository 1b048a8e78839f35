#include "encoder/blockwise_analysis.h"

#include <array>
#include <vector>

namespace zop::encoder {

namespace {

struct BlockEnd {
  uint64_t end_bit = 0;
  uint8_t partial = 0;
};

// Reads `count` bytes from `source`; false when it ends before.
bool read_fully(SharedSource& source, uint8_t* buffer, size_t count) {
  while (count > 0) {
    const size_t got = source.read(buffer, count);
    if (got == 0) return false;
    buffer += got;
    count -= got;
  }
  return true;
}

// The next block's end; false when the records end.
bool next_block_end(SharedSource& records, BlockEnd& end) {
  std::array<uint8_t, kBlockEndSize> record;
  if (!read_fully(records, record.data(), record.size())) return false;
  end.end_bit = 0;
  for (size_t i = 0; i < 8; ++i) end.end_bit |= static_cast<uint64_t>(record[i]) << (8 * i);
  end.partial = record[8];
  return true;
}

}  // namespace

void BlockEndRecords::block_written(uint64_t end_bit, uint8_t partial, uint64_t) {
  std::array<uint8_t, kBlockEndSize> record{};
  for (size_t i = 0; i < 8; ++i) record[i] = static_cast<uint8_t>(end_bit >> (8 * i));
  record[8] = partial;
  records_.append(record.data(), record.size());
}

bool analyse_by_blocks(codec::Decoder& decoder, SharedBytes& stream, SharedBytes& block_ends) {
  using Outcome = codec::Decoder::BlockAnalysis;
  SharedSource records(block_ends);
  SharedSource bytes(stream);
  std::vector<uint8_t> block;
  uint64_t start = 0;  // the block's first bit
  BlockEnd end;
  while (next_block_end(records, end)) {
    // A block ending in a later byte than the one before it: the stream goes
    // on after that one, so the decode reads this block.
    if ((end.end_bit + 7) / 8 <= (start + 7) / 8) break;
    // Its complete bytes are written; the byte it ends in is not yet.
    block.resize(end.end_bit / 8 - start / 8);
    bytes.seek(start / 8);
    if (!read_fully(bytes, block.data(), block.size())) break;
    if (end.end_bit % 8 != 0) block.push_back(end.partial);
    const Outcome outcome =
        decoder.analyse_block(block, static_cast<int>(start % 8), end.end_bit - start);
    if (outcome == Outcome::kBroken) return false;
    if (outcome == Outcome::kNotThere) break;
    start = end.end_bit;
  }
  // The records ended, or the decode would not read the next block from the
  // bits recorded: the rest of the stream as the decode reads it, once all
  // of it is written.
  bytes.seek(start / 8);
  std::array<uint8_t, 4096> rest;
  while (bytes.read(rest.data(), rest.size()) > 0) {
  }
  const uint64_t length = bytes.position();
  // The last block taken ends in a byte the stream does not have: the
  // decode runs out of bits in it.
  if ((start + 7) / 8 > length) return false;
  // The block before ended in the stream's last byte: the decode stopped.
  if (start > 0 && (start + 7) / 8 == length) {
    decoder.end_blocks();
    return true;
  }
  bytes.seek(start / 8);
  return decoder.analyse_rest(bytes, length - start / 8, static_cast<int>(start % 8)) ==
         codec::DecodeResult::kOk;
}

}  // namespace zop::encoder
