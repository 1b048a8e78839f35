// Writes the seed corpus of every fuzz target, made by the project's own
// code: streams from the encoder, archives from the test fixture builder,
// list files from the selection list, command texts from the README's
// examples. Usage: make_fuzz_seeds <directory>; it writes
// <directory>/<target>/seed-<n> for each target.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "catalogue/selection_list.h"
#include "codec/memory_io.h"
#include "encoder/block_encoder.h"
#include "encoder/compress.h"
#include "encoder/engine_settings.h"
#include "encoder/tokeniser.h"
#include "round_trip_input.h"
#include "services/garbling.h"
#include "support/archive_builder.h"

namespace {

using namespace zop;
using Bytes = std::vector<uint8_t>;

// --- Sample data -------------------------------------------------------------------

std::string text(size_t n) {
  // The draw in the loop below is taken modulo 11, the number of words here, so the two must
  // change together. "and " stands twice and so comes up about twice as often as the others.
  static const char* const kWords[] = {"the ", "archive ", "holds ", "every ", "file ",   "and ",
                                       "its ", "path, ",   "name ",  "and ",   "date\r\n"};
  // The fixed seed makes every call give the same sequence, so text(300) is the first 300 bytes of
  // text(4000), and two equal calls joined around noise give the encoder a far repeat.
  std::mt19937 rng(7);
  std::string out;
  while (out.size() < n) out += kWords[rng() % 11];
  // The loop stops at or past n with a whole word, so this cuts the last word to give exactly n
  // bytes.
  out.resize(n);
  return out;
}

// Builds 7-byte records: a counter that wraps after 255, five zeros and a value from 0 to 7. About
// one record in twenty is followed by 200 bytes of 0x0F, which shifts the records after it.
std::string binary(size_t n) {
  std::mt19937 rng(3);
  std::string out;
  for (uint32_t record = 0; out.size() < n; ++record) {
    out += static_cast<char>(record);
    out += std::string(5, '\0');
    out += static_cast<char>(rng() % 8);
    if (rng() % 20 == 0) out += std::string(200, '\x0F');  // the alias byte in runs
  }
  out.resize(n);
  return out;
}

// Keeps the low byte of each draw, which leaves the encoder next to nothing to match.
std::string noise(size_t n) {
  std::mt19937 rng(11);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

// Built once, on the first call, and shared by reference. The order matters: archives() takes
// index 4 for the run of 0x0F, and write_round_trip_seeds pairs its settings with samples by
// index.
const std::vector<std::string>& samples() {
  static const std::vector<std::string> kSamples = {"A",
                                                    text(300),
                                                    text(4000),
                                                    binary(3000),
                                                    std::string(5000, '\x0F'),
                                                    noise(600),
                                                    text(1500) + noise(200) + text(1500)};
  return kSamples;
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Takes the stream field without asking what compress_entry chose to keep, since the codec targets
// need a stream to decode and not the stored data.
Bytes stream_of(const std::string& data, const encoder::EngineSettings& settings) {
  return encoder::compress_entry(bytes_of(data), settings).stream;
}

// --- Writing -------------------------------------------------------------------------

class SeedWriter {
 public:
  // The root comes first because mkdir makes one level only; the root's own parent must exist. The
  // results are not checked, so directories left by an earlier run are simply used again.
  SeedWriter(std::string root, const std::string& target) : directory_(root + "/" + target) {
    mkdir(root.c_str(), 0755);
    mkdir(directory_.c_str(), 0755);
  }
  void write(const Bytes& bytes) {
    // The number goes up before the file is opened, so a failed open uses up its number. A second
    // run starts again at 0 and overwrites the files of the same name.
    const std::string name = directory_ + "/seed-" + std::to_string(count_++);
    FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) {
      std::perror(name.c_str());
      return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // For targets whose first input byte is a choice of settings and whose remaining bytes are the
  // data.
  void write(uint8_t first, const std::string& rest) {
    Bytes bytes = {first};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    write(bytes);
  }

 private:
  std::string directory_;
  int count_ = 0;
};

// --- The codec targets ----------------------------------------------------------------

// The decode and analysis targets: a choice byte (old format, word size and
// pair-split threshold as fuzz_input.h reads them), 20 bits of original
// length, the stream.
struct CodecSetting {
  // Bit 0 is the old format, bit 1 the dictionary (clear in all the settings below), bits 2 and 3
  // index the word sizes 512, 316, 3 and 65535, and the high four bits h give the threshold 2 + 4
  // * h. For 0x14 that is word size 316 and threshold 2 + 4 * 1 = 6.
  uint8_t choice;
  // Must give the encoder the same values that the choice byte gives the target; otherwise the
  // target would decode the stream under settings it was not written with.
  void (*apply)(encoder::EngineSettings&);
};

const std::vector<CodecSetting>& codec_settings() {
  // The first setting changes nothing, so it relies on the defaults of EngineSettings matching
  // 0x50.
  static const std::vector<CodecSetting> kSettings = {
      {0x50, [](encoder::EngineSettings&) {}},  // 512, threshold 22
      {0x51,
       [](encoder::EngineSettings& s) {  // old format, threshold 6
         encoder::apply_preset_0(s);
         // The high four bits of 0x51 are 5, so the target uses 2 + 4 * 5 = 22, and the encoder is
         // given the same. Set after the preset, so that this value stands.
         s.format.engine_hz = 22;
       }},
      {0x14,
       [](encoder::EngineSettings& s) {  // 316, threshold 6
         // The method goes first, so that the word size and threshold set after it stand whatever
         // it puts there.
         encoder::apply_method(s, '1');
         s.format.word_size = 316;
         s.format.engine_hz = 6;
       }},
      {0x08,
       [](encoder::EngineSettings& s) {  // 3, threshold 2
         s.format.word_size = 3;
         s.format.engine_hz = 2;
       }},
      {0xFC,
       [](encoder::EngineSettings& s) {  // 65535, threshold 62
         s.format.word_size = 65535;
         s.format.engine_hz = 62;
       }},
  };
  return kSettings;
}

// Writes one seed for each pair of setting and sample. Both targets that use it read their input
// with take_entry, so the same layout serves them.
void write_codec_seeds(const std::string& root, const std::string& target) {
  SeedWriter seeds(root, target);
  for (const CodecSetting& setting : codec_settings()) {
    for (const std::string& data : samples()) {
      encoder::EngineSettings settings;
      setting.apply(settings);
      Bytes stream = stream_of(data, settings);
      const uint32_t length = static_cast<uint32_t>(data.size());
      // The length goes in least significant byte first: 4000 is 0x0FA0 and gives A0 0F 00. The
      // target takes only 20 bits, and the samples are far shorter, so the high half of the last
      // byte stays 0; the analysis target reads that as a charge of -1 and a threshold of 64.
      Bytes seed = {setting.choice, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                    static_cast<uint8_t>(length >> 16)};
      seed.insert(seed.end(), stream.begin(), stream.end());
      seeds.write(seed);
    }
  }
}

// The block-by-block analysis: the same first 4 bytes (the analysis at its
// first pass's charge), the block ends of a trial stream as the encoder
// reports them, then the stream. The blocks are kept short (a wide capacity
// margin), so that the streams have many.
class EndDistances final : public encoder::BlockEncoder::BlockEnds {
 public:
  void block_written(uint64_t end_bit, uint8_t, uint64_t) override {
    // The target adds up signed 24-bit steps, so the distance from the last end is stored and not
    // the end itself. Ends at bits 1000 and 1500 give the steps 1000 and 500, stored as E8 03 00
    // and F4 01 00. A step has to stay below 2^23 to be read back as positive.
    const uint64_t step = end_bit - last_;
    last_ = end_bit;
    for (int i = 0; i < 3; ++i) bytes.push_back(static_cast<uint8_t>(step >> (8 * i)));
    ++count;
  }
  Bytes bytes;
  size_t count = 0;

 private:
  uint64_t last_ = 0;
};

void write_blockwise_seeds(const std::string& root) {
  SeedWriter seeds(root, "blockwise_analysis_fuzz");
  const std::vector<std::string> data = {text(300), text(30000), binary(20000),
                                         text(8000) + noise(2000) + text(8000)};
  for (const CodecSetting& setting : codec_settings()) {
    for (size_t i = 0; i < data.size(); ++i) {
      // Becomes the top bit of the count byte, which makes the target hand its token file on in
      // pieces. It only changes the seed, not how the stream is made here.
      const bool pieces = i % 2 == 1;  // the token file handed on as the passes do
      encoder::EngineSettings settings;
      setting.apply(settings);
      settings.block_margin = 64535;
      const Bytes source = bytes_of(data[i]);
      codec::MemorySource input(source);
      codec::VectorSink tokens;
      encoder::NoProgressOutput progress;
      encoder::tokenise(input, settings, {}, tokens, progress);
      codec::MemorySource token_file(tokens.bytes);
      // The tokenising pass has read the input through; the block encoder needs the same bytes
      // again from the start.
      input.seek(0);
      EndDistances ends;
      // The encoder reports to ends through this pointer while it encodes, so ends must outlive
      // the encode call, and its count and bytes are complete only after it.
      encoder::BlockEncoder block_encoder(settings, progress, {.block_ends = &ends});
      codec::VectorSink stream;
      block_encoder.encode({token_file, input, source.size(), {}}, stream);
      // The count has only the low 7 bits of its byte; 128 blocks or more would run into the flag
      // above them, so such a stream gives no seed.
      if (ends.count > 0x7F) continue;
      const uint32_t length = static_cast<uint32_t>(source.size());
      // The 0x20 sits above the 20 length bits: the target computes 2 % 3 - 1 = 1 as the charge,
      // and the clear top bit gives the threshold 64. A length of 30000 gives 30 75 20.
      Bytes seed = {setting.choice, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                    static_cast<uint8_t>(0x20 | length >> 16),
                    static_cast<uint8_t>((pieces ? 0x80 : 0) | ends.count)};
      // The records must come before the stream, because the target finds the stream by skipping 3
      // bytes for each block counted.
      seed.insert(seed.end(), ends.bytes.begin(), ends.bytes.end());
      seed.insert(seed.end(), stream.bytes.begin(), stream.bytes.end());
      seeds.write(seed);
    }
  }
}

void write_round_trip_seeds(const std::string& root) {
  SeedWriter seeds(root, "round_trip_fuzz");
  // Nine setting bytes each (see round_trip_input.h).
  const std::vector<Bytes> settings = {
      {7, 0, 0, 0, 0, 0, 0, 0, 0},           // defaults
      {0x40, 0, 0, 0, 0, 0, 0, 0, 0},        // -c
      {0x00, 0, 0, 0, 0, 0, 0, 0, 0},        // -m1
      {0x02, 4, 1, 0, 0, 0, 0, 0, 0},        // -m3 -hc100 -e4
      {0x0F, 0, 0, 0, 1, 0, 0, 0, 0},        // -0 -z0
      {0x17, 0, 0, 3, 0, 6, 0, 0, 0},        // -1 -t5 -h5
      {0x27, 0x19, 0, 0, 0, 0, 0, 0, 0},     // -2 -hc2 -hz
      {0x87, 0, 0, 0, 0, 0, 8, 0x0E, 1},     // solid, dictionary, 3 pieces, 2 copies
      {0x07, 7, 0, 0, 0, 0, 0x84, 0x05, 0},  // -hc65535, dictionary before data, 2 pieces
      {7, 0, 0, 0, 0, 0, 0, 0, 4},           // -hx
      {0x8F, 4, 0, 0, 0, 0, 8, 0x0E, 5},     // -hx -0 -hc100, solid, dictionary, 3 pieces
  };
  for (size_t i = 0; i < settings.size(); ++i) {
    Bytes seed = settings[i];
    // The offset of one starts the first row at text(300) and not at the single byte "A". With
    // seven samples the index wraps, so the seventh row gets "A" and the eighth text(300) again.
    const std::string& data = samples()[(i + 1) % samples().size()];
    seed.insert(seed.end(), data.begin(), data.end());
    seeds.write(seed);
  }
}

void write_tokenise_seeds(const std::string& root) {
  SeedWriter seeds(root, "tokenise_fuzz");
  const std::vector<Bytes> settings = {
      {0xFF, 0x01, 60, 9, 0, 0, 0, 0},   // defaults' shape
      {0x3B, 0x01, 2, 7, 33, 0, 1, 1},   // -hc316-like, -h5, dictionary from the input
      {0x00, 0x00, 0, 255, 3, 0, 0, 3},  // word size 1, four copies
  };
  // Each row of eight setting bytes is joined with each kind of data, giving nine seeds.
  for (size_t i = 0; i < settings.size(); ++i) {
    for (const std::string& data : {text(2000), binary(1200), noise(300)}) {
      Bytes seed = settings[i];
      seed.insert(seed.end(), data.begin(), data.end());
      seeds.write(seed);
    }
  }
}

// --- The archive targets ----------------------------------------------------------------

std::string compressed(const std::string& name, const std::string& data) {
  // The entry's data is the stream, so the original length has to be given separately, and the
  // checksum is taken over the data before compression.
  Bytes stream = stream_of(data, encoder::EngineSettings());
  return fixtures::entry(name)
      .data(std::string(stream.begin(), stream.end()))
      .original_length(static_cast<uint32_t>(data.size()))
      .checksum(fixtures::entry_checksum(data))
      .bytes();
}

std::string garbled_entry(const std::string& name, const std::string& data,
                          const std::string& password) {
  // Garbling works in place, so it is done on a copy: the checksum below needs the plain data. The
  // password must be set before the bytes are garbled.
  std::string stored = data;
  services::Garbler garbler;
  garbler.set_password(password);
  garbler.apply(reinterpret_cast<uint8_t*>(stored.data()), stored.size());
  return fixtures::entry(name)
      .flags(format::kFlagArchive | format::kFlagGarbled)
      .data(stored)
      .checksum(fixtures::entry_checksum(data))
      .bytes();
}

std::vector<std::string> archives() {
  using fixtures::entry;
  // The position in this list also decides the choice byte that write_archive_seeds pairs with
  // each archive. The empty one gives a seed of the choice byte alone.
  return {
      "",
      fixtures::build_archive({entry("A.TXT").data("alpha"), entry("B.TXT").data(text(100))}),
      fixtures::build_archive({entry("ONE.C").path("SUB\\").flags(0x80).data("one"),
                               entry("TWO.C").flags(0x80).data("two"),
                               entry("D.C").drive(3).path("\\DOC\\").flags(0x80).data("d"),
                               entry("NOEXT").flags(0x20).data("")}),
      compressed("TEXT.TXT", text(4000)) + compressed("BIN.DAT", binary(3000)) +
          fixtures::entry("RO.TXT").flags(0x21).data("read only").bytes(),
      garbled_entry("SECRET.TXT", "secret text", "SECRET") + compressed("RUN.DAT", samples()[4]),
      // A damaged stream and a header cut short.
      fixtures::entry("BAD.TXT").data(noise(50)).original_length(500).bytes() +
          fixtures::entry("CUT.TXT").data("cut").bytes().substr(0, 20),
  };
}

void write_archive_seeds(const std::string& root, const std::string& target) {
  SeedWriter seeds(root, target);
  uint8_t choice = 0;
  for (const std::string& archive : archives()) {
    seeds.write(choice, archive);
    // Varies the settings from archive to archive, wrapping at 256: the six archives get 00, 23,
    // D2, 3D, 54 and C7.
    choice = static_cast<uint8_t>(choice * 5 + 0x23);
  }
}

void write_list_file_seeds(const std::string& root) {
  SeedWriter seeds(root, "list_file_fuzz");
  catalogue::SelectionListSettings settings;
  for (size_t count : {1u, 5u, 40u}) {
    catalogue::SelectionList list(settings);
    for (size_t i = 0; i < count; ++i) {
      std::string path = i % 3 == 0 ? "" : "SUB\\DIR" + std::to_string(i) + "\\";
      list.add_line(static_cast<uint8_t>(i % 2 == 0 ? 0 : 3), path,
                    fixtures::dos_name("FILE" + std::to_string(i) + (i % 4 ? ".TXT" : "")),
                    catalogue::SpecificationKind::kInclusion);
    }
    const std::string bytes = list.file_bytes();
    seeds.write(Bytes(bytes.begin(), bytes.end()));
  }
}

// --- The start-up target ------------------------------------------------------------------

void write_options_seeds(const std::string& root) {
  SeedWriter seeds(root, "options_fuzz");
  const std::string list = "B.TXT\r\nSUB\\*.C\r\nC:\\DOC\\READ.ME\r\n";
  struct Seed {
    uint8_t choice;
    std::string text;
  };
  // The parts of a text are divided by zero bytes, added as single characters because a string
  // made from a literal would end at the first one. Each such sum must begin with a std::string;
  // two zeros in a row leave the middle part empty.
  const std::vector<Seed> texts = {
      {0x00, "L A"},
      {0x01, "-hs2 -ht3 A *.TXT -x*.BAK"},
      {0x00, std::string("A -r -s ARC SUB\\*.* -uL") + '\0' + "-p -y" + '\0' + list},
      {0x01, std::string("-q -hf A -uL -x-uL") + '\0' + '\0' + list},
      {0x00, std::string("E -gSecret -hwSUB -bC A -- -x *.*") + '\0' + "-gPW -m3"},
      {0x00, "X -o0NTAS -dL -jrhs -w+h -hc316 -hz20 -h0300 -e4 -t2 -z0 -v360 A C:\\DOC\\*.*"},
      {0x01, std::string("-haSUB A") + '\0' + "-+ -!"},
      {0x00, "D -2 -1 -0 -hn100 -hl200 -hp20 -huL -ho -hk -hb A ..\\UP\\?.*"},
  };
  for (const Seed& seed : texts) seeds.write(seed.choice, seed.text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <directory>\n");
    return 1;
  }
  const std::string root = argv[1];
  write_codec_seeds(root, "decode_fuzz");
  write_codec_seeds(root, "analysis_fuzz");
  write_blockwise_seeds(root);
  write_round_trip_seeds(root);
  write_tokenise_seeds(root);
  // The three archive targets get identical seeds, each in its own directory.
  write_archive_seeds(root, "archive_walk_fuzz");
  write_archive_seeds(root, "test_run_fuzz");
  write_archive_seeds(root, "recovery_walk_fuzz");
  write_list_file_seeds(root);
  write_options_seeds(root);
  return 0;
}
