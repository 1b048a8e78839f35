#include "codec/pair_split_decoder.h"

#include <bit>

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

// Bit i of the 16-bit x moved to bit 2i.
inline uint32_t spread(uint32_t x) {
  return static_cast<uint32_t>(kMerge.spread[x >> 8]) << 16 | kMerge.spread[x & 0xFF];
}

// Reads a string's bits through the area, a peek per step.
class AreaCursor {
 public:
  AreaCursor(const BitArea& area, uint32_t position) : area_(area), position_(position) {}

  // Hands the next bits to the 1 bits of `targets` (16 bits), as deposit does.
  uint32_t deposit(uint32_t targets) {
    uint64_t word = area_.peek57(position_);
    uint32_t placed = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
      uint32_t nibble = (targets >> shift) & 15;
      placed |= static_cast<uint32_t>(kMerge.deposit[nibble][word >> 60]) << shift;
      word <<= kMerge.ones[nibble];
    }
    position_ += kMerge.ones[targets >> 8] + kMerge.ones[targets & 0xFF];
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

}  // namespace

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

  AreaCursor equal_bits(area_, equal_at);
  AreaCursor mixed_bits(area_, mixed_at);
  AreaWriter out(area_, position);
  uint32_t other_seen = 0;  // outermost string: the last equal pair was an other one
  for (uint32_t k = 0; k < pair_count; k += 16) {
    const uint32_t n = pair_count - k < 16 ? pair_count - k : 16;
    // Pairs past the string's end read as cheap pairs and are not stored.
    const uint32_t stored = 0xFFFF0000u >> n & 0xFFFF;
    const uint32_t pair_bits = static_cast<uint32_t>(area_.peek57(pair_at + k) >> 48) & stored;
    const uint32_t mixed = equal_bits.deposit(pair_bits);
    const uint32_t rising = mixed_bits.deposit(mixed);  // mixed pairs that are 01
    const uint32_t others = pair_bits & ~mixed;
    uint32_t modes = mode ? 0xFFFF : 0;  // the mode each pair is read in
    if (outermost) {
      modes = 0;
      for (int shift = 12; shift >= 0; shift -= 4) {
        uint32_t step = kMerge.adapt[other_seen][(mixed >> shift) & 15][(others >> shift) & 15];
        modes |= ((mode ? 15 : 0) ^ (step & 15)) << shift;
        mode ^= (step >> 4) & 1;
        other_seen = (step >> 5) & 1;
      }
    }
    const uint32_t kinds = (modes ^ others) & ~mixed;  // both bits of every equal pair
    const uint32_t first = (kinds | (mixed & ~rising)) & stored;
    const uint32_t second = (kinds | rising) & stored;
    const uint32_t rebuilt = spread(first) << 1 | spread(second);
    out.put(rebuilt >> (32 - 2 * n), static_cast<int>(2 * n),
            kMerge.ones[first >> 8] + kMerge.ones[first & 0xFF] + kMerge.ones[second >> 8] +
                kMerge.ones[second & 0xFF]);
  }
  out.flush();

  SplitCounts counts;
  counts.ones = out.ones();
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
