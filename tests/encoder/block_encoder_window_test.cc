// The block encoder's window against a plain model of the decoder's window:
// the distance search must give the nearest agreeing position within the
// window, through runs, overlaps, kept-out matches, wrap-around and a
// preset dictionary.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "encoder/encoder_window.h"

namespace zop::encoder {
namespace {

// Every byte the decoder has inserted, oldest first.
struct ModelWindow {
  // Keeps growing past the window as bytes are entered; size() caps how much of its newest end
  // counts, so older bytes can be neither matched nor exported.
  std::vector<uint8_t> history;

  uint32_t size() const {
    return static_cast<uint32_t>(std::min<size_t>(history.size(), EncoderWindow::kMaxWindowSize));
  }
  // Tries distances from 1 upwards, so the first that agrees on all `length` bytes is the nearest;
  // 0 means that none does.
  uint32_t nearest(const uint8_t* source, uint32_t length) const {
    for (uint32_t d = 1; d <= size(); ++d) {
      uint32_t i = 0;
      for (; i < length; ++i) {
        // A match longer than its distance reads bytes it has itself produced, so from i == d on
        // the candidate comes from the source: with d = 2, i = 2 compares source[0] with
        // source[2]. Indexing the history there would run past its end.
        uint8_t candidate = i < d ? history[history.size() - d + i] : source[i - d];
        if (candidate != source[i]) break;
      }
      if (i == length) return d;
    }
    return 0;
  }
};

// Drives both windows over `data`: literals, matches that enter the window,
// and matches kept out of it.
class WindowDriver {
 public:
  // In `window` when given (a window used for earlier entries), else in a
  // new one.
  WindowDriver(const std::vector<uint8_t>& data, const std::vector<uint8_t>& dictionary,
               EncoderWindow* window = nullptr)
      : data_(data), window_(window != nullptr ? *window : own_window_) {
    model_.history = dictionary;
    if (model_.history.size() > EncoderWindow::kMaxWindowSize) {
      model_.history.resize(EncoderWindow::kMaxWindowSize);
    }
    window_.start_entry(std::span<const uint8_t>(data.data(), std::min<size_t>(4, data.size())),
                        dictionary);
  }

  size_t position() const { return p_; }
  int matches_taken() const { return matches_taken_; }

  void literal() {
    // The window is handed the byte three places ahead of the one entering; near the end of the
    // data there is none, and null stands for it.
    window_.enter(p_ + 3 < data_.size() ? &data_[p_ + 3] : nullptr);
    model_.history.push_back(data_[p_]);
    ++p_;
  }

  // Looks the match up in both windows; takes it when found.
  void match(uint32_t length, bool keep_out) {
    ASSERT_LE(p_ + length, data_.size());
    uint32_t expected = model_.nearest(&data_[p_], length);
    uint32_t found = window_.find_distance(&data_[p_], length);
    ASSERT_EQ(found, expected) << "at " << p_ << " length " << length;
    if (found == 0) return;
    ++matches_taken_;
    if (!keep_out) {
      // A match's bytes enter all at once, a literal's one by one.
      window_.enter_many(&data_[p_], length, data_.size() - p_);
      for (uint32_t i = 0; i < length; ++i) model_.history.push_back(data_[p_ + i]);
    }
    p_ += length;
    window_.realign(&data_[p_], data_.size() - p_);
  }

  std::vector<uint8_t> model_export() const {
    return std::vector<uint8_t>(model_.history.end() - model_.size(), model_.history.end());
  }
  const EncoderWindow& window() const { return window_; }

 private:
  const std::vector<uint8_t>& data_;
  EncoderWindow own_window_;
  EncoderWindow& window_;
  ModelWindow model_;
  size_t p_ = 0;
  int matches_taken_ = 0;
};

// A run is 2 to 301 bytes long, and the last one is cut so that exactly `n` bytes come back.
std::vector<uint8_t> random_bytes(size_t n, int alphabet, int run_chance, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> data;
  while (data.size() < n) {
    uint8_t b = static_cast<uint8_t>('a' + rng() % alphabet);
    size_t run = rng() % 100 < static_cast<uint32_t>(run_chance) ? 2 + rng() % 300 : 1;
    for (size_t i = 0; i < run && data.size() < n; ++i) data.push_back(b);
  }
  return data;
}

struct DriveCase {
  const char* name;
  size_t size;
  int alphabet;
  int run_chance;  // percent of symbols that start a run
  size_t dictionary;
  int keep_out_chance;
  uint32_t max_length;
};

void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class WindowSearchTest : public ::testing::TestWithParam<DriveCase> {};

TEST_P(WindowSearchTest, FindsTheNearestAgreeingPositionLikeTheDecoderWindow) {
  const DriveCase& c = GetParam();
  std::vector<uint8_t> data = random_bytes(c.size, c.alphabet, c.run_chance, 7);
  std::vector<uint8_t> dictionary = random_bytes(c.dictionary, c.alphabet, c.run_chance, 11);
  WindowDriver driver(data, dictionary);
  std::mt19937 rng(3);
  // The margin makes even the longest match end before the last byte, so match() can still index
  // the data at its new position.
  while (driver.position() + c.max_length + 1 < data.size()) {
    if (rng() % 3 == 0) {
      driver.literal();
      continue;
    }
    // Gives 3 to max_length: for 12, 3 plus 0 to 9.
    uint32_t length = 3 + rng() % (c.max_length - 2);
    driver.match(length, rng() % 100 < static_cast<uint32_t>(c.keep_out_chance));
    // A failed assertion inside match() leaves only that function, so the loop has to stop itself.
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Without enough real matches, two searches that both kept returning 0 would agree and prove
  // little.
  EXPECT_GT(driver.matches_taken(), 100);
  EXPECT_EQ(driver.window().export_bytes(), driver.model_export());
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowSearchTest,
                         ::testing::Values(DriveCase{"TwoLetters", 20000, 2, 0, 0, 0, 12},
                                           DriveCase{"Runs", 30000, 3, 40, 0, 0, 400},
                                           DriveCase{"RunsKeptOut", 30000, 3, 40, 0, 20, 400},
                                           DriveCase{"Dictionary", 8000, 4, 10, 65532 + 100, 10,
                                                     20},
                                           DriveCase{"WrapsAround", 150000, 3, 5, 0, 5, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowSearchTest, BytesComingBackAfterTheirChainsLeftTheWindow) {
  // Letters a..d, then more than a window of e..h, then a..d again: the
  // chains of the first letters left the window and their ring positions
  // hold other bytes.
  std::vector<uint8_t> data = random_bytes(20000, 4, 0, 5);
  for (uint8_t b : random_bytes(70000, 4, 0, 6)) data.push_back(static_cast<uint8_t>(b + 4));
  for (uint8_t b : random_bytes(20000, 4, 0, 8)) data.push_back(b);
  WindowDriver driver(data, {});
  std::mt19937 rng(9);
  while (driver.position() + 20 < data.size()) {
    if (driver.position() < 88000 || rng() % 2 == 0) {
      driver.literal();
      continue;
    }
    driver.match(3 + rng() % 6, rng() % 10 == 0);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(driver.matches_taken(), 1000);
}

TEST(WindowSearchTest, AWindowUsedForEarlierEntriesSearchesLikeANewOne) {
  // Entries of several lengths (a few bytes, more than the part cleared
  // position by position, more than the ring) and dictionaries, one after
  // another in one window: each finds what the decoder's window of its own
  // entry holds, nothing the earlier entries left.
  const struct {
    size_t size;
    size_t dictionary;
  } entries[] = {{3000, 0}, {40, 0},   {2, 0},      {25000, 0},   {5000, 0},  {600, 200},
                 {900, 0},  {1, 0},    {150000, 0}, {300, 0},     {3, 70000}, {2000, 0},
                 {500, 0},  {8000, 0}, {100, 0},    {12000, 5000}};
  EncoderWindow window;
  std::mt19937 rng(4);
  uint32_t seed = 20;
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.size);
    const int alphabet = 2 + static_cast<int>(seed % 3);
    std::vector<uint8_t> data = random_bytes(entry.size, alphabet, 10, ++seed);
    std::vector<uint8_t> dictionary = random_bytes(entry.dictionary, alphabet, 10, ++seed);
    WindowDriver driver(data, dictionary, &window);
    while (driver.position() + 12 < data.size()) {
      if (rng() % 3 == 0) {
        driver.literal();
        continue;
      }
      driver.match(3 + rng() % 9, rng() % 10 == 0);
      if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(window.export_bytes(), driver.model_export());
  }
}

TEST(WindowSearchTest, MatchReachingIntoTheCurrentPositionRepeatsTheSource) {
  // "ab" then "ababab...": the match at distance 2 overlaps itself.
  std::vector<uint8_t> data = {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'x'};
  WindowDriver driver(data, {});
  driver.literal();
  driver.literal();
  driver.match(7, false);
}

TEST(WindowSearchTest, NothingIsFoundBeyondTheWindow) {
  std::vector<uint8_t> data = {'a', 'b', 'c', 'a', 'b', 'c'};
  EncoderWindow window;
  window.start_entry(std::span<const uint8_t>(data.data(), 4), {});
  EXPECT_EQ(window.find_distance(data.data(), 3), 0u);  // empty window
  // Each step enters data[i] and passes data[i + 3]; afterwards "abc" is the whole window, so the
  // second "abc" lies at distance 3.
  for (int i = 0; i < 3; ++i) window.enter(&data[i + 3]);
  EXPECT_EQ(window.find_distance(&data[3], 3), 3u);
  EXPECT_EQ(window.size(), 3u);
}

}  // namespace
}  // namespace zop::encoder
