// Runs the tokenising pass alone over one file, as a whole process, and writes
// the token file: for timing the pass by itself and for checking that a change
// to the match finder or the parse leaves every token file as it was.
//
//   zop_tokenise_bench [setting ...] <input> <token-file>
//
// Settings, applied in order: -m<c> (method preset), -1, -2, -e<n>, -hc<n>,
// -h5:<n>, -dict:<file> (preset dictionary, its first 65,532 bytes).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/memory_io.h"
#include "encoder/engine_settings.h"
#include "encoder/progress.h"
#include "encoder/tokeniser.h"

namespace {

using zop::encoder::EngineSettings;

std::vector<uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool starts_with(const std::string& text, const char* prefix, std::string& rest) {
  const size_t n = std::strlen(prefix);
  if (text.compare(0, n, prefix) != 0) return false;
  rest = text.substr(n);
  return true;
}

uint16_t number(const std::string& text) {
  return static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// Returns false for a setting it does not know.
bool apply(const std::string& setting, EngineSettings& settings, std::vector<uint8_t>& dictionary) {
  std::string rest;
  if (setting == "-1") {
    zop::encoder::apply_preset_1(settings);
  } else if (setting == "-2") {
    zop::encoder::apply_preset_2(settings);
  } else if (starts_with(setting, "-dict:", rest)) {
    dictionary = read_file(rest.c_str());
  } else if (starts_with(setting, "-h5:", rest)) {
    settings.engine_h5 = static_cast<uint8_t>(number(rest));
  } else if (starts_with(setting, "-hc", rest)) {
    settings.format.word_size = number(rest);
  } else if (starts_with(setting, "-m", rest) && rest.size() == 1) {
    zop::encoder::apply_method(settings, rest[0]);
  } else if (starts_with(setting, "-e", rest)) {
    settings.dictionary_size = number(rest);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: zop_tokenise_bench [setting ...] <input> <token-file>\n", stderr);
    return 2;
  }
  EngineSettings settings;
  settings.no_progress = true;
  std::vector<uint8_t> dictionary;
  for (int k = 1; k < argc - 2; ++k) {
    if (!apply(argv[k], settings, dictionary)) {
      std::fprintf(stderr, "unknown setting %s\n", argv[k]);
      return 2;
    }
  }
  const std::vector<uint8_t> input = read_file(argv[argc - 2]);
  zop::codec::MemorySource source(input);
  zop::codec::VectorSink tokens;
  zop::encoder::NoProgressOutput progress;
  zop::encoder::tokenise(source, settings, dictionary, tokens, progress);
  std::ofstream out(argv[argc - 1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(tokens.bytes.data()),
            static_cast<std::streamsize>(tokens.bytes.size()));
  return out ? 0 : 1;
}
