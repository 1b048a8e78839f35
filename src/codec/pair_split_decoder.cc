#include "codec/pair_split_decoder.h"

#include <bit>

#include "codec/bit_instructions.h"

namespace zop::codec {
namespace {

// The merge rebuilds sixteen pairs per step from three bit vectors over the
// pairs, most significant bit first: `pairs` (the pair string's bits), the
// pairs the equal string marks as mixed, and, among those, the ones the
// mixed string makes 01.
//
// deposit[p][x] places the top popcount(p) bits of the 4-bit x at the 1 bits
// of p, first bit at the highest: it hands the next equal-string bits to the
// pairs whose pair bit is 1, and the next mixed-string bits to the mixed pairs.
//
// adapt[other][mixed][others] follows the outermost string's mode over four
// pairs. Among the equal pairs, "other" ones (pair bit 1, not mixed) differ
// from the current cheap pair; the mode flips at the second of two
// consecutive other pairs, after which the count starts afresh. `other` says
// whether the equal pair before these four was an other one. The entry holds
// in bits 0..3 which pairs see the mode flipped against the step's start, in
// bit 4 whether it is flipped after them, in bit 5 the new `other`.
//
// spread[x] moves bit i of x to bit 2i; ones[x] counts the 1 bits of x
// (a table, as the baseline instruction set has no population count).
struct MergeTables {
  uint8_t deposit[16][16];
  uint8_t adapt[2][16][16];
  uint16_t spread[256];
  uint8_t ones[256];
};

constexpr MergeTables make_merge_tables() {
  MergeTables t{};
  for (int p = 0; p < 16; ++p) {
    for (int x = 0; x < 16; ++x) {
      int next = 3;  // the next bit of x to hand out
      int placed = 0;
      for (int bit = 3; bit >= 0; --bit) {
        if ((p >> bit) & 1) placed |= ((x >> next--) & 1) << bit;
      }
      t.deposit[p][x] = static_cast<uint8_t>(placed);
    }
  }
  for (int other = 0; other < 2; ++other) {
    for (int mixed = 0; mixed < 16; ++mixed) {
      for (int others = 0; others < 16; ++others) {
        int flipped = 0;
        int flips = 0;
        int seen = other;
        for (int bit = 3; bit >= 0; --bit) {
          flips |= flipped << bit;
          if ((mixed >> bit) & 1) continue;
          int is_other = (others >> bit) & 1;
          if (is_other && seen) {
            flipped ^= 1;
            seen = 0;
          } else {
            seen = is_other;
          }
        }
        t.adapt[other][mixed][others] = static_cast<uint8_t>(flips | flipped << 4 | seen << 5);
      }
    }
  }
  for (int x = 0; x < 256; ++x) {
    int spread = 0;
    for (int bit = 0; bit < 8; ++bit) spread |= ((x >> bit) & 1) << (2 * bit);
    t.spread[x] = static_cast<uint16_t>(spread);
    t.ones[x] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(x)));
  }
  return t;
}

constexpr MergeTables kMerge = make_merge_tables();

// The outermost string's modes over 32 pairs, four pairs a table step: the
// mode each pair is read in, most significant bit first; `mode` and
// `other_seen` go on to the next pairs.
inline uint32_t adapt_by_tables(uint32_t mixed, uint32_t others, uint32_t& mode,
                                uint32_t& other_seen) {
  uint32_t modes = 0;
  for (int shift = 28; shift >= 0; shift -= 4) {
    uint32_t step = kMerge.adapt[other_seen][(mixed >> shift) & 15][(others >> shift) & 15];
    modes |= ((mode ? 15 : 0) ^ (step & 15)) << shift;
    mode ^= (step >> 4) & 1;
    other_seen = (step >> 5) & 1;
  }
  return modes;
}

// The bit steps of the merge through the tables, on any processor.
struct TableBits {
  static uint32_t ones(uint32_t x) {
    return kMerge.ones[x >> 24] + kMerge.ones[(x >> 16) & 0xFF] + kMerge.ones[(x >> 8) & 0xFF] +
           kMerge.ones[x & 0xFF];
  }
  // Bit i of the 32-bit x moved to bit 2i.
  static uint64_t spread(uint32_t x) {
    return static_cast<uint64_t>(kMerge.spread[x >> 24]) << 48 |
           static_cast<uint64_t>(kMerge.spread[(x >> 16) & 0xFF]) << 32 |
           static_cast<uint64_t>(kMerge.spread[(x >> 8) & 0xFF]) << 16 | kMerge.spread[x & 0xFF];
  }
  // The top bits of `word` placed at the 1 bits of the 32-bit `targets`, the
  // first at the highest.
  static uint32_t deposit(uint64_t word, uint32_t targets) {
    uint32_t placed = 0;
    for (int shift = 28; shift >= 0; shift -= 4) {
      uint32_t nibble = (targets >> shift) & 15;
      placed |= static_cast<uint32_t>(kMerge.deposit[nibble][word >> 60]) << shift;
      word <<= kMerge.ones[nibble];
    }
    return placed;
  }
  static uint32_t adapt(uint32_t mixed, uint32_t others, uint32_t, uint32_t& mode,
                        uint32_t& other_seen) {
    return adapt_by_tables(mixed, others, mode, other_seen);
  }
};

// Reads a string's bits through the area, a peek per step.
template <class Bits>
class AreaCursor {
 public:
  AreaCursor(const BitArea& area, uint32_t position) : area_(area), position_(position) {}

  // Hands the next bits to the 1 bits of `targets` (32 bits), as deposit does.
  uint32_t deposit(uint32_t targets) {
    uint32_t placed = Bits::deposit(area_.peek57(position_), targets);
    position_ += Bits::ones(targets);
    return placed;
  }

 private:
  const BitArea& area_;
  uint32_t position_;
};

// Collects output bits and stores them in the area a few dozen at a time.
class AreaWriter {
 public:
  AreaWriter(BitArea& area, uint32_t position) : area_(area), position_(position) {}

  // `bits` holds `count` (up to 32) bits, `ones` of them 1.
  void put(uint32_t bits, int count, uint32_t ones) {
    if (pending_count_ + count > 57) flush();
    ones_ += ones;
    pending_ = pending_ << count | bits;
    pending_count_ += count;
  }
  void flush() {
    area_.put_wide(position_, pending_, pending_count_);
    position_ += static_cast<uint32_t>(pending_count_);
    pending_ = 0;
    pending_count_ = 0;
  }
  uint32_t ones() const { return ones_; }

 private:
  BitArea& area_;
  uint32_t position_;
  uint64_t pending_ = 0;
  int pending_count_ = 0;
  uint32_t ones_ = 0;
};

// Rebuilds the first 2 * pair_count bits of a split string at `position`
// from its nested strings, 32 pairs a step; the number of 1 bits rebuilt.
template <class Bits>
inline uint32_t merge_pairs(BitArea& area, const PairMerge& merge) {
  AreaCursor<Bits> equal_bits(area, merge.equal_at);
  AreaCursor<Bits> mixed_bits(area, merge.mixed_at);
  AreaWriter out(area, merge.position);
  uint32_t mode = merge.mode;
  uint32_t other_seen = 0;  // outermost string: the last equal pair was an other one
  for (uint32_t k = 0; k < merge.pair_count; k += 32) {
    const uint32_t n = merge.pair_count - k < 32 ? merge.pair_count - k : 32;
    // Pairs past the string's end read as cheap pairs and are not stored.
    const uint32_t stored = static_cast<uint32_t>(0xFFFFFFFF00000000ull >> n);
    const uint32_t pair_bits = static_cast<uint32_t>(area.peek57(merge.pair_at + k) >> 32) & stored;
    const uint32_t mixed = equal_bits.deposit(pair_bits);
    const uint32_t rising = mixed_bits.deposit(mixed);  // mixed pairs that are 01
    const uint32_t others = pair_bits & ~mixed;
    uint32_t modes = mode ? 0xFFFFFFFF : 0;  // the mode each pair is read in
    if (merge.outermost) modes = Bits::adapt(mixed, others, stored, mode, other_seen);
    const uint32_t kinds = (modes ^ others) & ~mixed;  // both bits of every equal pair
    const uint32_t first = (kinds | (mixed & ~rising)) & stored;
    const uint32_t second = (kinds | rising) & stored;
    const uint64_t rebuilt = Bits::spread(first) << 1 | Bits::spread(second);
    const uint32_t ones = Bits::ones(first) + Bits::ones(second);
    if (n > 16) {
      out.put(static_cast<uint32_t>(rebuilt >> 32), 32, 0);
      out.put(static_cast<uint32_t>(rebuilt) >> (64 - 2 * n), static_cast<int>(2 * n - 32), ones);
    } else {
      out.put(static_cast<uint32_t>(rebuilt >> (64 - 2 * n)), static_cast<int>(2 * n), ones);
    }
  }
  out.flush();
  return out.ones();
}

#if defined(__x86_64__)
// The same steps by single instructions, on processors that have them
// (written out, so that they sit inside the merge loop of a program built
// for every processor, and run only once the processor has been asked).
struct DepositBits {
  static uint32_t ones(uint32_t x) {
    uint32_t count;
    asm("popcnt %1, %0" : "=r"(count) : "rm"(x) : "cc");
    return count;
  }
  // The low bits of `bits` placed at the 1 bits of `mask`, lowest first.
  static uint32_t place(uint32_t bits, uint32_t mask) {
    uint32_t placed;
    asm("pdep %2, %1, %0" : "=r"(placed) : "r"(bits), "rm"(mask));
    return placed;
  }
  static uint64_t spread(uint32_t x) {
    uint64_t placed;
    asm("pdep %2, %1, %0" : "=r"(placed) : "r"(uint64_t{x}), "rm"(0x5555555555555555ull));
    return placed;
  }
  static uint32_t deposit(uint64_t word, uint32_t targets) {
    // No targets: any bits, none placed.
    const uint32_t count = ones(targets);
    return place(static_cast<uint32_t>(word >> ((64 - count) & 63)), targets);
  }
  // The bits of `bits` at the 1 bits of `mask`, lowest first, packed.
  static uint32_t gather(uint32_t bits, uint32_t mask) {
    uint32_t packed;
    asm("pext %2, %1, %0" : "=r"(packed) : "r"(bits), "rm"(mask));
    return packed;
  }
  // The modes of the outermost string over 32 pairs without a step per four
  // pairs: among the equal pairs alone, in order, the mode flips at the
  // second, fourth, ... pair of every run of other pairs (a run that goes
  // on from the pairs before counts the one left over there). Found for
  // both ways the pairs before may end, so that only a choice waits for them.
  static uint32_t adapt(uint32_t mixed, uint32_t others, uint32_t stored, uint32_t& mode,
                        uint32_t& other_seen) {
    const uint32_t equal = ~mixed & stored;
    const uint32_t count = ones(equal);
    if (count == 0) return mode ? 0xFFFFFFFF : 0;
    // The equal pairs' other bits, first pair lowest, after a bit for the
    // pair left over before.
    const uint32_t order = reversed(equal);
    const uint64_t run_bits = uint64_t{gather(reversed(others), order)} << 1;
    const uint64_t flips_after_none = run_flips(run_bits) >> 1;
    const uint64_t flips_after_one = run_flips(run_bits | 1) >> 1;
    const uint32_t flips = static_cast<uint32_t>(other_seen ? flips_after_one : flips_after_none);
    // The mode of each equal pair: the flips before it.
    uint32_t before = flips;
    before ^= before << 1;
    before ^= before << 2;
    before ^= before << 4;
    before ^= before << 8;
    before ^= before << 16;
    before <<= 1;
    const uint32_t modes = reversed(place(before ^ (mode ? 0xFFFFFFFF : 0), order));
    const uint32_t last = count - 1;
    mode ^= ones(flips) & 1;
    other_seen = static_cast<uint32_t>((run_bits >> (last + 1)) & ~(flips >> last) & 1);
    return modes;
  }

 private:
  static uint32_t reversed(uint32_t x) {
    x = __builtin_bswap32(x);
    x = (x >> 4 & 0x0F0F0F0Fu) | (x & 0x0F0F0F0Fu) << 4;
    x = (x >> 2 & 0x33333333u) | (x & 0x33333333u) << 2;
    return (x >> 1 & 0x55555555u) | (x & 0x55555555u) << 1;
  }
  // In a string of bits, first bit lowest, the second, fourth, ... bit of
  // every run of 1 bits: the runs that start at an even bit flip at their
  // odd bits, the others at their even bits. Adding a run's first bit
  // carries through the whole run.
  static uint64_t run_flips(uint64_t x) {
    constexpr uint64_t kEven = 0x5555555555555555ull;
    const uint64_t starts = x & ~(x << 1);
    const uint64_t even_runs = x & ~(x + (starts & kEven));
    return (even_runs & ~kEven) | (x & ~even_runs & kEven);
  }
};

uint32_t merge_pairs_deposited(BitArea& area, const PairMerge& merge) {
  return merge_pairs<DepositBits>(area, merge);
}

// One processor query per run, made when the first split string comes.
MergePairs choose_merge_pairs() {
  static const MergePairs chosen =
      deposits_quickly() ? merge_pairs_deposited : merge_pairs_by_tables;
  return chosen;
}
#else
MergePairs choose_merge_pairs() { return merge_pairs_by_tables; }
#endif

}  // namespace

uint32_t merge_pairs_by_tables(BitArea& area, const PairMerge& merge) {
  return merge_pairs<TableBits>(area, merge);
}

SplitCounts PairSplitDecoder::read_raw(uint32_t position, uint32_t length) {
  SplitCounts counts;
  note_end(static_cast<uint64_t>(position) + length);
  if (length > 0 && length <= 56) {
    // Most nested strings are this short: one read, one store.
    uint64_t value = input_.wide_bits(static_cast<int>(length));
    area_.put_wide(position, value, static_cast<int>(length));
    counts.ones = ones_in(value);
    counts.ones_before_last = counts.ones - static_cast<uint32_t>(value & 1);
    return counts;
  }
  counts.ones = input_.copy_to(area_, position, length);
  counts.ones_before_last = counts.ones;
  if (length > 0) counts.ones_before_last -= area_.get(position + length - 1);
  return counts;
}

SplitCounts PairSplitDecoder::read_string(uint32_t position, uint32_t length, bool outermost) {
  if (length < threshold_ || input_.bit() == 0) return read_raw(position, length);
  uint32_t mode = input_.bit();

  const uint32_t pair_count = length / 2;
  const uint32_t pair_length = length - pair_count;  // ceil(length / 2)
  const uint32_t pair_at = position + length;
  SplitCounts pairs = read_string(pair_at, pair_length, false);
  const uint32_t equal_length = (length & 1) ? pairs.ones_before_last : pairs.ones;
  const uint32_t equal_at = pair_at + pair_length;
  SplitCounts equals = read_string(equal_at, equal_length, false);
  const uint32_t mixed_at = equal_at + equal_length;
  read_string(mixed_at, equals.ones, false);
  note_end(static_cast<uint64_t>(position) + length);

  if (merge_pairs_ == nullptr) merge_pairs_ = choose_merge_pairs();
  SplitCounts counts;
  counts.ones =
      merge_pairs_(area_, {position, pair_at, equal_at, mixed_at, pair_count, mode, outermost});
  counts.ones_before_last = counts.ones;
  if (length & 1) {
    uint32_t last = area_.get(pair_at + pair_count);
    area_.put(position + length - 1, last, 1);
    counts.ones += last;
  } else if (pair_count > 0) {
    counts.ones_before_last -= area_.get(position + length - 1);
  }
  return counts;
}

}  // namespace zop::codec
