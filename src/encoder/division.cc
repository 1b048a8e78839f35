#include "encoder/division.h"

#include <algorithm>
#include <cstdlib>

namespace zop::encoder {

namespace {

// The two histograms beside the current position p, the w symbols up to p
// and the w symbols after it, and their score: twice the sum over the symbols
// of |left count - right count|. Only each symbol's difference of counts is
// kept, which is all the score depends on.
class SlidingScore {
 public:
  SlidingScore(std::span<const uint8_t> symbols, uint32_t width, int alphabet_size)
      : symbols_(symbols), width_(width), difference_(alphabet_size, 0) {
    uint32_t k = static_cast<uint32_t>(symbols.size());
    change(symbols[0], +1);
    for (uint32_t i = 1; i <= std::min(width, k - 1); ++i) change(symbols[i], -1);
  }

  uint32_t score() const { return score_; }

  // From position p to p + 1: symbol p + 1 crosses from the right side to
  // the left, symbol p + 1 - w leaves the left and p + 1 + w enters the right.
  void advance(uint32_t p) {
    uint32_t k = static_cast<uint32_t>(symbols_.size());
    if (p + 1 >= k) return;
    cross(symbols_[p + 1]);
    if (p + 1 >= width_) drop(symbols_[p + 1 - width_]);
    if (p + 1 + width_ < k) drop(symbols_[p + 1 + width_]);
  }

 private:
  // `step` is added to the symbol's left count minus its right count.
  void change(uint8_t symbol, int step) {
    int& difference = difference_[symbol];
    const int before = std::abs(difference);
    difference += step;
    const int after = std::abs(difference);
    score_ = static_cast<uint32_t>(static_cast<int64_t>(score_) + 2 * (after - before));
  }
  // change(symbol, +2) without the absolute values: |d + 2| - |d| is 2 for
  // d >= 0, 0 for d = -1 and -2 below.
  void cross(uint8_t symbol) {
    int& difference = difference_[symbol];
    const int d = difference;
    difference = d + 2;
    score_ += static_cast<uint32_t>(4 * ((d >= 0) - (d < -1)));
  }
  // change(symbol, -1): |d - 1| - |d| is -1 for d > 0, else 1.
  void drop(uint8_t symbol) {
    int& difference = difference_[symbol];
    const int d = difference;
    difference = d - 1;
    score_ += static_cast<uint32_t>(2 - 4 * (d > 0));
  }

  std::span<const uint8_t> symbols_;
  uint32_t width_;
  std::vector<int> difference_;
  uint32_t score_ = 0;
};

class CandidateKeeper {
 public:
  CandidateKeeper(uint32_t max_candidates, uint32_t proximity)
      : max_(max_candidates), proximity_(proximity) {}

  void offer(DivisionCandidate candidate) {
    if (kept_.size() < max_) {
      kept_.push_back(candidate);
      last_ = kept_.size() - 1;
      return;
    }
    // With a maximum of 0 nothing is kept, and `last_` would index an empty vector.
    if (kept_.empty()) return;
    // Ascending positions keep this unsigned difference from wrapping. Below 512 symbols
    // `proximity_` is 0 and the branch is not taken.
    if (candidate.position - kept_[last_].position < proximity_) {
      if (candidate.score > kept_[last_].score) kept_[last_] = candidate;
      return;
    }
    size_t lowest = 0;
    for (size_t i = 1; i < kept_.size(); ++i) {
      if (kept_[i].score < kept_[lowest].score) lowest = i;
    }
    if (candidate.score > kept_[lowest].score) {
      kept_[lowest] = candidate;
      last_ = lowest;
    }
  }

  std::vector<DivisionCandidate> sorted() {
    // Replacement reuses slots, so the vector may be out of position order.
    std::sort(kept_.begin(), kept_.end(),
              [](const DivisionCandidate& a, const DivisionCandidate& b) {
                return a.position < b.position;
              });
    return kept_;
  }

 private:
  uint32_t max_;
  uint32_t proximity_;
  std::vector<DivisionCandidate> kept_;
  size_t last_ = 0;
};

uint32_t run_length_at(std::span<const uint8_t> symbols, uint32_t p) {
  uint32_t end = p + 1;
  while (end < symbols.size() && symbols[end] == symbols[p]) ++end;
  return end - p;
}

}  // namespace

std::vector<DivisionCandidate> division_candidates(std::span<const uint8_t> symbols,
                                                   int alphabet_size, uint32_t max_candidates,
                                                   uint32_t run_threshold) {
  uint32_t k = static_cast<uint32_t>(symbols.size());
  uint32_t width = std::max<uint32_t>(1, k / 64);
  CandidateKeeper keeper(max_candidates, width / 8);
  if (k < 2) return keeper.sorted();
  SlidingScore sliding(symbols, width, alphabet_size);
  // The scores at p - 2 and p - 1; position 0 counts as not below its
  // (missing) predecessor.
  uint32_t before_previous = sliding.score();
  uint32_t previous = sliding.score();
  uint32_t after_run = 0;  // the score a run just passed hands to the position after it
  uint32_t p = 0;
  auto step = [&] {
    before_previous = previous;
    previous = sliding.score();
    sliding.advance(p);
    ++p;
  };
  while (p < k) {
    // Every candidacy of this position; they merge, keeping the highest.
    uint32_t score = sliding.score();
    uint32_t best = 0;
    if (p > 0 && score < previous && previous >= before_previous) best = previous;
    if (after_run > 0) best = std::max({best, score, after_run});
    after_run = 0;
    uint32_t run = run_threshold > 0 && (p == 0 || symbols[p - 1] != symbols[p])
                       ? run_length_at(symbols, p)
                       : 0;
    if (run > 0 && run >= run_threshold) {
      uint32_t run_score = std::max(4 * run, score) + 1;
      best = std::max(best, run_score);
      if (p > 0) keeper.offer({p, best});
      // Its inner positions are not examined.
      const uint32_t end = p + run;
      while (p < end) step();
      after_run = run_score;
      continue;
    }
    if (best > 0) keeper.offer({p, best});
    step();
  }
  return keeper.sorted();
}

}  // namespace zop::encoder
