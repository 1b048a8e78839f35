// Round trips: every stream the encoder writes decodes, with the project's
// decoder and the same format settings, back to the source bytes. One table
// of data crossed with one table of settings.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "encoder/compress.h"
#include "encoder/engine_settings.h"
#include "encoder/round_trip_fixture.h"

namespace zop::encoder {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::DataCase;
using testing::decode;
using testing::SettingsCase;

Bytes text(size_t n) {
  static const char* const kWords[] = {"the ", "block ",  "encoder ", "writes ",
                                       "a ",   "stream ", "of ",      "symbols, ",
                                       "and ", "every ",  "window ",  "\r\n"};
  std::mt19937 rng(1);
  Bytes out;
  while (out.size() < n) {
    const char* w = kWords[rng() % 12];
    for (const char* c = w; *c && out.size() < n; ++c) out.push_back(static_cast<uint8_t>(*c));
  }
  return out;
}

Bytes random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// Structured binary: small records with counters, zero padding and noise.
Bytes binary(size_t n) {
  std::mt19937 rng(5);
  Bytes out;
  for (uint32_t record = 0; out.size() < n; ++record) {
    out.push_back(static_cast<uint8_t>(record));
    out.push_back(static_cast<uint8_t>(record >> 8));
    for (int i = 0; i < 6; ++i) out.push_back(0);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(rng() % 8));
    if (rng() % 50 == 0) out.insert(out.end(), 300, 0xFF);
  }
  out.resize(n);
  return out;
}

Bytes long_runs(size_t n) {
  Bytes out;
  for (int value = 0; out.size() < n; value = (value + 37) & 0xFF) {
    out.insert(out.end(), 1000 + value * 97, static_cast<uint8_t>(value));
  }
  out.resize(n);
  return out;
}

// The byte 0x0F everywhere, and later the bytes that become the alias.
Bytes alias_bytes(size_t n) {
  std::mt19937 rng(9);
  Bytes out;
  while (out.size() < n) {
    uint32_t r = rng() % 10;
    out.push_back(r < 3   ? 0x0F
                  : r < 5 ? static_cast<uint8_t>(rng() % 4)
                          : static_cast<uint8_t>('a' + r));
  }
  return out;
}

// A block of `block` random bytes, repeated at a gap of `gap` bytes.
Bytes repeated_block(size_t block, size_t gap, int copies) {
  Bytes unit = random_bytes(block, 3);
  Bytes filler = random_bytes(gap, 4);
  Bytes out;
  for (int i = 0; i < copies; ++i) {
    out.insert(out.end(), unit.begin(), unit.end());
    out.insert(out.end(), filler.begin(), filler.end());
  }
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes mixed(size_t n) {
  Bytes out = text(n / 3);
  Bytes b = binary(n / 3);
  out.insert(out.end(), b.begin(), b.end());
  Bytes r = random_bytes(n - out.size(), 6);
  out.insert(out.end(), r.begin(), r.end());
  return out;
}

const std::vector<DataCase>& data_cases() {
  static const std::vector<DataCase> cases = {
      {"OneByte", [] { return Bytes{0x41}; }},
      {"ThreeBytes",
       [] {
         return Bytes{0x0F, 0x0F, 0x0F};
       }},
      {"FiftyEqual", [] { return Bytes(50, 'x'); }},
      {"Text", [] { return text(30000); }},
      {"Binary", [] { return binary(40000); }},
      {"LongRuns", [] { return long_runs(150000); }},
      {"HugeRunOf0F", [] { return Bytes(200000, 0x0F); }},  // matches of 65535
      {"AliasBytes", [] { return alias_bytes(20000); }},
      {"Random", [] { return random_bytes(70000, 2); }},
      // A block beyond word_size (512) repeated nearer and farther than
      // 32768 + length / 2.
      {"RepeatedNear", [] { return repeated_block(2000, 30000, 3); }},
      {"RepeatedFar", [] { return repeated_block(2000, 32000, 3); }},
      {"Exactly65535", [] { return text(65535); }},
      {"Exactly65536", [] { return binary(65536); }},
      {"Exactly65537", [] { return alias_bytes(65537); }},
      {"TwoMegabytes", [] { return mixed(2 << 20); }},
  };
  return cases;
}

const std::vector<SettingsCase>& settings_cases() {
  static const std::vector<SettingsCase> cases = {
      {"Default", [](EngineSettings&) {}},
      {"M1", [](EngineSettings& s) { apply_method(s, '1'); }},
      {"M2", [](EngineSettings& s) { apply_method(s, '2'); }},
      {"M3", [](EngineSettings& s) { apply_method(s, '3'); }},
      {"M4", [](EngineSettings& s) { apply_method(s, '4'); }},
      {"Preset1", [](EngineSettings& s) { apply_preset_1(s); }},
      {"Preset2", [](EngineSettings& s) { apply_preset_2(s); }},
      {"OldFormat", [](EngineSettings& s) { apply_preset_0(s); }},
      {"Hc100", [](EngineSettings& s) { s.format.word_size = 100; }},
      // Every near match kept out of the window.
      {"Hc1", [](EngineSettings& s) { s.format.word_size = 1; }},
      // Distance costs above most gains: blocks end without cut points.
      {"H0Is255", [](EngineSettings& s) { s.engine_h0 = 255; }},
      {"Hz2", [](EngineSettings& s) { s.format.engine_hz = 2; }},
      {"E4", [](EngineSettings& s) { s.dictionary_size = 4; }},
      {"T2", [](EngineSettings& s) { s.division_size = 2; }},
      {"Z0", [](EngineSettings& s) { s.main_size = 255; }},
      {"Z1", [](EngineSettings& s) { s.main_size = 0; }},
      {"H5Is6", [](EngineSettings& s) { s.engine_h5 = 6; }},
      {"H5Is20", [](EngineSettings& s) { s.engine_h5 = 20; }},
      {"H5Is62", [](EngineSettings& s) { s.engine_h5 = 62; }},
  };
  return cases;
}

// A stream as long as the data would be taken as stored data by the
// decoder; the add command stores such entries, so there is nothing to test.
// An empty entry has no stream and decodes to nothing.
bool decodable(const Bytes& stream, size_t original_length) {
  return stream.size() != original_length || original_length == 0;
}

TEST(RoundTripTest, EveryDataCaseUnderEverySettingDecodesToTheSource) {
  for (const DataCase& data_case : data_cases()) {
    const Bytes data = data_case.make();
    for (const SettingsCase& settings_case : settings_cases()) {
      if (data.size() > 100000 && settings_case.name != "Default" && settings_case.name != "M1" &&
          settings_case.name != "OldFormat" && settings_case.name != "Preset1") {
        continue;  // the large case under a few settings only, to stay fast
      }
      SCOPED_TRACE(data_case.name + " / " + settings_case.name);
      EngineSettings settings;
      settings_case.apply(settings);
      CompressedEntry entry = compress_entry(data, settings);
      if (!decodable(entry.stream, data.size())) continue;
      codec::Decoder decoder;
      Bytes decoded = decode(entry.stream, data.size(), settings.format, decoder);
      ASSERT_EQ(decoded.size(), data.size());
      ASSERT_TRUE(decoded == data);
    }
  }
}

TEST(RoundTripTest, PresetDictionaryIsReachedFromTheFirstByte) {
  // Random data copied from the dictionary (only its first 65532 bytes
  // count): without it nothing would compress.
  Bytes dictionary = random_bytes(70000, 12);
  Bytes data = concat({Bytes(dictionary.begin() + 60000, dictionary.begin() + 65532),
                       Bytes(dictionary.begin(), dictionary.begin() + 15000), text(5000)});
  for (const SettingsCase& settings_case : settings_cases()) {
    SCOPED_TRACE(settings_case.name);
    EngineSettings settings;
    settings_case.apply(settings);
    CompressedEntry entry = compress_entry(data, settings, dictionary);
    EXPECT_LT(entry.stream.size(), 3000u);
    codec::Decoder decoder;
    decoder.set_dictionary(dictionary.data(), dictionary.size());
    ASSERT_TRUE(decode(entry.stream, data.size(), settings.format, decoder) == data);
  }
}

TEST(RoundTripTest, SolidChainDecodesEntryAfterEntryInOneWindow) {
  const std::vector<Bytes> files = {
      text(20000),      binary(30000),     {},
      text(9000),       alias_bytes(5000), repeated_block(1500, 20000, 2),
      alias_bytes(5000)};
  for (bool with_dictionary : {false, true}) {
    SCOPED_TRACE(with_dictionary);
    Bytes dictionary = with_dictionary ? binary(10000) : Bytes{};
    EngineSettings settings;
    std::vector<CompressedEntry> entries = compress_solid_chain(files, settings, dictionary);
    ASSERT_EQ(entries.size(), files.size());
    codec::Decoder decoder;
    decoder.set_solid(true);
    if (with_dictionary) decoder.set_dictionary(dictionary.data(), dictionary.size());
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(decodable(entries[i].stream, files[i].size()));
      ASSERT_TRUE(decode(entries[i].stream, files[i].size(), settings.format, decoder) == files[i]);
    }
    // The last file repeats one in the history: a few long matches.
    EXPECT_LT(entries.back().stream.size(), 100u);
  }
}

}  // namespace
}  // namespace zop::encoder
