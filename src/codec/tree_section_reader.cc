#include "codec/tree_section_reader.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "codec/byte_words.h"
#include "codec/pair_split_decoder.h"
#include "codec/stream_format.h"

namespace zop::codec {

// One side of a merge: a child's symbol sequence, or a leaf repeating its
// symbol (which never advances).
struct MergeSource {
  const uint8_t* symbols;  // a leaf's: its symbol eight times
  bool leaf;
};

namespace {

constexpr uint32_t kScratchBytes = 65536;
// Room after a level's sequences: the merge loads up to eight symbols
// ahead of a child's position, past its end when it is nearly done.
constexpr uint32_t kLevelSlack = 64;

// Merging eight stream bits at a time: for each byte of bits, where each of
// the eight output symbols comes from among the next eight of the left
// source (0..7) and the next eight of the right source (8..15).
struct MergeTable {
  uint8_t from[256][8];
  uint8_t ones[256];
};

constexpr MergeTable make_merge_table() {
  MergeTable table{};
  for (int pattern = 0; pattern < 256; ++pattern) {
    int zeros = 0;
    int ones = 0;
    for (int j = 0; j < 8; ++j) {
      bool right = (pattern >> (7 - j)) & 1;
      table.from[pattern][j] = static_cast<uint8_t>(right ? 8 + ones++ : zeros++);
    }
    table.ones[pattern] = static_cast<uint8_t>(ones);
  }
  return table;
}

constexpr MergeTable kMergeTable = make_merge_table();

// kRightBytes[pattern]: 0xFF in byte j (j-th in memory) where bit 7 - j of
// the pattern is 1, that is where the symbol comes from the right child.
constexpr std::array<uint64_t, 256> make_right_bytes() {
  std::array<uint64_t, 256> masks{};
  for (int pattern = 0; pattern < 256; ++pattern) {
    for (int j = 0; j < 8; ++j) {
      if ((pattern >> (7 - j)) & 1) masks[pattern] |= 0xFFull << (8 * j);
    }
  }
  return masks;
}

constexpr std::array<uint64_t, 256> kRightBytes = make_right_bytes();

// A node whose children are both leaves: each stream bit picks one of two
// symbols, eight at a time through a byte mask.
void merge_leaves(const BitArea& stream, uint32_t at, uint32_t count, uint8_t left, uint8_t right,
                  uint8_t* out) {
  const uint64_t lefts = kEveryByte * left;
  const uint64_t rights = kEveryByte * right;
  for (uint32_t done = 0; done < count;) {
    uint32_t take = count - done < 56 ? count - done : 56;
    uint64_t word = stream.peek57(at + done);
    uint32_t j = 0;
    for (; j + 8 <= take; j += 8, word <<= 8) {
      uint64_t from_right = kRightBytes[word >> 56];
      store_word(out + done + j, (lefts & ~from_right) | (rights & from_right));
    }
    for (; j < take; ++j, word <<= 1) out[done + j] = (word >> 63) ? right : left;
    done += take;
  }
}

// Merges a node's stream into its symbols: out[i] = the next symbol of the
// left source for a 0 bit, of the right source for a 1 bit, eight bits at
// a time through `Step`, the last few one by one. A leaf source repeats its
// symbol (it never advances); a sequence is read up to 8 symbols ahead.
template <class Step, bool kLeftLeaf, bool kRightLeaf>
inline void merge_node_with(const BitArea& stream, uint32_t at, uint32_t count, const uint8_t* left,
                            const uint8_t* right, uint8_t* out) {
  uint32_t l = 0;
  uint32_t r = 0;
  const uint32_t whole = count & ~7u;
  uint32_t done = 0;
  while (done < whole) {
    const uint32_t take = whole - done < 56 ? whole - done : 56;
    uint64_t word = stream.peek57(at + done);
    for (uint32_t j = 0; j < take; j += 8, word <<= 8) {
      const uint32_t pattern = static_cast<uint32_t>(word >> 56);
      Step::step(pattern, kLeftLeaf ? left : left + l, kRightLeaf ? right : right + r,
                 out + done + j);
      const uint32_t ones = kMergeTable.ones[pattern];
      r += ones;
      l += 8 - ones;
    }
    done += take;
  }
  if (done == count) return;
  uint64_t word = stream.peek57(at + done);
  for (; done < count; ++done, word <<= 1) {
    const uint32_t b = static_cast<uint32_t>(word >> 63);
    out[done] = b ? right[kRightLeaf ? 0 : r] : left[kLeftLeaf ? 0 : l];
    r += b;
    l += b ^ 1;
  }
}

template <class Step>
inline void merge_node_of(const BitArea& stream, uint32_t at, uint32_t count,
                          const MergeSource& left, const MergeSource& right, uint8_t* out) {
  if (left.leaf) {
    merge_node_with<Step, true, false>(stream, at, count, left.symbols, right.symbols, out);
  } else if (right.leaf) {
    merge_node_with<Step, false, true>(stream, at, count, left.symbols, right.symbols, out);
  } else {
    merge_node_with<Step, false, false>(stream, at, count, left.symbols, right.symbols, out);
  }
}

// Eight symbols from the next eight of either source, as a pattern of
// stream bits picks them.
struct PlainStep {
  static void step(uint32_t pattern, const uint8_t* left, const uint8_t* right, uint8_t* out) {
    uint8_t next[16];
    std::memcpy(next, left, 8);
    std::memcpy(next + 8, right, 8);
    const uint8_t* from = kMergeTable.from[pattern];
    for (int k = 0; k < 8; ++k) out[k] = next[from[k]];
  }
};

#if defined(__x86_64__) || defined(__i386__)
// The same with one byte shuffle per step, on processors that have it.
struct ShuffledStep {
  __attribute__((target("ssse3"))) static void step(uint32_t pattern, const uint8_t* left,
                                                    const uint8_t* right, uint8_t* out) {
    __m128i next = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(right)));
    __m128i from = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kMergeTable.from[pattern]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(next, from));
  }
};

// Flattened, so that the steps are inlined into a body built for SSSE3.
__attribute__((target("ssse3"), flatten)) void merge_node_shuffled(const BitArea& stream,
                                                                   uint32_t at, uint32_t count,
                                                                   const MergeSource& left,
                                                                   const MergeSource& right,
                                                                   uint8_t* out) {
  merge_node_of<ShuffledStep>(stream, at, count, left, right, out);
}

// One processor query per run, made when the first tree section comes
// (a query is slow in a virtual machine, so none is made at start-up).
MergeNode choose_merge_node() {
  static const MergeNode chosen = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    bool ssse3 = __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSSE3) != 0;
    return ssse3 ? merge_node_shuffled : merge_node_plain;
  }();
  return chosen;
}
#else
MergeNode choose_merge_node() { return merge_node_plain; }
#endif

}  // namespace

void merge_node_plain(const BitArea& stream, uint32_t at, uint32_t count, const MergeSource& left,
                      const MergeSource& right, uint8_t* out) {
  merge_node_of<PlainStep>(stream, at, count, left, right, out);
}

TreeSectionReader::TreeSectionReader(MergeNode merge)
    : merge_node_(merge != nullptr ? merge : choose_merge_node()),
      scratch_(kScratchBytes),
      levels_{WorkArea<uint8_t>(kMaxSymbols + kLevelSlack),
              WorkArea<uint8_t>(kMaxSymbols + kLevelSlack)} {}

bool TreeSectionReader::read(BitReader& input, const DecodingTree& tree, uint32_t count,
                             int threshold, uint8_t* out) {
  if (count > kMaxSymbols) return false;
  const bool split_mode = input.bit();
  const uint64_t mode_byte = (input.bits_read() - 1) / 8;
  PairSplitDecoder split(input, scratch_, threshold);
  count_[0] = count;
  uint64_t next = 0;
  for (int node = 0; node < tree.internal_count; ++node) {
    uint32_t n = count_[node];
    stream_at_[node] = static_cast<uint32_t>(next);
    uint32_t ones;
    if (split_mode) {
      ones = split.read(static_cast<uint32_t>(next), n).ones;
    } else {
      // Raw streams are read in place in the original input buffer, which
      // holds at most this span from the mode bit's byte on.
      if (n > 0 && (input.bits_read() + n - 1) / 8 - mode_byte >= kMaxRawNodeStreamSpan) {
        return false;
      }
      ones = input.copy_to(scratch_, static_cast<uint32_t>(next), n);
    }
    next += n;
    int16_t left = tree.child[2 * node];
    int16_t right = tree.child[2 * node + 1];
    if (left >= 0) count_[left] = n - ones;
    if (right >= 0) count_[right] = ones;
    if (input.exhausted()) return false;
  }
  // Streams that overran the scratch area have overwritten each other; take
  // the counts from the bits as they now stand, so that every sequence
  // stays within its level.
  if (next > scratch_.bit_capacity() || split.high_water() > scratch_.bit_capacity()) {
    recount(tree, count);
  }
  rebuild_symbols(tree, out);
  return true;
}

void TreeSectionReader::recount(const DecodingTree& tree, uint32_t count) {
  count_[0] = count;
  for (int node = 0; node < tree.internal_count; ++node) {
    uint32_t n = count_[node];
    uint32_t ones = scratch_.count_ones(stream_at_[node], n);
    int16_t left = tree.child[2 * node];
    int16_t right = tree.child[2 * node + 1];
    if (left >= 0) count_[left] = n - ones;
    if (right >= 0) count_[right] = ones;
  }
}

void TreeSectionReader::rebuild_symbols(const DecodingTree& tree, uint8_t* out) {
  for (int depth = tree.max_length - 1; depth >= 0; --depth) {
    uint8_t* level_out = depth == 0 ? out : levels_[depth & 1].data();
    const uint8_t* below = levels_[(depth + 1) & 1].data();
    uint32_t cursor = 0;
    for (int node = tree.level_begin[depth]; node < tree.level_begin[depth + 1]; ++node) {
      uint32_t n = count_[node];
      sequence_at_[node] = cursor;
      if (n == 0) continue;
      const int16_t left = tree.child[2 * node];
      const int16_t right = tree.child[2 * node + 1];
      if (left < 0 && right < 0) {
        merge_leaves(scratch_, stream_at_[node], n, static_cast<uint8_t>(~left),
                     static_cast<uint8_t>(~right), level_out + cursor);
        cursor += n;
        continue;
      }
      uint8_t leaf[2][8];
      MergeSource source[2];
      for (int branch = 0; branch < 2; ++branch) {
        int16_t c = tree.child[2 * node + branch];
        if (c < 0) {
          std::memset(leaf[branch], static_cast<uint8_t>(~c), 8);
          source[branch] = {leaf[branch], true};
        } else {
          source[branch] = {below + sequence_at_[c], false};
        }
      }
      merge_node_(scratch_, stream_at_[node], n, source[0], source[1], level_out + cursor);
      cursor += n;
    }
  }
}

}  // namespace zop::codec
