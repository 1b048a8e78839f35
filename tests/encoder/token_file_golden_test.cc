// Golden token files: the tokenising pass over inputs shaped like the usual
// corpora (text, a spreadsheet of fixed-width records, runs among binary
// noise), at the settings that steer the finder and the parse differently.
// The hashes were taken from the pass as first written; any change to the
// finder or the parse must leave every token file byte for byte as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/engine_settings.h"
#include "encoder/tokeniser.h"
#include "encoder/tokeniser_fixture.h"

namespace zop::encoder {
namespace {

using testing::MemorySink;
using testing::MemorySource;

class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  uint32_t below(uint32_t n) { return next() % n; }

 private:
  uint32_t state_;
};

// Words from a small vocabulary, the frequent ones far more often, in lines.
std::vector<uint8_t> text_like(size_t size) {
  Lcg rng(11);
  std::vector<std::string> words;
  for (int k = 0; k < 400; ++k) {
    std::string word;
    const uint32_t length = 2 + rng.below(8);
    for (uint32_t c = 0; c < length; ++c) word += static_cast<char>('a' + rng.below(26));
    words.push_back(word);
  }
  std::vector<uint8_t> out;
  uint32_t column = 0;
  while (out.size() < size) {
    const uint32_t r = rng.below(400);
    const std::string& word = words[r * r / 400];
    out.insert(out.end(), word.begin(), word.end());
    column += static_cast<uint32_t>(word.size()) + 1;
    if (column > 70) {
      out.push_back('\r');
      out.push_back('\n');
      column = 0;
    } else {
      out.push_back(' ');
    }
  }
  out.resize(size);
  return out;
}

// Rows of 13-byte cell records: a fixed type and size, the column, a format
// and the cell's number, which counts up row by row; now and then a cell holds
// a small random number instead. Nearly every earlier record agrees with the
// current one on many bytes and differs only in its number, so the triple
// chains are long and most of their entries fail late.
std::vector<uint8_t> spreadsheet_like(size_t size) {
  Lcg rng(23);
  std::vector<uint8_t> out;
  uint32_t row = 0;
  while (out.size() < size) {
    for (uint8_t column = 0; column < 6; ++column) {
      const uint32_t number = rng.below(10) == 0 ? rng.below(50) : row * 3 + column;
      const uint8_t record[13] = {0x00,
                                  0x00,
                                  0x03,
                                  0x03,
                                  0x00,
                                  column,
                                  0x05,
                                  0x00,
                                  0x09,
                                  0x00,
                                  0x42,
                                  static_cast<uint8_t>(number),
                                  static_cast<uint8_t>(number >> 8)};
      out.insert(out.end(), record, record + 13);
    }
    ++row;
  }
  out.resize(size);
  return out;
}

// Runs of varied lengths (some beyond word_size) among random bytes and
// repeated random blocks near and far.
std::vector<uint8_t> runs_and_noise(size_t size) {
  Lcg rng(37);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    switch (rng.below(4)) {
      case 0: {
        // The byte is drawn before the length (the order the hashes were taken in).
        const auto value = static_cast<uint8_t>(rng.below(3) * 0x7F);
        const uint32_t length = 1 + rng.below(rng.below(10) == 0 ? 1500 : 40);
        out.insert(out.end(), length, value);
        break;
      }
      case 1:
        for (uint32_t k = rng.below(200); k > 0; --k)
          out.push_back(static_cast<uint8_t>(rng.next()));
        break;
      default:
        if (out.size() > 2000) {
          const size_t distance =
              1 + rng.below(static_cast<uint32_t>(std::min<size_t>(out.size(), 70000)));
          const uint32_t length = 3 + rng.below(rng.below(6) == 0 ? 900 : 30);
          for (uint32_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
        }
        break;
    }
  }
  out.resize(size);
  return out;
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

uint64_t token_file_hash(const std::vector<uint8_t>& input, const EngineSettings& settings,
                         const std::vector<uint8_t>& dictionary = {}) {
  MemorySource source(input);
  MemorySink sink;
  NoProgressOutput progress;
  tokenise(source, settings, dictionary, sink, progress);
  return fnv1a(sink.bytes);
}

struct Setting {
  const char* name;
  EngineSettings settings;
};

std::vector<Setting> settings_table() {
  std::vector<Setting> table;
  table.push_back({"default", {}});
  EngineSettings m1;
  apply_method(m1, '1');
  table.push_back({"-m1", m1});
  EngineSettings e4;
  e4.dictionary_size = 4;
  table.push_back({"-e4", e4});
  EngineSettings hc100;
  hc100.format.word_size = 100;
  table.push_back({"-hc100", hc100});
  EngineSettings p1;
  apply_preset_1(p1);
  table.push_back({"-1", p1});
  EngineSettings p2;
  apply_preset_2(p2);
  table.push_back({"-2", p2});
  EngineSettings h5;
  h5.engine_h5 = 20;
  table.push_back({"-h5 20", h5});
  return table;
}

struct Input {
  const char* name;
  std::vector<uint8_t> bytes;
  std::vector<uint64_t> hashes;  // one per setting of settings_table()
};

TEST(TokenFileGolden, CorpusShapedInputsKeepTheirTokenFiles) {
  const std::vector<Setting> settings = settings_table();
  const std::vector<Input> inputs = {
      {"text",
       text_like(150000),
       {11852048509031931579ull, 5111725588609590705ull, 8666850492177559435ull,
        11852048509031931579ull, 17181473301857468901ull, 14005107597378995829ull,
        592197613571269525ull}},
      {"spreadsheet",
       spreadsheet_like(100000),
       {6751352677841222775ull, 4980457924939169437ull, 9569778751786495051ull,
        6751352677841222775ull, 3519015766481206703ull, 10953894720813745159ull,
        3756828244536798047ull}},
      {"runs and noise",
       runs_and_noise(150000),
       {10084692365030475458ull, 7758203145769339762ull, 16440005759857035465ull,
        10635801051391751672ull, 5387967904057010069ull, 12437506626352702716ull,
        5203374717231766734ull}},
  };
  for (const Input& input : inputs) {
    for (size_t k = 0; k < settings.size(); ++k) {
      EXPECT_EQ(token_file_hash(input.bytes, settings[k].settings), input.hashes[k])
          << input.name << " at " << settings[k].name;
    }
  }
}

TEST(TokenFileGolden, PresetDictionaryKeepsTheTokenFile) {
  const std::vector<uint8_t> text = text_like(90000);
  const std::vector<uint8_t> dictionary(text.begin(), text.begin() + 70000);
  const std::vector<uint8_t> input(text.begin() + 70000, text.end());
  EXPECT_EQ(token_file_hash(input, {}, dictionary), 12749786420222243745ull);
}

}  // namespace
}  // namespace zop::encoder
