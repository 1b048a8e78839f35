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
//
// The lengths of the three strings follow from the estimate; where even the
// shortest coded forms of strings of those lengths pass n bits, the dry run
// is known to fail and the string is not split.
//
// Pairs are handled 32 at a time as bit masks; the three strings of a string
// are built once and serve both its dry run and its real coding.
#include "codec/pair_split_encoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "codec/bit_instructions.h"

namespace zop::codec {
namespace {

// Coding pays at once when the mixed pairs plus this margin stay below the
// cheap pairs.
constexpr uint32_t kCodeAtOnceMargin = 4;
constexpr uint32_t kOutermostDecisionPairs = 3;
constexpr size_t kPairsPerWord = 32;
constexpr uint32_t kFirstPair = 0x80000000u;
constexpr size_t kLowestThreshold = 2;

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

// The bit steps of the encoder, as every processor runs them.
struct PortableBits {
  // Gathers bits 0, 2, 4, ... of `x` into bits 0, 1, 2, ...
  static uint32_t even_bits(uint64_t x) {
    x &= 0x5555555555555555;
    x = (x | x >> 1) & 0x3333333333333333;
    x = (x | x >> 2) & 0x0F0F0F0F0F0F0F0F;
    x = (x | x >> 4) & 0x00FF00FF00FF00FF;
    x = (x | x >> 8) & 0x0000FFFF0000FFFF;
    x = (x | x >> 16) & 0x00000000FFFFFFFF;
    return static_cast<uint32_t>(x);
  }

  // The number of pairs a mask selects, inline: without a popcount
  // instruction in the target, std::popcount becomes a library call.
  static int count(uint32_t mask) {
    mask -= (mask >> 1) & 0x55555555u;
    mask = (mask & 0x33333333u) + ((mask >> 2) & 0x33333333u);
    mask = (mask + (mask >> 4)) & 0x0F0F0F0Fu;
    return static_cast<int>((mask * 0x01010101u) >> 24);
  }

  // Gathers the bits of `x` that `m` selects toward bit 0, keeping their
  // order (the usual parallel-suffix compress).
  static uint32_t compress(uint32_t x, uint32_t m) {
    x &= m;
    uint32_t mk = ~m << 1;
    for (int i = 0; i < 5; ++i) {
      uint32_t mp = mk ^ (mk << 1);
      mp ^= mp << 2;
      mp ^= mp << 4;
      mp ^= mp << 8;
      mp ^= mp << 16;
      uint32_t mv = mp & m;
      m = (m ^ mv) | (mv >> (1 << i));
      uint32_t t = x & mv;
      x = (x ^ t) | (t >> (1 << i));
      mk &= ~mp;
    }
    return x;
  }
};

#if defined(__x86_64__)
// The same steps by single instructions, for processors that have them
// (written out, so that they sit inside the loops of a program built for
// every processor, and run only once the processor has been asked).
struct InstructionBits {
  static uint32_t even_bits(uint64_t x) {
    uint64_t gathered;
    asm("pext %2, %1, %0" : "=r"(gathered) : "r"(x), "rm"(0x5555555555555555ull));
    return static_cast<uint32_t>(gathered);
  }
  static int count(uint32_t mask) {
    uint32_t ones;
    asm("popcnt %1, %0" : "=r"(ones) : "rm"(mask) : "cc");
    return static_cast<int>(ones);
  }
  static uint32_t compress(uint32_t x, uint32_t m) {
    uint32_t gathered;
    asm("pext %2, %1, %0" : "=r"(gathered) : "r"(x), "rm"(m));
    return gathered;
  }
};
#endif

// The 64 bits of `s` from `position` on, as BitSequence::peek64 reads them,
// in one load where nine whole bytes lie there.
inline uint64_t read_word(const BitSequence& s, size_t position) {
  const size_t byte = position >> 3;
  if (byte + 9 > s.readable_bytes()) return s.peek64(position);
  uint64_t word;
  std::memcpy(&word, s.bytes() + byte, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  const int offset = static_cast<int>(position & 7);
  return offset == 0 ? word : word << offset | s.bytes()[byte + 8] >> (8 - offset);
}

// Up to 32 pairs of a string read at once: in every mask, the bit
// kFirstPair >> i stands for the i-th pair.
template <class Bits>
class PairWord {
 public:
  PairWord(const BitSequence& s, size_t first, size_t k, size_t pairs) {
    uint64_t bits = read_word(s, first + 2 * k);
    count_ = static_cast<int>(pairs - k < kPairsPerWord ? pairs - k : kPairsPerWord);
    valid_ = count_ == 32 ? ~0u : ~(~0u >> count_);
    first_ = Bits::even_bits(bits >> 1) & valid_;
    second_ = Bits::even_bits(bits) & valid_;
  }
  int count() const { return count_; }
  uint32_t valid() const { return valid_; }
  uint32_t second() const { return second_; }
  uint32_t ones() const { return first_ & second_; }
  uint32_t zeros() const { return ~(first_ | second_) & valid_; }
  uint32_t mixed() const { return first_ ^ second_; }

 private:
  int count_;
  uint32_t valid_;
  uint32_t first_;
  uint32_t second_;
};

// Takes the pairs of a mask one at a time, in pair order.
inline uint32_t take_next(uint32_t& mask) {
  uint32_t bit = kFirstPair >> std::countl_zero(mask);
  mask &= ~bit;
  return bit;
}

// Appends, in pair order, the bits of one mask at the pairs another selects.
template <class Bits>
class BitCollector {
 public:
  explicit BitCollector(BitSequence& out) : out_(out) {}
  void take(uint32_t bits, uint32_t select) {
    int count = Bits::count(select);
    if (count == 0) return;
    uint64_t gathered = Bits::compress(bits, select);
    out_.push_word(gathered << (64 - count), count);
  }

 private:
  BitSequence& out_;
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

struct Split {
  BitSequence pairs;
  BitSequence equal;
  BitSequence mixed;
};

template <class Bits>
Estimate estimate_inner(const BitSequence& s, size_t first, size_t pairs) {
  uint32_t ones = 0;
  uint32_t zeros = 0;
  uint32_t mixed = 0;
  for (size_t k = 0; k < pairs; k += kPairsPerWord) {
    PairWord<Bits> word(s, first, k, pairs);
    ones += Bits::count(word.ones());
    zeros += Bits::count(word.zeros());
    mixed += Bits::count(word.mixed());
  }
  bool mode = ones > zeros;
  return {mode, mode ? ones : zeros, mixed};
}

template <class Bits>
Estimate estimate_outermost(const BitSequence& s, size_t first, size_t pairs) {
  // The initial mode: the majority of the first three equal pairs.
  uint32_t ones = 0;
  uint32_t zeros = 0;
  for (size_t k = 0; k < pairs && ones + zeros < kOutermostDecisionPairs; k += kPairsPerWord) {
    PairWord<Bits> word(s, first, k, pairs);
    uint32_t equal = word.ones() | word.zeros();
    while (equal != 0 && ones + zeros < kOutermostDecisionPairs) {
      ++(word.ones() & take_next(equal) ? ones : zeros);
    }
  }
  Estimate estimate{ones > zeros, 0, 0};
  OutermostMode mode(estimate.mode);
  for (size_t k = 0; k < pairs; k += kPairsPerWord) {
    PairWord<Bits> word(s, first, k, pairs);
    estimate.mixed += Bits::count(word.mixed());
    uint32_t equal = word.ones() | word.zeros();
    while (equal != 0) {
      bool kind = word.ones() & take_next(equal);
      if (kind == mode.mode()) ++estimate.cheap;
      mode.after_equal_pair(kind);
    }
  }
  return estimate;
}

// Fills `split` (empty on entry) with the three strings of bits [first, first + n).
template <class Bits>
void split_pairs(const BitSequence& s, size_t first, size_t n, bool outermost, bool initial_mode,
                 Split& split) {
  const size_t pairs = n / 2;
  split.pairs.reserve((n + 1) / 2);
  {
    OutermostMode mode(initial_mode);
    BitCollector<Bits> equal(split.equal);
    BitCollector<Bits> mixed(split.mixed);
    for (size_t k = 0; k < pairs; k += kPairsPerWord) {
      PairWord<Bits> word(s, first, k, pairs);
      uint32_t cheap = 0;
      if (outermost) {
        // The mode may change after every equal pair.
        uint32_t equal_pairs = word.ones() | word.zeros();
        while (equal_pairs != 0) {
          uint32_t bit = take_next(equal_pairs);
          bool kind = word.ones() & bit;
          if (kind == mode.mode()) cheap |= bit;
          mode.after_equal_pair(kind);
        }
      } else {
        cheap = initial_mode ? word.ones() : word.zeros();
      }
      uint32_t other = word.valid() & ~cheap;
      split.pairs.push_word(uint64_t{other} << 32, word.count());
      // One equal-string bit per pair that is not cheap (1 = mixed), one
      // mixed-string bit per mixed pair (its second bit: 01 -> 1, 10 -> 0).
      equal.take(word.mixed(), other);
      mixed.take(word.second(), word.mixed());
    }
  }
  if (n & 1) split.pairs.push_bit(s.bit(first + n - 1));
}

}  // namespace

// The splits of the strings being coded, one per nesting level; their
// buffers are kept from string to string.
struct PairSplitEncoder::SplitStack {
  std::vector<std::unique_ptr<Split>> levels;
  size_t used = 0;
};

namespace {

// Takes the next level's split, emptied, for the lifetime of the object.
class SplitLease {
 public:
  explicit SplitLease(PairSplitEncoder::SplitStack& stack) : stack_(stack) {
    if (stack_.used == stack_.levels.size()) stack_.levels.push_back(std::make_unique<Split>());
    split_ = stack_.levels[stack_.used++].get();
    split_->pairs.clear();
    split_->equal.clear();
    split_->mixed.clear();
  }
  ~SplitLease() { --stack_.used; }
  SplitLease(const SplitLease&) = delete;
  SplitLease& operator=(const SplitLease&) = delete;
  Split& split() { return *split_; }

 private:
  PairSplitEncoder::SplitStack& stack_;
  Split* split_;
};

template <class Bits>
class Encoder {
 public:
  // Thresholds below 2 act as 2, as they do for the reader.
  Encoder(const PairSplitSettings& settings, PairSplitEncoder::SplitStack& stack)
      : threshold_(settings.threshold < kLowestThreshold ? kLowestThreshold : settings.threshold),
        main_size_(settings.main_size),
        stack_(stack) {}

  // Codes bits [first, first + n) of `s`; false when a dry run has passed
  // its limit.
  bool encode(const BitSequence& s, size_t first, size_t n, bool outermost, int depth,
              Output& out) {
    if (n < threshold_) {
      out.raw(s, first, n);
      return out.within_limit();
    }
    Estimate estimate = outermost ? estimate_outermost<Bits>(s, first, n / 2)
                                  : estimate_inner<Bits>(s, first, n / 2);
    const bool at_once = estimate.mixed + kCodeAtOnceMargin < estimate.cheap;
    if (at_once || (depth < main_size_ && !too_long_to_code(n, estimate))) {
      SplitLease lease(stack_);
      Split& split = lease.split();
      split_pairs<Bits>(s, first, n, outermost, estimate.mode, split);
      if (at_once) return put_split(split, estimate.mode, depth, out);
      Output dry;
      dry.limit = n;
      if (put_split(split, estimate.mode, depth + 1, dry) && dry.size <= n) {
        return put_split(split, estimate.mode, depth, out);
      }
    }
    out.bit(false);
    out.raw(s, first, n);
    return out.within_limit();
  }

 private:
  // The fewest bits a string of `m` bits can take: raw below H bits; else
  // the flag and the raw bits, or flag, mode bit and at least its pair
  // string of ceil(m / 2) bits.
  uint64_t least_size(size_t m) const {
    if (m < threshold_) return m;
    return std::min<uint64_t>(m + 1, 2 + least_size((m + 1) / 2));
  }

  // Whether the coded form of a string of n bits surely takes more than n
  // bits, from the lengths of its three strings alone (known from the
  // estimate), so that a dry run would fail: then the string is not split.
  bool too_long_to_code(size_t n, const Estimate& estimate) const {
    const size_t pairs = n / 2;
    return 2 + least_size((n + 1) / 2) + least_size(pairs - estimate.cheap) +
               least_size(estimate.mixed) >
           n;
  }

  // Flag 1, mode bit, then the pair, equal and mixed strings.
  bool put_split(const Split& split, bool initial_mode, int depth, Output& out) {
    out.bit(true);
    out.bit(initial_mode);
    return out.within_limit() && encode(split.pairs, 0, split.pairs.size(), false, depth, out) &&
           encode(split.equal, 0, split.equal.size(), false, depth, out) &&
           encode(split.mixed, 0, split.mixed.size(), false, depth, out);
  }

  const size_t threshold_;
  const int main_size_;
  PairSplitEncoder::SplitStack& stack_;
};

}  // namespace

PairSplitEncoder::PairSplitEncoder(const PairSplitSettings& settings, PairSplitBits bits)
    : settings_(settings), stack_(std::make_unique<SplitStack>()) {
#if defined(__x86_64__)
  instructions_ = bits == PairSplitBits::kQuickest && deposits_quickly();
#else
  (void)bits;
#endif
}

PairSplitEncoder::~PairSplitEncoder() = default;

void PairSplitEncoder::encode(const BitSequence& bits, size_t first, size_t count,
                              BitSequence& out) {
  Output output;
  output.bits = &out;
#if defined(__x86_64__)
  if (instructions_) {
    Encoder<InstructionBits>(settings_, *stack_).encode(bits, first, count, true, 0, output);
    return;
  }
#endif
  Encoder<PortableBits>(settings_, *stack_).encode(bits, first, count, true, 0, output);
}

void pair_split_encode(const BitSequence& bits, size_t first, size_t count,
                       const PairSplitSettings& settings, BitSequence& out) {
  PairSplitEncoder(settings).encode(bits, first, count, out);
}

}  // namespace zop::codec
