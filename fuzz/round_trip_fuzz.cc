// Any bytes, compressed with settings drawn from the input (a method, the
// presets -0 -1 -2, -c, -hc, -hz, -e, -t, -z, -h5, -hx, a preset dictionary
// cut from the input, a solid chain of up to three pieces), then decoded by
// one decoder as a run would: the decoded bytes and their entry checksum must
// be those of the source, piece by piece. With -hx the strong method's own
// stream must decode to the piece as well, whether or not the passes keep it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "codec/decoder.h"
#include "codec/memory_io.h"
#include "encoder/compress.h"
#include "encoder/engine_settings.h"
#include "encoder/progress.h"
#include "encoder/strong_encoder.h"
#include "round_trip_input.h"
#include "services/checksum.h"

namespace {

using namespace zop;
using Bytes = std::vector<uint8_t>;

uint32_t checksum_of(std::span<const uint8_t> bytes) {
  services::EntryChecksum checksum;
  checksum.start();
  checksum.update(bytes.data(), bytes.size());
  return checksum.value();
}

// The checksum over the pieces the decoder delivers, as the extract path
// computes it.
class ChecksummingSink final : public codec::ByteSink {
 public:
  ChecksummingSink() { checksum.start(); }
  void write(const uint8_t* buffer, size_t count) override {
    checksum.update(buffer, count);
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  services::EntryChecksum checksum;
  Bytes bytes;
};

void check(bool condition) {
  if (!condition) std::abort();
}

// The strong method's stream for `piece` after `history`, decoded on its own.
void check_strong_stream(const Bytes& piece, const Bytes& history,
                         const encoder::EngineSettings& settings) {
  encoder::NoProgressOutput silent;
  codec::MemorySource source(piece);
  codec::VectorSink stream;
  encoder::StrongEncoder(settings, silent).encode({source, piece.size(), history}, stream);
  if (piece.empty() || stream.bytes.size() == piece.size()) return;  // kept as stored data
  codec::Decoder decoder;
  decoder.set_dictionary(history.data(), history.size());
  codec::MemorySource stored(stream.bytes);
  codec::VectorSink out;
  codec::EntryLengths lengths{static_cast<uint32_t>(stream.bytes.size()),
                              static_cast<uint32_t>(piece.size())};
  check(decoder.decode_entry(stored, lengths, settings.format, out) == codec::DecodeResult::kOk);
  check(out.bytes == piece);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RoundTripCase round_trip;
  if (!fuzz::take_round_trip(data, size, round_trip)) return 0;
  const encoder::EngineSettings& settings = round_trip.settings;

  codec::Decoder decoder;
  decoder.set_solid(round_trip.solid);
  decoder.set_dictionary(round_trip.dictionary.data(), round_trip.dictionary.size());
  Bytes history = round_trip.dictionary;
  for (const Bytes& piece : round_trip.pieces) {
    if (settings.strong_method && !settings.store_only)
      check_strong_stream(piece, history, settings);
    encoder::CompressedEntry entry = encoder::compress_entry(piece, settings, history);
    // What the archive holds: the data itself when no stream is shorter (a
    // stored entry leaves the history as it was, on both sides).
    const Bytes& kept = entry.kept == encoder::Kept::kStored ? piece : entry.stream;
    codec::MemorySource stored(kept);
    ChecksummingSink out;
    codec::EntryLengths lengths{static_cast<uint32_t>(kept.size()),
                                static_cast<uint32_t>(piece.size())};
    check(decoder.decode_entry(stored, lengths, settings.format, out) == codec::DecodeResult::kOk);
    check(out.bytes == piece);
    check(out.checksum.value() == checksum_of(piece));
    if (round_trip.solid) history = std::move(entry.history);
  }
  return 0;
}
