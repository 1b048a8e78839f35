#include "codec/tree_section_reader.h"

#include "codec/pair_split_decoder.h"
#include "codec/stream_format.h"

namespace zop::codec {
namespace {

constexpr uint32_t kScratchBytes = 65536;
// Room after a level's sequences: the merge loads one symbol past a
// finished child before discarding it.
constexpr uint32_t kLevelSlack = 64;

// out[i] = next symbol of the left source for a 0 bit, of the right for a 1
// bit. A source with step 0 is a leaf repeating its one symbol.
void merge_node(const BitArea& stream, uint32_t at, uint32_t count, const uint8_t* left,
                uint32_t left_step, const uint8_t* right, uint32_t right_step, uint8_t* out) {
  uint32_t l = 0;
  uint32_t r = 0;
  for (uint32_t done = 0; done < count;) {
    uint32_t take = count - done < 56 ? count - done : 56;
    uint64_t word = stream.peek57(at + done);
    for (uint32_t j = 0; j < take; ++j, word <<= 1) {
      uint32_t b = static_cast<uint32_t>(word >> 63);
      uint8_t from_left = left[l];
      uint8_t from_right = right[r];
      out[done + j] = b ? from_right : from_left;
      r += b & right_step;
      l += (b ^ 1) & left_step;
    }
    done += take;
  }
}

}  // namespace

TreeSectionReader::TreeSectionReader() : scratch_(kScratchBytes) {
  for (auto& level : levels_) level.resize(kMaxSymbols + kLevelSlack);
}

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
      uint8_t leaf[2];
      const uint8_t* source[2];
      uint32_t step[2];
      for (int branch = 0; branch < 2; ++branch) {
        int16_t c = tree.child[2 * node + branch];
        if (c < 0) {
          leaf[branch] = static_cast<uint8_t>(~c);
          source[branch] = &leaf[branch];
          step[branch] = 0;
        } else {
          source[branch] = below + sequence_at_[c];
          step[branch] = 1;
        }
      }
      merge_node(scratch_, stream_at_[node], n, source[0], step[0], source[1], step[1],
                 level_out + cursor);
      cursor += n;
    }
  }
}

}  // namespace zop::codec
