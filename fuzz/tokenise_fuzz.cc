// Any bytes, with settings drawn from the first bytes, through the tokenising
// pass: the token file must cover the input exactly, every match at least 3
// bytes long and no longer than what is left. The parse on its own thread
// and the match finder's tables kept from the inputs before must give the
// same token file. Must never crash or hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/memory_io.h"
#include "codec/token_file.h"
#include "encoder/tokeniser.h"

namespace {

constexpr size_t kSettingBytes = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSettingBytes) return 0;
  zop::encoder::EngineSettings settings;
  settings.format.word_size = static_cast<uint16_t>(1 + (data[0] | data[1] << 8) % 2048);
  settings.dictionary_size = static_cast<uint16_t>(4 + data[2] % 64);
  settings.engine_h0 = data[3];
  settings.engine_h5 = data[4] % 2 == 0 ? 0 : static_cast<uint8_t>(2 + data[4] % 61);
  const size_t dictionary_size = std::min<size_t>(data[5] | data[6] << 8, size - kSettingBytes);
  const uint8_t* input = data + kSettingBytes;
  const size_t input_size = size - kSettingBytes;
  // Repeat the input to reach the buffer slides and the 64 KiB window wrap.
  std::vector<uint8_t> source_bytes;
  const int copies = 1 + data[7] % 4;
  for (int k = 0; k < copies; ++k)
    source_bytes.insert(source_bytes.end(), input, input + input_size);

  zop::codec::MemorySource source(source_bytes);
  zop::codec::VectorSink sink;
  zop::encoder::NoProgressOutput progress;
  const uint64_t taken = zop::encoder::tokenise(
      source, settings, std::span<const uint8_t>(input, dictionary_size), sink, progress);
  if (taken != source_bytes.size()) std::abort();

  // The tables live from input to input, as a worker keeps them from file
  // to file.
  static zop::encoder::MatchFinder::Tables kept;
  for (const bool beside : {false, true}) {
    zop::codec::MemorySource again(source_bytes);
    zop::codec::VectorSink other;
    zop::encoder::tokenise(again, settings, std::span<const uint8_t>(input, dictionary_size), other,
                           progress, nullptr, zop::encoder::kTokenPieceBytes, beside,
                           beside ? nullptr : &kept);
    if (other.bytes != sink.bytes) std::abort();
  }

  const zop::codec::TokenFile file = zop::codec::parse_token_file(sink.bytes);
  uint64_t covered = 0;
  for (const zop::codec::TokenRecord& record : file.records) {
    covered += record.literal_count;
    if (record.match_length == 0) {
      if (record.literal_count != zop::codec::kContinuationCount) std::abort();
      continue;
    }
    if (record.match_length < 3) std::abort();
    covered += record.match_length;
    if (covered > taken) std::abort();
  }
  covered += file.final_count;
  if (covered != taken) std::abort();
  return 0;
}
