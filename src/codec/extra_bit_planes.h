// The extra bits of a block, sent as planes: bit strings with one bit per
// value. Two models hold values: the long model (long-length symbols) and
// the distance model (distance symbols and the 8-bit escape values, which
// count as class 8). A class-c value has c extra bits, most significant
// first, and values are numbered in token order within their class.
//
// Current format: class c of a model has c planes of one bit per value of
// the class; plane order is the long model's classes, then the distance
// model's, each class's planes from the most significant bit down.
// Old format: each model has shared planes; plane j holds a bit for every
// value of the model with more than j extra bits.
#pragma once

#include <array>
#include <cstdint>

#include "codec/bit_area.h"
#include "codec/bit_reader.h"
#include "codec/stream_format.h"

namespace zop::codec {

class ExtraBitPlanes {
 public:
  static constexpr int kClasses = kMaxSymbolClass + 1;

  ExtraBitPlanes();

  void clear_counts() { counts_ = {}; }
  void count_value(int model, int value_class) { ++counts_[model][value_class]; }
  uint64_t total_bits() const;

  // Lays the planes out end to end and, when there is at least one plane
  // bit, reads the plane-mode bit and every plane (raw or pair-split).
  void read(BitReader& input, bool old_format, int threshold);

  // The extra bits of the next value of `value_class` in `model`.
  uint32_t next_value(int model, int value_class);

 private:
  BitArea area_;
  bool old_format_ = false;
  std::array<std::array<uint32_t, kClasses>, kModelCount> counts_{};
  // Current format: the first plane of each class and the index of its next value.
  std::array<std::array<uint32_t, kClasses>, kModelCount> class_start_{};
  std::array<std::array<uint32_t, kClasses>, kModelCount> class_next_{};
  // Old format: the next unread bit of each shared plane.
  std::array<std::array<uint32_t, kClasses>, kModelCount> plane_next_{};
};

}  // namespace zop::codec
