/*
 * Turns a block's extra bits into bit strings, one per plane, in stream order. For the current
 * format the values are first sorted by class and each class is cut into planes; for the old one a
 * model's values are gone over once per bit position.
 */
#include "encoder/block_planes.h"

#include <array>
#include <vector>

#include "codec/stream_format.h"

namespace zop::encoder {

namespace {

// Plane `j` of `values` (bits of `extra_class` each), gathered 64 bits at a
// time.
codec::BitSequence plane(const std::vector<uint16_t>& values, int extra_class, int j) {
  codec::BitSequence bits;
  bits.reserve(values.size());
  // Plane 0 takes the highest bit: for class 3 the shifts are 2, 1, 0, so value 5 gives 1, 0, 1.
  const int shift = extra_class - 1 - j;
  const auto take = [&](size_t from, size_t n) {
    uint64_t word = 0;
    for (size_t k = from; k < from + n; ++k) word = word << 1 | ((values[k] >> shift) & 1);
    return word;
  };
  size_t k = 0;
  for (; k + 64 <= values.size(); k += 64) bits.push_word(take(k, 64), 64);
  if (const size_t rest = values.size() - k; rest != 0) {
    // The leftover bits move to the top of the word, 3 values by 61; rest is 1 to 63 here.
    bits.push_word(take(k, rest) << (64 - rest), static_cast<int>(rest));
  }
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
        // No value has more than j bits, so later planes would be empty too; without values this
        // ends at plane 0.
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
