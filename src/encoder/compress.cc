/*
 * Runs two passes over the same bytes: the tokeniser produces a token file, then the block encoder
 * reads that file alongside the data and yields the stream. The window left by one entry can serve
 * as the dictionary of the next, which is how a chain is built.
 */
#include "encoder/compress.h"

#include "encoder/block_encoder.h"
#include "encoder/memory_io.h"
#include "encoder/tokeniser.h"

namespace zop::encoder {

CompressedEntry compress_entry(std::span<const uint8_t> data, const EngineSettings& settings,
                               std::span<const uint8_t> dictionary, ProgressOutput* progress) {
  NoProgressOutput silent;
  ProgressOutput& out = progress != nullptr ? *progress : silent;
  CompressedEntry entry;
  {
    MemorySource source(data);
    VectorSink token_sink;
    tokenise(source, settings, dictionary, token_sink, out);
    entry.token_file = std::move(token_sink.bytes);
  }
  MemorySource tokens(entry.token_file);
  // The second pass needs the data from its beginning again, hence a new source.
  MemorySource source(data);
  VectorSink stream;
  BlockEncoder encoder(settings, out);
  encoder.encode({tokens, source, data.size(), dictionary}, stream);
  entry.stream = std::move(stream.bytes);
  entry.window_export = encoder.window_export();
  return entry;
}

std::vector<CompressedEntry> compress_solid_chain(const std::vector<std::vector<uint8_t>>& files,
                                                  const EngineSettings& settings,
                                                  std::span<const uint8_t> dictionary) {
  std::vector<CompressedEntry> entries;
  std::vector<uint8_t> history(dictionary.begin(), dictionary.end());
  for (const std::vector<uint8_t>& file : files) {
    entries.push_back(compress_entry(file, settings, history));
    // A copy, so the entry keeps its own export. `history` may change only after compress_entry()
    // has returned, as the call reads it through a span.
    history = entries.back().window_export;
  }
  return entries;
}

}  // namespace zop::encoder
