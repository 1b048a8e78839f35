// Compresses or decompresses one file with the codec library, as a whole
// process, so that the comparison script can time it beside other
// compressors.
//
//   zop_codec_bench compress   <method> <input> <output>
//   zop_codec_bench decompress <method> <input> <output>
//
// <method> is "default" (method 5 with both optimisation passes), "c" (-c),
// "m1" (-m1) or "hx" (-hx, the strong method beside the default's passes). The compressed file
// holds the original length (4 bytes, little-endian) followed by the stream, so the decoder knows
// when to stop.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/memory_io.h"
#include "encoder/compress.h"
#include "encoder/engine_settings.h"

namespace {

using zop::encoder::EngineSettings;

std::vector<uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The decoded bytes go straight to the output file as the decoder hands
// them over, as an extracting program would write them.
class FileSink final : public zop::codec::ByteSink {
 public:
  explicit FileSink(const char* path) : out_(path, std::ios::binary) {}
  void write(const uint8_t* buffer, size_t count) override {
    out_.write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(count));
  }

 private:
  std::ofstream out_;
};

void write_file(const char* path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

EngineSettings settings_for(const std::string& method) {
  EngineSettings settings;
  if (method == "c") settings.compress_only = true;
  if (method == "m1") zop::encoder::apply_method(settings, '1');
  if (method == "hx") settings.strong_method = true;
  settings.no_progress = true;
  return settings;
}

int usage() {
  std::fputs("usage: zop_codec_bench compress|decompress default|c|m1|hx <input> <output>\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return usage();
  const std::string verb = argv[1];
  const EngineSettings settings = settings_for(argv[2]);
  std::vector<uint8_t> input = read_file(argv[3]);
  if (verb == "compress") {
    const zop::encoder::CompressedEntry entry = zop::encoder::compress_entry(input, settings);
    // What an archive holds: the data itself when no stream is shorter.
    const std::vector<uint8_t>& kept =
        entry.kept == zop::encoder::Kept::kStored ? input : entry.stream;
    std::vector<uint8_t> out(4);
    uint32_t n = static_cast<uint32_t>(input.size());
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(n >> (8 * i));
    out.insert(out.end(), kept.begin(), kept.end());
    write_file(argv[4], out);
    return 0;
  }
  if (verb == "decompress") {
    if (input.size() < 4) return 1;
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(input[i]) << (8 * i);
    zop::codec::MemorySource stored(std::span<const uint8_t>(input).subspan(4));
    FileSink out(argv[4]);
    zop::codec::Decoder decoder;
    zop::codec::EntryLengths lengths{static_cast<uint32_t>(input.size() - 4), n};
    if (decoder.decode_entry(stored, lengths, settings.format, out) !=
        zop::codec::DecodeResult::kOk)
      return 1;
    return 0;
  }
  return usage();
}
