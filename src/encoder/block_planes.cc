#include "encoder/block_planes.h"

#include <array>
#include <vector>

#include "codec/stream_format.h"

namespace zop::encoder {

namespace {

// Plane `j` of `values` (bits of `extra_class` each).
codec::BitSequence plane(const std::vector<uint16_t>& values, int extra_class, int j) {
  codec::BitSequence bits;
  bits.reserve(values.size());
  for (uint16_t value : values) bits.push_bit((value >> (extra_class - 1 - j)) & 1);
  return bits;
}

}  // namespace

codec::BitStringList build_extra_bit_planes(std::span<const ExtraValue> values, bool old_format) {
  codec::BitStringList list;
  for (int model : {codec::kLongModel, codec::kDistanceModel}) {
    if (old_format) {
      std::vector<ExtraValue> of_model;
      for (const ExtraValue& value : values) {
        if (value.model == model) of_model.push_back(value);
      }
      for (int j = 0;; ++j) {
        codec::BitSequence bits;
        for (const ExtraValue& v : of_model) {
          if (v.extra_class > j) bits.push_bit((v.bits >> (v.extra_class - 1 - j)) & 1);
        }
        if (bits.empty()) break;
        list.add(bits);
      }
      continue;
    }
    // The values of each class, in token order, gathered in one pass.
    std::array<std::vector<uint16_t>, codec::kClassesPerModel> by_class;
    for (const ExtraValue& value : values) {
      if (value.model == model && value.extra_class < codec::kClassesPerModel) {
        by_class[value.extra_class].push_back(value.bits);
      }
    }
    for (int c = 1; c < codec::kClassesPerModel; ++c) {
      if (by_class[c].empty()) continue;
      for (int j = 0; j < c; ++j) list.add(plane(by_class[c], c, j));
    }
  }
  return list;
}

}  // namespace zop::encoder
