#include "encoder/tokeniser.h"

#include <vector>

#include "codec/token_file.h"

namespace zop::encoder {

// First cut: every byte is a literal. The match finder and the parse replace
// this body.
uint64_t tokenise(codec::ByteSource& source, const EngineSettings& settings,
                  std::span<const uint8_t> dictionary, codec::ByteSink& token_file,
                  ProgressOutput& progress, codec::ByteSink* source_tap) {
  (void)settings;
  (void)dictionary;
  (void)progress;
  codec::TokenWriter writer(token_file);
  std::vector<uint8_t> buffer(32768);
  uint64_t total = 0;
  for (;;) {
    size_t got = source.read(buffer.data(), buffer.size());
    if (got == 0) break;
    if (source_tap != nullptr) source_tap->write(buffer.data(), got);
    writer.literals(static_cast<uint32_t>(got));
    total += got;
    if (got < buffer.size()) break;
  }
  writer.finish();
  return total;
}

}  // namespace zop::encoder
