// The strong method's streams decode, with the project's decoder at the same
// format settings, back to their source; they keep every match inside the
// window, carry the alias and the last distance across blocks, and hand on
// the window for a solid chain.
#include "encoder/strong_encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/memory_io.h"
#include "encoder/compress.h"
#include "encoder/engine_settings.h"
#include "encoder/round_trip_fixture.h"

namespace zop::encoder {
namespace {

using Bytes = std::vector<uint8_t>;
using codec::MemorySource;
using codec::VectorSink;
using testing::DataCase;
using testing::decode;
using testing::SettingsCase;

Bytes strong_stream(const Bytes& data, const EngineSettings& settings, const Bytes& dictionary = {},
                    Bytes* window = nullptr) {
  NoProgressOutput silent;
  MemorySource source(data);
  VectorSink sink;
  StrongEncoder encoder(settings, silent);
  uint64_t written = encoder.encode({source, data.size(), dictionary}, sink);
  EXPECT_EQ(written, sink.bytes.size());
  if (window != nullptr) *window = encoder.window_export();
  return sink.bytes;
}

// Sentences from a small vocabulary: many short matches at varied distances.
Bytes sentences(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"archive ", "entry ", "window ",  "distance ", "the ",
                                       "of ",      "block ", "literal ", "match ",    "\r\n"};
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < n) {
    for (const char* c = kWords[rng() % 10]; *c; ++c) out.push_back(static_cast<uint8_t>(*c));
    if (rng() % 7 == 0) out.push_back(static_cast<uint8_t>('0' + rng() % 10));
  }
  out.resize(n);
  return out;
}

// Records of 24 bytes with a counter and a few noisy fields: the same
// distances again and again, the relative distance symbols' data.
Bytes records(size_t n) {
  std::mt19937 rng(7);
  Bytes out;
  for (uint32_t r = 0; out.size() < n; ++r) {
    Bytes record(24, 0x20);
    record[0] = static_cast<uint8_t>(r);
    record[1] = static_cast<uint8_t>(r >> 8);
    record[5 + rng() % 3] = static_cast<uint8_t>(rng());
    if (rng() % 5 == 0) record[20] = 0x0F;
    out.insert(out.end(), record.begin(), record.end());
  }
  out.resize(n);
  return out;
}

// Every byte value, 0x0F most often: escapes, alias changes, and 0x0F in the
// literal tails after a block's last match.
Bytes every_byte(size_t n) {
  std::mt19937 rng(11);
  Bytes out;
  while (out.size() < n) {
    uint32_t r = rng() % 16;
    out.push_back(r < 4 ? 0x0F : static_cast<uint8_t>(rng()));
    if (r == 5 && out.size() > 50) {
      size_t from = out.size() - 3 - rng() % 40;
      Bytes piece(out.begin() + static_cast<ptrdiff_t>(from), out.end());
      out.insert(out.end(), piece.begin(), piece.end());
    }
  }
  out.resize(n);
  return out;
}

// A random block of 5000 bytes that comes again 1000 bytes on (where the
// word-size rule caps a match) and 40,000 bytes on (where a far match may be
// longer than the word size).
Bytes repeats_near_and_far() {
  std::mt19937 rng(3);
  auto random = [&](size_t n) {
    Bytes b(n);
    for (uint8_t& v : b) v = static_cast<uint8_t>(rng());
    return b;
  };
  Bytes unit = random(5000);
  Bytes out = unit;
  Bytes gap = random(1000);
  out.insert(out.end(), gap.begin(), gap.end());
  out.insert(out.end(), unit.begin(), unit.end());
  Bytes far_gap = random(40000);
  out.insert(out.end(), far_gap.begin(), far_gap.end());
  out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

const std::vector<DataCase>& data_cases() {
  static const std::vector<DataCase> cases = {
      {"OneByte", [] { return Bytes{0x0F}; }},
      {"FourBytes",
       [] {
         return Bytes{'a', 'a', 'a', 'a'};
       }},
      {"Sentences", [] { return sentences(50000, 1); }},
      {"Records", [] { return records(60000); }},
      {"EveryByte", [] { return every_byte(30000); }},
      {"RunOf0F", [] { return Bytes(150000, 0x0F); }},
      {"RepeatsNearAndFar", [] { return repeats_near_and_far(); }},
      // Several segments of the match finder and many blocks.
      {"SixHundredKilobytes",
       [] {
         Bytes out = sentences(300000, 2);
         Bytes r = records(300000);
         out.insert(out.end(), r.begin(), r.end());
         return out;
       }},
  };
  return cases;
}

const std::vector<SettingsCase>& settings_cases() {
  static const std::vector<SettingsCase> cases = {
      {"Default", [](EngineSettings&) {}},
      {"OldFormat", [](EngineSettings& s) { apply_preset_0(s); }},
      {"Hc100", [](EngineSettings& s) { s.format.word_size = 100; }},
      // No match near enough to the window's start fits below the word size.
      {"Hc1", [](EngineSettings& s) { s.format.word_size = 1; }},
      {"Hz2", [](EngineSettings& s) { s.format.engine_hz = 2; }},
      {"PairSplitOff", [](EngineSettings& s) { apply_method(s, '1'); }},
      {"Preset1", [](EngineSettings& s) { apply_preset_1(s); }},
  };
  return cases;
}

TEST(StrongEncoderTest, EveryDataCaseUnderEverySettingDecodesToTheSource) {
  for (const DataCase& data_case : data_cases()) {
    const Bytes data = data_case.make();
    for (const SettingsCase& settings_case : settings_cases()) {
      if (data.size() > 200000 && settings_case.name != "Default" &&
          settings_case.name != "OldFormat") {
        continue;  // the large case under two settings only, to stay fast
      }
      SCOPED_TRACE(data_case.name + " / " + settings_case.name);
      EngineSettings settings;
      settings_case.apply(settings);
      Bytes stream = strong_stream(data, settings);
      ASSERT_NE(stream.size(), data.size());  // else it would be taken as stored
      ASSERT_TRUE(decode(stream, data.size(), settings.format) == data);
    }
  }
}

TEST(StrongEncoderTest, EmptyDataWritesNoStream) {
  EXPECT_TRUE(strong_stream({}, EngineSettings{}).empty());
}

TEST(StrongEncoderTest, IsShorterThanTheWrittenMethodOnTextAndRecords) {
  EngineSettings settings;
  for (const Bytes& data : {sentences(80000, 5), records(80000)}) {
    EngineSettings written_only;  // the option is off: the written method alone
    Bytes written = compress_entry(data, written_only).stream;
    EXPECT_LT(strong_stream(data, settings).size(), written.size());
  }
}

TEST(StrongEncoderTest, MatchesReachIntoThePresetDictionary) {
  EngineSettings settings;
  const Bytes dictionary = sentences(70000, 8);  // only the first 65532 bytes count
  const Bytes data(dictionary.begin() + 1000, dictionary.begin() + 21000);
  Bytes with = strong_stream(data, settings, dictionary);
  EXPECT_TRUE(decode(with, data.size(), settings.format, dictionary) == data);
  EXPECT_LT(with.size() * 20, strong_stream(data, settings).size());
}

TEST(StrongEncoderTest, WindowExportIsTheLastHistoryBytes) {
  EngineSettings settings;
  const Bytes dictionary = records(1000);
  const Bytes small = sentences(3000, 4);
  Bytes window;
  strong_stream(small, settings, dictionary, &window);
  Bytes expected = dictionary;
  expected.insert(expected.end(), small.begin(), small.end());
  EXPECT_TRUE(window == expected);

  const Bytes large = sentences(100000, 4);
  strong_stream(large, settings, {}, &window);
  EXPECT_TRUE(window == Bytes(large.end() - 65532, large.end()));
}

TEST(StrongEncoderTest, SolidChainDecodesEntryAfterEntry) {
  EngineSettings settings;
  const Bytes first = sentences(40000, 12);
  const Bytes second = sentences(40000, 12);  // the same text: one long history match
  Bytes window;
  Bytes first_stream = strong_stream(first, settings, {}, &window);
  Bytes second_stream = strong_stream(second, settings, window);
  codec::Decoder decoder;  // its window carries from entry to entry
  for (const auto& [stream, data] : {std::pair{first_stream, first}, {second_stream, second}}) {
    EXPECT_TRUE(decode(stream, data.size(), settings.format, decoder) == data);
  }
  EXPECT_LT(second_stream.size() * 10, first_stream.size());
}

TEST(StrongEncoderTest, ThePassesKeepTheStrongStreamOnlyWhereItIsShorter) {
  EngineSettings written_only;
  EngineSettings strong;
  strong.strong_method = true;
  for (bool compress_only : {false, true}) {
    written_only.compress_only = strong.compress_only = compress_only;
    const Bytes data = records(50000);
    CompressedEntry plain = compress_entry(data, written_only);
    CompressedEntry entry = compress_entry(data, strong);
    EXPECT_EQ(entry.kept, Kept::kTrial);
    EXPECT_LT(entry.stream.size(), plain.stream.size());
    EXPECT_TRUE(decode(entry.stream, data.size(), strong.format) == data);
  }
  // Bytes that nothing compresses: the data itself is kept, as without -hx.
  std::mt19937 rng(1);
  Bytes noise(3000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
  EXPECT_EQ(compress_entry(noise, strong).kept, Kept::kStored);
}

TEST(StrongEncoderTest, ASolidChainOfThePassesDecodesEntryAfterEntry) {
  EngineSettings strong;
  strong.strong_method = true;
  const std::vector<Bytes> files = {sentences(20000, 1), records(20000), sentences(20000, 1)};
  std::vector<CompressedEntry> entries = compress_solid_chain(files, strong);
  codec::Decoder decoder;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(decode(entries[i].stream, files[i].size(), strong.format, decoder) == files[i]);
  }
  EXPECT_LT(entries[2].stream.size() * 10, entries[0].stream.size());
}

}  // namespace
}  // namespace zop::encoder
