#include "encoder/tokeniser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "encoder/tokeniser_fixture.h"

namespace zop::encoder {

namespace testing {
void PrintTo(const Tokens& tokens, std::ostream* os) {
  for (auto [count, length] : tokens.records) *os << "(" << count << ", " << length << ") ";
  *os << "final " << tokens.final_count;
}
}  // namespace testing

namespace {

using testing::bytes_of;
using testing::concat;
using testing::MemorySink;
using testing::MemorySource;
using testing::Tokens;
using testing::unrepeated_bytes;

class TextProgress final : public ProgressOutput {
 public:
  void print(std::string_view text) override { text_ += text; }
  std::string text_;
};

// The token file, with the parse in turn and with the parse beside the
// finder: the two must be the same file.
std::vector<uint8_t> token_file_of(const std::vector<uint8_t>& input,
                                   const EngineSettings& settings,
                                   const std::vector<uint8_t>& dictionary) {
  std::vector<uint8_t> files[2];
  for (bool beside : {false, true}) {
    MemorySource source(input);
    MemorySink sink;
    NoProgressOutput progress;
    EXPECT_EQ(tokenise(source, settings, dictionary, sink, progress, nullptr, 4096, beside),
              input.size());
    files[beside] = sink.bytes;
  }
  EXPECT_EQ(files[1], files[0]) << "the parse beside the finder made another token file";
  return files[0];
}

Tokens tokens_of(const std::vector<uint8_t>& input, const EngineSettings& settings = {},
                 const std::vector<uint8_t>& dictionary = {}) {
  Tokens tokens = testing::tokens_from(token_file_of(input, settings, dictionary));
  EXPECT_EQ(testing::covered_bytes(tokens), input.size());
  return tokens;
}

std::string eighty_five_bytes() {
  std::string text;
  for (int k = 0; k < 3; ++k) text += "abcdefgh";
  text += "xyzabcdefgh";
  for (int k = 0; k < 5; ++k) text += "0123456789";
  return text;
}

struct Example {
  const char* name;
  std::vector<uint8_t> input;
  Tokens expected;
};

TEST(Tokeniser, ExamplesGiveTheirTokenFiles) {
  const std::vector<Example> examples = {
      // The 4-byte match at 5 is cut after 3 so that the 3-byte match at 8 follows.
      {"twelve bytes", bytes_of("caabbaabbbac"), {{{5, 3}, {0, 3}}, 1}},
      {"fifty equal bytes", std::vector<uint8_t>(50, 'q'), {{{1, 49}}, 0}},
      {"eighty-five bytes", bytes_of(eighty_five_bytes()), {{{8, 16}, {3, 8}, {10, 40}}, 0}},
      {"nothing repeats", unrepeated_bytes(1000, 1), {{}, 1000}},
      {"70,000 literals", unrepeated_bytes(70000, 2), {{{65535, 0}}, 4465}},
      {"empty", {}, {{}, 0}},
      {"one byte", bytes_of("a"), {{}, 1}},
      {"three equal bytes", bytes_of("aaa"), {{}, 3}},
      {"three bytes", bytes_of("aba"), {{}, 3}},
      // The run at 1 has nothing earlier; from 2 it is a distance-1 match.
      {"run after a byte", bytes_of("abbbbcabbbbc"), {{{2, 3}, {1, 6}}, 0}},
  };
  for (const Example& example : examples) {
    EXPECT_EQ(tokens_of(example.input), example.expected) << example.name;
  }
}

TEST(Tokeniser, MatchReachingBeyondTheNextChunkIsEmittedWhole) {
  const std::vector<uint8_t> unique = unrepeated_bytes(1100, 3);
  const std::vector<uint8_t> block(unique.begin(), unique.begin() + 600);
  const std::vector<uint8_t> tail(unique.begin() + 600, unique.end());
  // The match at 600 (distance 600) ends at 3600, beyond the end of chunk 1;
  // the parse then goes on inside chunk 3.
  EXPECT_EQ(tokens_of(concat({block, block, block, block, block, block, tail})),
            (Tokens{{{600, 3000}}, 500}));
}

// Many chunks, with long copies now and then whose matches reach beyond the
// chunk after theirs (the finder then waits for the parse) among ordinary
// text, and a dictionary.
TEST(Tokeniser, TheParseBesideTheFinderMakesTheSameTokenFile) {
  const std::vector<uint8_t> text = testing::letters_and_noise(12, 400000);
  std::vector<uint8_t> input;
  for (size_t at = 0; at < text.size(); at += 20000) {
    input.insert(input.end(), text.begin() + at, text.begin() + at + 20000);
    if (at % 60000 == 0) input.insert(input.end(), text.begin() + at, text.begin() + at + 5000);
  }
  const std::vector<uint8_t> dictionary(text.begin() + 1000, text.begin() + 40000);
  EngineSettings word_size_3;
  word_size_3.format.word_size = 3;
  for (const EngineSettings& settings : {EngineSettings{}, word_size_3}) {
    for (const std::vector<uint8_t>& preset : {std::vector<uint8_t>{}, dictionary}) {
      const std::vector<uint8_t> file = token_file_of(input, settings, preset);
      EXPECT_EQ(testing::covered_bytes(testing::tokens_from(file)), input.size());
    }
  }
}

TEST(Tokeniser, KeptOutCopiesReferOnlyToTheFirstCopy) {
  const std::vector<uint8_t> unique = unrepeated_bytes(900, 4);
  const std::vector<uint8_t> block(unique.begin(), unique.begin() + 600);
  const std::vector<uint8_t> gap(unique.begin() + 600, unique.end());
  const std::vector<uint8_t> input = concat({block, gap, block, block, block});
  // 600 >= word_size 512: every copy stays out of the window, so the copies
  // after the first cannot refer to each other.
  EXPECT_EQ(tokens_of(input), (Tokens{{{900, 600}, {0, 600}, {0, 600}}, 0}));
  EngineSettings larger;
  larger.format.word_size = 5000;
  EXPECT_EQ(tokens_of(input, larger), (Tokens{{{900, 600}, {0, 1200}}, 0}));
}

TEST(Tokeniser, TablesKeptFromFileToFileGiveEachTheTokensOfNewOnes) {
  // Files one after another in one set of tables: short ones, one with a
  // dictionary, kept-out copies (word size 4), runs, one longer than the
  // window and one that slides the input; each must find what it would in
  // new tables, whatever the files before it left.
  std::mt19937 rng(12);
  const auto text = [&rng](size_t size, int alphabet, int runs) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < size) {
      const uint8_t b = static_cast<uint8_t>('a' + rng() % alphabet);
      const size_t length = static_cast<int>(rng() % 100) < runs ? 2 + rng() % 40 : 1;
      for (size_t i = 0; i < length && bytes.size() < size; ++i) bytes.push_back(b);
    }
    return bytes;
  };
  struct File {
    std::vector<uint8_t> data;
    std::vector<uint8_t> dictionary;
    uint16_t word_size;
  };
  std::vector<File> files;
  for (const size_t size : {3000, 2, 400, 70000, 5, 1500, 120000, 800, 3, 9000, 600}) {
    files.push_back({text(size, 2 + static_cast<int>(size % 5), 10), {}, 512});
  }
  files[2].dictionary = text(3000, 3, 10);
  files[5].word_size = 4;
  files[9].dictionary = text(65532, 4, 5);
  files[10].word_size = 8;
  MatchFinder::Tables kept;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    EngineSettings settings;
    settings.format.word_size = files[i].word_size;
    const std::vector<uint8_t> fresh = token_file_of(files[i].data, settings, files[i].dictionary);
    MemorySource source(files[i].data);
    MemorySink sink;
    NoProgressOutput progress;
    tokenise(source, settings, files[i].dictionary, sink, progress, nullptr, 4096, false, &kept);
    EXPECT_EQ(sink.bytes, fresh);
  }
}

TEST(Tokeniser, SmallestBudgetMissesTheFarthestCandidate) {
  const std::vector<uint8_t> unique = unrepeated_bytes(200, 5);
  std::vector<std::vector<uint8_t>> suffixes;
  for (int k = 0; k < 6; ++k)
    suffixes.emplace_back(unique.begin() + 20 * k, unique.begin() + 20 * k + 20);
  const std::vector<uint8_t> key = bytes_of("WXYZ");
  std::vector<uint8_t> input;
  for (const auto& suffix : suffixes) input = concat({input, key, suffix});
  input = concat({input, key, suffixes[0]});
  // Each WXYZ matches the one before it. The last WXYZ and its suffix match
  // the first 24 bytes, six candidates down the chain; with -e4 only the five
  // nearest are examined, so it is a 4-byte match and the suffix matches on
  // its own.
  const std::vector<std::pair<int, int>> head = {{24, 4}, {20, 4}, {20, 5}, {19, 4}, {20, 4}};
  Tokens whole{head, 0};
  whole.records.emplace_back(20, 24);
  EXPECT_EQ(tokens_of(input), whole);
  EngineSettings e4;
  e4.dictionary_size = 4;
  Tokens budgeted{head, 0};
  budgeted.records.emplace_back(20, 4);
  budgeted.records.emplace_back(0, 20);
  EXPECT_EQ(tokens_of(input, e4), budgeted);
}

TEST(Tokeniser, PresetDictionaryMakesTheFirstBytesAMatch) {
  const std::vector<uint8_t> unique = unrepeated_bytes(300, 6);
  const std::vector<uint8_t> input(unique.begin(), unique.begin() + 100);
  EXPECT_EQ(tokens_of(input, {}, unique), (Tokens{{{0, 100}}, 0}));
  EXPECT_EQ(tokens_of(input), (Tokens{{}, 100}));
}

TEST(Tokeniser, ProgressCountsKilobytesOverThePreviousCount) {
  const std::vector<uint8_t> input(10 * 1024 + 1, 'z');
  MemorySource source(input);
  MemorySink sink;
  TextProgress progress;
  tokenise(source, {}, {}, sink, progress);
  EXPECT_EQ(progress.text_, "-1K\b\b2K\b\b3K\b\b4K\b\b5K\b\b6K\b\b7K\b\b8K\b\b9K\b\b10K\b\b\b11K");

  MemorySource again(input);
  TextProgress silent;
  EngineSettings quiet;
  quiet.no_progress = true;
  tokenise(again, quiet, {}, sink, silent);
  EXPECT_EQ(silent.text_, "");
}

TEST(Tokeniser, EverySourceByteReachesTheTap) {
  const std::vector<uint8_t> input = unrepeated_bytes(150000, 7);
  MemorySource source(input);
  MemorySink sink;
  MemorySink tap;
  NoProgressOutput progress;
  EXPECT_EQ(tokenise(source, {}, {}, sink, progress, &tap), input.size());
  EXPECT_EQ(tap.bytes, input);
}

}  // namespace
}  // namespace zop::encoder
