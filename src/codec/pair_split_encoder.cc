// The pair-split encoder.
//
// Algorithm: a string of n >= H bits is read as floor(n/2) pairs. Under a
// mode (the cheap pair 00 or 11) every pair becomes one bit of the pair
// string (0 = cheap pair), the other pairs one bit of the equal string
// (0 = the other equal pair, 1 = mixed) and the mixed pairs one bit of the
// mixed string (1 = 01, 0 = 10); an odd last bit ends the pair string. The
// three strings are coded the same way in turn. In the outermost string the
// mode follows any two consecutive equal pairs of the same kind, exactly as
// the reader's mode does.
//
// A one-pass estimate decides: with `mixed + 4 < cheap` the string is
// coded; otherwise, below the dry-run depth limit, a dry run measures the
// coded form (its strings one level deeper) and stops as soon as it passes n
// bits; at most n bits (the raw form takes n + 1 with its flag) means the
// string is coded for real, its strings again decided at the current depth.
// Else the flag 0 and the n raw bits.
#include "codec/pair_split_encoder.h"

#include <cstdint>
#include <limits>

namespace zop::codec {
namespace {

// Coding pays at once when the mixed pairs plus this margin stay below the
// cheap pairs.
constexpr uint32_t kCodeAtOnceMargin = 4;
constexpr int kOutermostDecisionPairs = 3;

// Where coded bits go: into a sequence, or only counted (dry run) with a
// limit past which the run gives up.
struct Output {
  BitSequence* bits = nullptr;
  uint64_t size = 0;
  uint64_t limit = std::numeric_limits<uint64_t>::max();

  bool within_limit() const { return size <= limit; }
  void bit(bool value) {
    if (bits) bits->push_bit(value);
    ++size;
  }
  void raw(const BitSequence& source, size_t first, size_t count) {
    if (bits) bits->append(source, first, count);
    size += count;
  }
};

// The reader's adaptive mode of an outermost string: it becomes the kind of
// an equal pair whose two predecessors among the equal pairs were of the
// other kind and of this kind, in that order.
class OutermostMode {
 public:
  explicit OutermostMode(bool initial) : mode_(initial), older_(initial), newer_(initial) {}
  bool mode() const { return mode_; }
  void after_equal_pair(bool kind) {
    if (older_ != kind && newer_ == kind) mode_ = kind;
    older_ = newer_;
    newer_ = kind;
  }

 private:
  bool mode_;
  bool older_;
  bool newer_;
};

struct Estimate {
  bool mode;
  uint32_t cheap;
  uint32_t mixed;
};

class Encoder {
 public:
  explicit Encoder(const PairSplitSettings& settings) : settings_(settings) {}

  // Codes bits [first, first + n) of `s`; false when a dry run has passed
  // its limit.
  bool encode(const BitSequence& s, size_t first, size_t n, bool outermost, int depth,
              Output& out) {
    if (n < settings_.threshold) {
      out.raw(s, first, n);
      return out.within_limit();
    }
    Estimate estimate = estimate_pairs(s, first, n, outermost);
    if (estimate.mixed + kCodeAtOnceMargin < estimate.cheap) {
      return code(s, first, n, outermost, estimate.mode, depth, out);
    }
    if (depth < settings_.main_size) {
      Output dry;
      dry.limit = n;
      if (code(s, first, n, outermost, estimate.mode, depth + 1, dry) && dry.size <= n) {
        return code(s, first, n, outermost, estimate.mode, depth, out);
      }
    }
    out.bit(false);
    out.raw(s, first, n);
    return out.within_limit();
  }

 private:
  static bool is_equal_pair(const BitSequence& s, size_t at) { return s.bit(at) == s.bit(at + 1); }

  static Estimate estimate_pairs(const BitSequence& s, size_t first, size_t n, bool outermost) {
    const size_t pairs = n / 2;
    uint32_t ones = 0;
    uint32_t zeros = 0;
    uint32_t mixed = 0;
    if (!outermost) {
      for (size_t k = 0; k < pairs; ++k) {
        size_t at = first + 2 * k;
        if (!is_equal_pair(s, at)) {
          ++mixed;
        } else if (s.bit(at)) {
          ++ones;
        } else {
          ++zeros;
        }
      }
      bool mode = ones > zeros;
      return {mode, mode ? ones : zeros, mixed};
    }
    // The initial mode: the majority of the first three equal pairs.
    for (size_t k = 0; k < pairs && ones + zeros < kOutermostDecisionPairs; ++k) {
      size_t at = first + 2 * k;
      if (!is_equal_pair(s, at)) continue;
      if (s.bit(at)) {
        ++ones;
      } else {
        ++zeros;
      }
    }
    Estimate estimate{ones > zeros, 0, 0};
    OutermostMode mode(estimate.mode);
    for (size_t k = 0; k < pairs; ++k) {
      size_t at = first + 2 * k;
      if (!is_equal_pair(s, at)) {
        ++estimate.mixed;
        continue;
      }
      bool kind = s.bit(at);
      if (kind == mode.mode()) ++estimate.cheap;
      mode.after_equal_pair(kind);
    }
    return estimate;
  }

  // Flag 1, mode bit, then the pair, equal and mixed strings.
  bool code(const BitSequence& s, size_t first, size_t n, bool outermost, bool initial_mode,
            int depth, Output& out) {
    out.bit(true);
    out.bit(initial_mode);
    if (!out.within_limit()) return false;

    BitSequence pair_string;
    BitSequence equal_string;
    BitSequence mixed_string;
    OutermostMode mode(initial_mode);
    for (size_t k = 0; k < n / 2; ++k) {
      size_t at = first + 2 * k;
      bool a = s.bit(at);
      bool b = s.bit(at + 1);
      if (a != b) {
        pair_string.push_bit(true);
        equal_string.push_bit(true);
        mixed_string.push_bit(b);  // 01 -> 1, 10 -> 0
        continue;
      }
      bool cheap = a == (outermost ? mode.mode() : initial_mode);
      pair_string.push_bit(!cheap);
      if (!cheap) equal_string.push_bit(false);
      if (outermost) mode.after_equal_pair(a);
    }
    if (n & 1) pair_string.push_bit(s.bit(first + n - 1));

    return encode(pair_string, 0, pair_string.size(), false, depth, out) &&
           encode(equal_string, 0, equal_string.size(), false, depth, out) &&
           encode(mixed_string, 0, mixed_string.size(), false, depth, out);
  }

  const PairSplitSettings& settings_;
};

}  // namespace

void pair_split_encode(const BitSequence& bits, size_t first, size_t count,
                       const PairSplitSettings& settings, BitSequence& out) {
  Output output;
  output.bits = &out;
  Encoder(settings).encode(bits, first, count, true, 0, output);
}

}  // namespace zop::codec
