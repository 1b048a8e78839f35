#include "codec/extra_bit_planes.h"

#include "codec/pair_split_decoder.h"

namespace zop::codec {
namespace {
// Plane bits of a valid block fit in the symbol area; a damaged block's
// planes wrap around in this area.
constexpr uint32_t kPlaneAreaBytes = 65536;

// Gathering writes up to seven slots past a class's last value.
constexpr uint32_t kGatherSpill = 8;

// kSpread[x]: the four bits of x, most significant first, one to each
// 16-bit slot of a word, the first in the low slot.
constexpr std::array<uint64_t, 16> make_spread() {
  std::array<uint64_t, 16> spread{};
  for (int x = 0; x < 16; ++x) {
    for (int slot = 0; slot < 4; ++slot) {
      spread[x] |= static_cast<uint64_t>((x >> (3 - slot)) & 1) << (16 * slot);
    }
  }
  return spread;
}
constexpr std::array<uint64_t, 16> kSpread = make_spread();

// Where gather_class takes plane bits from: the next `count` (1..56) bits
// in the top bits of a word, those after them of no meaning.
struct AreaBits {
  const BitArea& area;
  uint32_t at;
  uint64_t next(uint32_t count) {
    uint64_t bits = area.peek57(at);
    at += count;
    return bits;
  }
};
struct InputBits {
  BitReader& input;
  uint64_t next(uint32_t count) {
    return input.wide_bits(static_cast<int>(count)) << (64 - count);
  }
};

}  // namespace

ExtraBitPlanes::ExtraBitPlanes() : area_(kPlaneAreaBytes), values_(kValueWords) {}

uint64_t ExtraBitPlanes::total_bits() const {
  uint64_t bits = 0;
  for (const auto& model : counts_) {
    for (int c = 0; c < kClasses; ++c) bits += static_cast<uint64_t>(c) * model[c];
  }
  return bits;
}

void ExtraBitPlanes::read(BitReader& input, bool old_format, int threshold) {
  old_format_ = old_format;
  // Plane lengths in stream order, and where each starts.
  std::array<uint32_t, kModelCount * kClasses * kClasses> plane_length{};
  std::array<std::array<uint32_t, kClasses>, kModelCount> class_start{};
  int planes = 0;
  uint32_t start = 0;
  uint32_t slot = 0;
  for (int model = 0; model < kModelCount; ++model) {
    if (old_format) {
      for (int j = 0; j < kClasses; ++j) {
        uint32_t length = 0;
        for (int c = j + 1; c < kClasses; ++c) length += counts_[model][c];
        plane_next_[model][j] = start;
        plane_length[planes++] = length;
        start += length;
      }
    } else {
      for (int c = 0; c < kClasses; ++c) {
        class_start[model][c] = start;
        class_next_[model][c] = slot;
        if (c > 0) slot += (counts_[model][c] + 3) & ~3u;
        for (int j = 0; j < c; ++j) {
          plane_length[planes++] = counts_[model][c];
          start += counts_[model][c];
        }
      }
    }
  }
  const uint64_t total = total_bits();
  if (total == 0) return;

  const bool split_mode = input.bit();
  const bool values_fit = uint64_t{slot} + kGatherSpill <= 4 * kValueWords;
  if (!split_mode && !old_format && values_fit && total <= area_.bit_capacity()) {
    // Raw planes are put together straight from the input, class by class
    // in stream order.
    for (int model = 0; model < kModelCount; ++model) {
      for (int c = 1; c < kClasses; ++c) {
        if (counts_[model][c] == 0) continue;
        InputBits bits{input};
        gather_class(bits, counts_[model][c], c, class_next_[model][c]);
        if (input.exhausted()) return;
      }
    }
    return;
  }
  PairSplitDecoder split(input, area_, threshold);
  uint32_t at = 0;
  for (int plane = 0; plane < planes; ++plane) {
    uint32_t length = plane_length[plane];
    if (length == 0) continue;
    if (split_mode) {
      split.read(at, length);
    } else {
      input.copy_to(area_, at, length);
    }
    at += length;
    if (input.exhausted()) return;
  }
  if (old_format || !values_fit) return;
  for (int model = 0; model < kModelCount; ++model) {
    for (int c = 1; c < kClasses; ++c) {
      if (counts_[model][c] == 0) continue;
      AreaBits bits{area_, class_start[model][c]};
      gather_class(bits, counts_[model][c], c, class_next_[model][c]);
    }
  }
}

template <class Bits>
void ExtraBitPlanes::gather_class(Bits& bits, uint32_t count, int planes, uint32_t first) {
  uint64_t* words = values_.data() + first / 4;
  for (int j = 0; j < planes; ++j) {
    for (uint32_t i = 0; i < count; i += 56) {
      uint32_t end = count - i < 56 ? count - i : 56;
      uint64_t plane = bits.next(end);
      uint64_t* word = words + i / 4;
      for (uint32_t k = 0; k < end; k += 8, plane <<= 8, word += 2) {
        uint64_t high = kSpread[plane >> 60];
        uint64_t low = kSpread[(plane >> 56) & 15];
        word[0] = j == 0 ? high : word[0] << 1 | high;
        word[1] = j == 0 ? low : word[1] << 1 | low;
      }
    }
  }
}

uint32_t ExtraBitPlanes::next_shared_value(int model, int value_class) {
  uint32_t value = 0;
  for (int j = 0; j < value_class; ++j) value = value << 1 | area_.get(plane_next_[model][j]++);
  return value;
}

}  // namespace zop::codec
