// Runs the strong method alone (without the written method's passes) on each
// file named and checks that its stream decodes back to the file: prints the
// name and the stream's bytes, with MISMATCH (and exit status 1) where not.
//
//   zop_strong_bench <input>...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "codec/decoder.h"
#include "codec/memory_io.h"
#include "encoder/engine_settings.h"
#include "encoder/progress.h"
#include "encoder/strong_encoder.h"

int main(int argc, char** argv) {
  zop::encoder::EngineSettings settings;
  settings.strong_method = true;
  settings.no_progress = true;
  int status = 0;
  for (int a = 1; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    const std::vector<uint8_t> input{std::istreambuf_iterator<char>(in), {}};
    zop::encoder::NoProgressOutput silent;
    zop::encoder::StrongEncoder encoder(settings, silent);
    zop::codec::MemorySource source(input);
    zop::codec::VectorSink stream;
    encoder.encode({source, input.size()}, stream);
    zop::codec::MemorySource stored(stream.bytes);
    zop::codec::VectorSink out;
    zop::codec::Decoder decoder;
    zop::codec::EntryLengths lengths{static_cast<uint32_t>(stream.bytes.size()),
                                     static_cast<uint32_t>(input.size())};
    bool ok = decoder.decode_entry(stored, lengths, settings.format, out) ==
                  zop::codec::DecodeResult::kOk &&
              out.bytes == input;
    std::printf("%s %zu%s\n", argv[a], stream.bytes.size(), ok ? "" : " MISMATCH");
    if (!ok) status = 1;
  }
  return status;
}
