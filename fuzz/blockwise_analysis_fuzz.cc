// Any stream bytes with any block-end records through the analysis that
// takes a trial stream block by block, against the analysis of the whole
// stream: both must find the stream decoded or broken alike, wherever the
// records put the block ends (at the blocks, inside them, past the stream,
// backwards), and write the same token file when it decoded (when it broke,
// the block-by-block one starts with the other's: it may have taken a block
// before the break could be seen). Neither may crash, hang or touch memory
// outside its areas.
//
// Layout: the first 4 bytes as for the other codec targets (settings and
// original length; the high bits of the fourth choose the analysis
// settings), then a byte whose low 7 bits count the records (with the top
// bit set the block-by-block analysis hands its token file on in small
// pieces and after every block, as in the add command's passes), each
// record 3 bytes: the distance in bits from the end before it, least
// significant byte first, as a signed 24-bit number (an end before bit 0
// stays at 0). The rest is the stream.
// Each record's byte holds the bits of its block from the stream, the rest
// 0, as the encoder writes it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "codec/bit_reader.h"
#include "codec/decoder.h"
#include "codec/memory_io.h"
#include "encoder/blockwise_analysis.h"
#include "encoder/shared_bytes.h"
#include "fuzz_input.h"

namespace {

using zop::encoder::SharedBytes;

constexpr size_t kRecordSize = 3;

struct Analysed {
  bool decoded = false;
  std::vector<uint8_t> token_file;
};

Analysed whole(const zop::fuzz::FuzzEntry& entry, std::span<const uint8_t> stream,
               const zop::codec::AnalysisSettings& analysis) {
  zop::codec::Decoder decoder;
  if (entry.use_dictionary) decoder.set_dictionary(stream.data(), stream.size());
  zop::fuzz::MemorySource source(stream);
  zop::codec::VectorSink token_file;
  const auto result =
      decoder.analyse_entry(source, {static_cast<uint32_t>(stream.size()), entry.original_length},
                            entry.format, analysis, token_file);
  return {result == zop::codec::DecodeResult::kOk, std::move(token_file.bytes)};
}

Analysed by_blocks(const zop::fuzz::FuzzEntry& entry, std::span<const uint8_t> stream,
                   const std::vector<uint64_t>& ends,
                   const zop::codec::AnalysisSettings& analysis) {
  SharedBytes bytes;
  bytes.append(stream.data(), stream.size());
  bytes.finish();
  SharedBytes records;
  zop::encoder::BlockEndRecords record(records);
  for (uint64_t end : ends) {
    const uint64_t at = end / 8;
    const uint8_t partial = end % 8 == 0 || at >= stream.size()
                                ? 0
                                : static_cast<uint8_t>(stream[at] & (0xFF00 >> (end % 8)));
    record.block_written(end, partial, 0);
  }
  records.finish();
  zop::codec::Decoder decoder;
  if (entry.use_dictionary) decoder.set_dictionary(stream.data(), stream.size());
  SharedBytes tokens;
  zop::encoder::SharedSink token_file(tokens);
  decoder.begin_blocks({zop::codec::kLengthOfSource, entry.original_length}, entry.format, analysis,
                       token_file);
  const bool decoded = zop::encoder::analyse_by_blocks(decoder, bytes, records);
  tokens.finish();
  return {decoded, tokens.bytes()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zop::fuzz::FuzzEntry entry;
  if (!zop::fuzz::take_entry(data, size, entry) || entry.stored_size == 0) return 0;
  zop::codec::AnalysisSettings analysis;
  analysis.extra_bit_charge = static_cast<int8_t>((data[3] >> 4) % 3 - 1);
  analysis.equal_run_threshold = (data[3] & 0x80) ? 10 : 64;

  const size_t count = entry.stored[0] & 0x7F;
  zop::codec::AnalysisSettings by_block_analysis = analysis;
  if (entry.stored[0] & 0x80) {
    by_block_analysis.token_piece_bytes = 4096;
    by_block_analysis.token_piece_per_block = true;
  }
  if (entry.stored_size < 1 + count * kRecordSize) return 0;
  std::vector<uint64_t> ends;
  int64_t end = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* field = entry.stored + 1 + i * kRecordSize;
    int32_t step = field[0] | field[1] << 8 | field[2] << 16;
    if (step & 0x800000) step -= 0x1000000;
    end = std::max<int64_t>(0, end + step);
    ends.push_back(static_cast<uint64_t>(end));
  }
  const std::span<const uint8_t> stream(entry.stored + 1 + count * kRecordSize,
                                        entry.stored_size - 1 - count * kRecordSize);

  const Analysed expected = whole(entry, stream, analysis);
  const Analysed got = by_blocks(entry, stream, ends, by_block_analysis);
  if (got.decoded != expected.decoded) std::abort();
  if (got.decoded ? got.token_file != expected.token_file
                  : got.token_file.size() < expected.token_file.size() ||
                        !std::equal(expected.token_file.begin(), expected.token_file.end(),
                                    got.token_file.begin())) {
    std::abort();
  }
  return 0;
}
