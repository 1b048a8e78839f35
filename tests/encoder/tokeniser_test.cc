#include "encoder/tokeniser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/token_file.h"

namespace zop::encoder {
namespace {

class MemorySource final : public codec::ByteSource {
 public:
  explicit MemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  size_t read(uint8_t* buffer, size_t count) override {
    size_t n = std::min(count, bytes_.size() - pos_);
    std::copy_n(bytes_.data() + pos_, n, buffer);
    pos_ += n;
    return n;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

class MemorySink final : public codec::ByteSink {
 public:
  void write(const uint8_t* buffer, size_t count) override {
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  std::vector<uint8_t> bytes;
};

class TextProgress final : public ProgressOutput {
 public:
  void print(std::string_view text) override { text_ += text; }
  std::string text_;
};

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Tokens as (literal count, match length) pairs and the final count.
using Tokens = std::vector<std::pair<int, int>>;

struct Result {
  Tokens records;
  int final_count;
  bool operator==(const Result&) const = default;
};

void PrintTo(const Result& r, std::ostream* os) {
  for (auto [c, l] : r.records) *os << "(" << c << "," << l << ") ";
  *os << "final " << r.final_count;
}

Result tokens_of(const std::vector<uint8_t>& input, const EngineSettings& settings = {},
                 const std::vector<uint8_t>& dictionary = {}) {
  MemorySource source(input);
  MemorySink sink;
  NoProgressOutput progress;
  uint64_t taken = tokenise(source, settings, dictionary, sink, progress);
  EXPECT_EQ(taken, input.size());
  codec::TokenFile file = codec::parse_token_file(sink.bytes);
  Result result{{}, file.final_count};
  uint64_t sum = file.final_count;
  for (const codec::TokenRecord& r : file.records) {
    result.records.emplace_back(r.literal_count, r.match_length);
    sum += r.literal_count + r.match_length;
  }
  EXPECT_EQ(sum, input.size());
  return result;
}

TEST(Tokeniser, TwelveByteExampleCutsTheFirstMatchForTheNext) {
  EXPECT_EQ(tokens_of(bytes_of("caabbaabbbac")), (Result{{{5, 3}, {0, 3}}, 1}));
}

TEST(Tokeniser, FiftyEqualBytesAreOneLiteralAndOneMatch) {
  EXPECT_EQ(tokens_of(std::vector<uint8_t>(50, 'q')), (Result{{{1, 49}}, 0}));
}

TEST(Tokeniser, EightyFiveByteExample) {
  std::string text;
  for (int k = 0; k < 3; ++k) text += "abcdefgh";
  text += "xyzabcdefgh";
  for (int k = 0; k < 5; ++k) text += "0123456789";
  ASSERT_EQ(text.size(), 85u);
  EXPECT_EQ(tokens_of(bytes_of(text)), (Result{{{8, 16}, {3, 8}, {10, 40}}, 0}));
}

}  // namespace
}  // namespace zop::encoder
