// Any stream bytes through the analysis decode. Besides never crashing or
// hanging, its token file must account for exactly the bytes the extract
// path decodes from the same stream when both succeed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/decoder.h"
#include "codec/memory_io.h"
#include "codec/token_file.h"
#include "fuzz_input.h"

using zop::codec::VectorSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zop::fuzz::FuzzEntry entry;
  if (!zop::fuzz::take_entry(data, size, entry)) return 0;
  zop::codec::EntryLengths lengths{static_cast<uint32_t>(entry.stored_size),
                                   entry.original_length};
  // Equal lengths take the extract path's copy; the analysis has no such path.
  if (lengths.stored_length == lengths.original_length) return 0;
  zop::codec::AnalysisSettings analysis;
  analysis.extra_bit_charge = static_cast<int8_t>((data[3] >> 4) % 3 - 1);
  analysis.equal_run_threshold = (data[3] & 0x80) ? 10 : 64;

  // Both decoders live across inputs, as in a run; their windows go through
  // the same bytes.
  static zop::codec::Decoder analyser;
  zop::fuzz::MemorySource stream({entry.stored, entry.stored_size});
  VectorSink token_file;
  auto analysed = analyser.analyse_entry(stream, lengths, entry.format, analysis, token_file);

  static zop::codec::Decoder extractor;
  zop::fuzz::MemorySource again({entry.stored, entry.stored_size});
  zop::fuzz::CountingSink bytes;
  auto extracted = extractor.decode_entry(again, lengths, entry.format, bytes);

  if (analysed != extracted) std::abort();
  if (analysed == zop::codec::DecodeResult::kOk) {
    zop::codec::TokenFile file = zop::codec::parse_token_file(token_file.bytes);
    uint64_t total = file.final_count;
    for (const auto& record : file.records) total += record.literal_count + record.match_length;
    if (total != bytes.bytes) std::abort();
  }
  return 0;
}
