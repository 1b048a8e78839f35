/*
 * Compresses one entry in memory by alternating encoding and analysis. Tokenising gives the first
 * token list; an encode turns tokens and data into a stream, and an analysis decodes a stream into
 * the token list for the next encode. The passes hand over nothing but byte vectors and build
 * their own sources and sinks, so each reads from the first byte.
 */
#include "encoder/optimised_compress.h"

#include <string>

#include "codec/decoder.h"
#include "encoder/block_encoder.h"
#include "encoder/memory_io.h"
#include "encoder/tokeniser.h"

namespace zop::encoder {

namespace {

struct Pass {
  std::vector<uint8_t> stream;
  std::vector<uint8_t> window;
};

Pass encode(std::span<const uint8_t> data, const std::vector<uint8_t>& tokens,
            const EngineSettings& settings, std::span<const uint8_t> dictionary,
            ProgressOutput& progress) {
  MemorySource token_source(tokens);
  MemorySource source(data);
  VectorSink stream;
  BlockEncoder encoder(settings, progress);
  encoder.encode({token_source, source, data.size(), dictionary}, stream);
  return {std::move(stream.bytes), encoder.window_export()};
}

std::vector<uint8_t> analyse(const std::vector<uint8_t>& stream, std::span<const uint8_t> data,
                             const EngineSettings& settings, std::span<const uint8_t> dictionary,
                             int8_t charge) {
  codec::Decoder decoder;
  decoder.set_dictionary(dictionary.data(), dictionary.size());
  MemorySource source(stream);
  VectorSink tokens;
  codec::AnalysisSettings analysis = settings.analysis;
  analysis.extra_bit_charge = charge;
  // Both lengths are held in 32 bits, which limits the stream and the data to less than 4 GiB
  // each.
  codec::EntryLengths lengths{static_cast<uint32_t>(stream.size()),
                              static_cast<uint32_t>(data.size())};
  decoder.analyse_entry(source, lengths, settings.format, analysis, tokens);
  return std::move(tokens.bytes);
}

}  // namespace

OptimisedEntry compress_entry_optimised(std::span<const uint8_t> data,
                                        const EngineSettings& settings,
                                        std::span<const uint8_t> dictionary,
                                        ProgressOutput* progress) {
  NoProgressOutput silent;
  // A null progress becomes a silent output, so the passes print without testing for it.
  ProgressOutput& out = progress != nullptr ? *progress : silent;
  std::vector<uint8_t> tokens;
  {
    MemorySource source(data);
    VectorSink token_sink;
    tokenise(source, settings, dictionary, token_sink, out);
    tokens = std::move(token_sink.bytes);
  }
  OptimisedEntry entry;
  std::vector<uint8_t> trial;
  if (!settings.compress_only) {
    int8_t charge = settings.preset_1 ? 0 : 1;
    Pass first = encode(data, tokens, settings, dictionary, out);
    entry.trial_lengths[0] = first.stream.size();
    out.print(std::to_string(first.stream.size()) + ";");
    tokens = analyse(first.stream, data, settings, dictionary, charge);
    Pass second = encode(data, tokens, settings, dictionary, out);
    entry.trial_lengths[1] = second.stream.size();
    out.print(std::to_string(second.stream.size()) + ";");
    if (second.stream.size() < first.stream.size()) {
      trial = std::move(second.stream);
    } else {
      trial = std::move(first.stream);
      // No gain, or a tie, lowers the charge from 1 to 0 or from 0 to -1. The first stream is then
      // analysed a second time, and only the changed charge lets the tokens differ from those of
      // the second pass.
      --charge;
    }
    tokens = analyse(trial, data, settings, dictionary, charge);
  }
  Pass final_pass = encode(data, tokens, settings, dictionary, out);
  entry.final_length = final_pass.stream.size();
  entry.window_export = std::move(final_pass.window);
  // The trial is empty when the passes were skipped, and without the first test its size 0 would
  // beat the real stream. On equal lengths the final stream is kept.
  if (!settings.compress_only && trial.size() < final_pass.stream.size()) {
    entry.stream = std::move(trial);
    entry.trial_kept = true;
  } else {
    entry.stream = std::move(final_pass.stream);
  }
  return entry;
}

}  // namespace zop::encoder
