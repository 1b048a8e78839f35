#include "codec/extra_bit_planes.h"

#include "codec/pair_split_decoder.h"

namespace zop::codec {
namespace {
// Plane bits of a valid block fit in the symbol area; a damaged block's
// planes wrap around in this area.
constexpr uint32_t kPlaneAreaBytes = 65536;
}  // namespace

ExtraBitPlanes::ExtraBitPlanes() : area_(kPlaneAreaBytes) {}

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
  int planes = 0;
  uint32_t start = 0;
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
        class_start_[model][c] = start;
        class_next_[model][c] = 0;
        for (int j = 0; j < c; ++j) {
          plane_length[planes++] = counts_[model][c];
          start += counts_[model][c];
        }
      }
    }
  }
  if (total_bits() == 0) return;

  const bool split_mode = input.bit();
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
}

uint32_t ExtraBitPlanes::next_value(int model, int value_class) {
  uint32_t value = 0;
  if (old_format_) {
    for (int j = 0; j < value_class; ++j) value = value << 1 | area_.get(plane_next_[model][j]++);
  } else {
    uint32_t count = counts_[model][value_class];
    uint32_t index = class_next_[model][value_class]++;
    uint32_t at = class_start_[model][value_class] + index;
    for (int j = 0; j < value_class; ++j, at += count) value = value << 1 | area_.get(at);
  }
  return value;
}

}  // namespace zop::codec
