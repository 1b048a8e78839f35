/*
 * Collects the extra bits of a block by significance, scanning the value list afresh for each
 * plane, so the list's order carries into every plane.
 */
#include "encoder/block_planes.h"

#include "codec/stream_format.h"

namespace zop::encoder {

namespace {

// Plane `j` of the values of `model` that `take` admits.
template <typename Take>
codec::BitSequence plane(std::span<const ExtraValue> values, int model, int j, Take take) {
  codec::BitSequence bits;
  for (const ExtraValue& value : values) {
    if (value.model != model || !take(value)) continue;
    // Planes run from the top bit: for class 3 and bits 101, j = 0, 1, 2 give 1, 0, 1. `take` must
    // reject classes of j or less, or the shift count turns negative.
    bits.push_bit((value.bits >> (value.extra_class - 1 - j)) & 1);
  }
  return bits;
}

}  // namespace

codec::BitStringList build_extra_bit_planes(std::span<const ExtraValue> values, bool old_format) {
  codec::BitStringList list;
  for (int model : {codec::kLongModel, codec::kDistanceModel}) {
    if (old_format) {
      for (int j = 0;; ++j) {
        codec::BitSequence bits =
            plane(values, model, j, [j](const ExtraValue& v) { return v.extra_class > j; });
        if (bits.empty()) break;
        list.add(bits);
      }
      continue;
    }
    for (int c = 1; c < codec::kClassesPerModel; ++c) {
      auto in_class = [c](const ExtraValue& v) { return v.extra_class == c; };
      for (int j = 0; j < c; ++j) {
        codec::BitSequence bits = plane(values, model, j, in_class);
        // All planes of a class draw on the same values, so an empty plane 0 means the class is
        // absent.
        if (bits.empty()) break;
        list.add(bits);
      }
    }
  }
  return list;
}

}  // namespace zop::encoder
