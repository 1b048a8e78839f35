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
// Pairs are handled 32 at a time as bit masks. The strings are kept as a
// tree: a string is split once, and its coded size at a depth is worked out
// once however many dry runs above it ask (a dry run that passed its limit
// notes the bound it reached, enough for any dry run with a lower limit).
#include "codec/pair_split_encoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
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

// Up to 32 pairs of a string read at once: in every mask, the bit
// kFirstPair >> i stands for the i-th pair.
template <class Bits>
class PairWord {
 public:
  PairWord(const BitSequence& s, size_t first, size_t k, size_t pairs) {
    uint64_t bits = s.peek64(first + 2 * k);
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

// The three strings of a string: one bit per pair, one per pair that is not
// cheap, one per mixed pair.
struct Split {
  BitSequence& pairs;
  BitSequence& equal;
  BitSequence& mixed;
};

// Fills `split` (empty on entry) with the three strings of bits [first, first + n).
template <class Bits>
void split_pairs(const BitSequence& s, size_t first, size_t n, bool outermost, bool initial_mode,
                 const Split& split) {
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

// A string met while coding, with what was found out about it: its
// estimate, its three strings once they were needed, and its coded size at
// each depth it was asked for.
struct Node {
  const BitSequence* bits;
  size_t first;
  size_t n;
  int level;  // 0 for the outermost string
  bool mode = false;
  bool at_once = false;
  uint32_t children = 0;  // index of the first of its three strings; 0 = not split yet
  uint32_t sizes = 0;     // index of its size at depth 0 in the size pool
};

// A coded size: exact, or (when a limit was passed) a lower bound above it.
struct SizeNote {
  uint64_t bits = 0;
  bool known = false;
  bool exact = false;
};

}  // namespace

// The strings of the string being coded, as a tree: a string's three strings
// are split from it once and its coded size at a depth is worked out once,
// however many dry runs above it ask. The string buffers are kept from string
// to string.
struct PairSplitEncoder::Tree {
  std::vector<Node> nodes;
  std::vector<SizeNote> sizes;
  std::vector<std::unique_ptr<BitSequence>> strings;
  size_t strings_used = 0;
};

namespace {

struct Size {
  uint64_t bits;
  bool exact;  // else bits is above the limit asked for and at most the size
};

// A string's coded form depends on the depth only below the dry-run depth
// limit Z; a string one level below another is at most one deeper.
//
// A string at depth d (coded for real at depth 0; a dry run codes the three
// strings one deeper) below H bits is raw; one the estimate codes at once
// takes flag, mode bit and its strings at d; else, when d < Z and its strings
// at d + 1 take at most n - 2 bits, flag, mode bit and its strings at d; else
// flag 0 and the n bits.
template <class Bits>
class Encoder {
 public:
  // Thresholds below 2 act as 2, as they do for the reader.
  Encoder(const PairSplitSettings& settings, PairSplitEncoder::Tree& tree)
      : threshold_(settings.threshold < kLowestThreshold ? kLowestThreshold : settings.threshold),
        main_size_(settings.main_size),
        tree_(tree) {}

  void encode(const BitSequence& s, size_t first, size_t n, BitSequence& out) {
    tree_.nodes.clear();
    tree_.sizes.clear();
    tree_.strings_used = 0;
    add_node(s, first, n, 0);
    put(0, out);
  }

 private:
  // The root (level 0) is the outermost string.
  uint32_t add_node(const BitSequence& s, size_t first, size_t n, int level) {
    const uint32_t index = static_cast<uint32_t>(tree_.nodes.size());
    Node& node = tree_.nodes.emplace_back(Node{&s, first, n, level});
    if (n < threshold_) return index;
    Estimate estimate = level == 0 ? estimate_outermost<Bits>(s, first, n / 2)
                                   : estimate_inner<Bits>(s, first, n / 2);
    node.mode = estimate.mode;
    node.at_once = estimate.mixed + kCodeAtOnceMargin < estimate.cheap;
    node.sizes = static_cast<uint32_t>(tree_.sizes.size());
    tree_.sizes.resize(tree_.sizes.size() + std::min(level, main_size_) + 1);
    return index;
  }

  BitSequence& take_string() {
    if (tree_.strings_used == tree_.strings.size()) {
      tree_.strings.push_back(std::make_unique<BitSequence>());
    }
    BitSequence& string = *tree_.strings[tree_.strings_used++];
    string.clear();
    return string;
  }

  // The index of the first of the node's three strings, splitting it once.
  uint32_t children(uint32_t index) {
    if (tree_.nodes[index].children != 0) return tree_.nodes[index].children;
    const Node node = tree_.nodes[index];
    Split split{take_string(), take_string(), take_string()};
    split_pairs<Bits>(*node.bits, node.first, node.n, node.level == 0, node.mode, split);
    const uint32_t first = add_node(split.pairs, 0, split.pairs.size(), node.level + 1);
    add_node(split.equal, 0, split.equal.size(), node.level + 1);
    add_node(split.mixed, 0, split.mixed.size(), node.level + 1);
    tree_.nodes[index].children = first;
    return first;
  }

  // Whether a string of H bits or more is coded at `depth`.
  bool coded(uint32_t index, int depth) {
    const Node& node = tree_.nodes[index];
    if (node.at_once) return true;
    if (depth >= main_size_) return false;
    const size_t n = node.n;
    Size dry = split_size(index, depth + 1, n);
    return dry.exact && dry.bits <= n;
  }

  // The coded size of a string at `depth`, exact when at most `limit`.
  Size size(uint32_t index, int depth, uint64_t limit) {
    const size_t n = tree_.nodes[index].n;
    if (n < threshold_) return {n, true};
    depth = std::min(depth, main_size_);
    const uint32_t note_index = tree_.nodes[index].sizes + static_cast<uint32_t>(depth);
    const SizeNote note = tree_.sizes[note_index];
    if (note.known && (note.exact || note.bits > limit)) return {note.bits, note.exact};
    Size result =
        coded(index, depth) ? split_size(index, depth, limit) : Size{uint64_t{1} + n, true};
    tree_.sizes[note_index] = {result.bits, true, result.exact};
    return result;
  }

  // Flag, mode bit and the three strings at `depth`; exact when at most `limit`.
  Size split_size(uint32_t index, int depth, uint64_t limit) {
    const uint32_t first = children(index);
    uint64_t total = 2;
    for (uint32_t child = first; child < first + 3; ++child) {
      if (total > limit) return {total, false};
      Size part = size(child, depth, limit - total);
      total += part.bits;
      if (!part.exact) return {total, false};
    }
    return {total, true};
  }

  // Writes a string as coded for real (at depth 0).
  void put(uint32_t index, BitSequence& out) {
    const bool long_enough = tree_.nodes[index].n >= threshold_;
    if (long_enough && coded(index, 0)) {
      const uint32_t first = children(index);
      out.push_bit(true);
      out.push_bit(tree_.nodes[index].mode);
      for (uint32_t child = first; child < first + 3; ++child) put(child, out);
      return;
    }
    const Node& node = tree_.nodes[index];
    if (long_enough) out.push_bit(false);
    out.append(*node.bits, node.first, node.n);
  }

  const size_t threshold_;
  const int main_size_;
  PairSplitEncoder::Tree& tree_;
};

}  // namespace

PairSplitEncoder::PairSplitEncoder(const PairSplitSettings& settings, PairSplitBits bits)
    : settings_(settings), tree_(std::make_unique<Tree>()) {
#if defined(__x86_64__)
  instructions_ = bits == PairSplitBits::kQuickest && deposits_quickly();
#else
  (void)bits;
#endif
}

PairSplitEncoder::~PairSplitEncoder() = default;

void PairSplitEncoder::encode(const BitSequence& bits, size_t first, size_t count,
                              BitSequence& out) {
#if defined(__x86_64__)
  if (instructions_) {
    Encoder<InstructionBits>(settings_, *tree_).encode(bits, first, count, out);
    return;
  }
#endif
  Encoder<PortableBits>(settings_, *tree_).encode(bits, first, count, out);
}

void pair_split_encode(const BitSequence& bits, size_t first, size_t count,
                       const PairSplitSettings& settings, BitSequence& out) {
  PairSplitEncoder(settings).encode(bits, first, count, out);
}

}  // namespace zop::codec
