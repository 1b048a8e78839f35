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
//
// In the current format every class's values are put together once per
// block, right after its planes are read, four 16-bit values to a word; a
// value is then a single load. The counts come from the same tokens and
// symbols that later ask for the values, so every class hands out exactly
// the values it holds.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/bit_area.h"
#include "codec/bit_reader.h"
#include "codec/stream_format.h"
#include "codec/work_area.h"

namespace zop::codec {

class ExtraBitPlanes {
 public:
  static constexpr int kClasses = kMaxSymbolClass + 1;
  // Value slots, four to a word, addressed modulo the size so that no count
  // of values reaches outside. A block needs at most one slot per token in
  // the distance model and one per long match, each class starting on a
  // fresh word.
  static constexpr uint32_t kValueWords = 1u << 16;

  ExtraBitPlanes();

  void clear_counts() { counts_ = {}; }
  void count_values(int model, int value_class, uint32_t count) {
    counts_[model][value_class] += count;
  }
  uint64_t total_bits() const;

  // Lays the planes out end to end and, when there is at least one plane
  // bit, reads the plane-mode bit and every plane (raw or pair-split).
  void read(BitReader& input, bool old_format, int threshold);

  // The extra bits of the next value of `value_class` in `model`.
  uint32_t next_value(int model, int value_class) {
    if (value_class == 0) return 0;
    if (old_format_) return next_shared_value(model, value_class);
    uint32_t index = class_next_[model][value_class]++;
    uint64_t word = values_[(index >> 2) & (kValueWords - 1)];
    return static_cast<uint32_t>(word >> (16 * (index & 3))) & 0xFFFF;
  }
  // The values of one model of a block in the current format, handed out
  // in order without a branch: a class of no extra bits reads a slot of no
  // meaning and masks it away. A walk keeps it in its own variables and
  // hands it back with put_back().
  struct ModelValues {
    const uint64_t* values;
    std::array<uint32_t, kClasses> next;

    uint32_t next_value(int value_class) {
      const uint32_t index = next[value_class];
      next[value_class] = index + (value_class != 0);
      const uint32_t mask = value_class != 0 ? 0xFFFF : 0;
      if constexpr (std::endian::native == std::endian::little) {
        // Slot i of the words is the i-th 16-bit number in memory.
        uint16_t slot;
        std::memcpy(&slot,
                    reinterpret_cast<const uint8_t*>(values) + 2 * (index & (4 * kValueWords - 1)),
                    2);
        return slot & mask;
      }
      const uint64_t word = values[(index >> 2) & (kValueWords - 1)];
      return static_cast<uint32_t>(word >> (16 * (index & 3))) & mask;
    }
  };
  ModelValues model_values(int model) const { return {values_.data(), class_next_[model]}; }
  void put_back(int model, const ModelValues& values) { class_next_[model] = values.next; }

 private:
  uint32_t next_shared_value(int model, int value_class);
  // Puts together the `count` values of a class with `planes` planes, taken
  // one after the other from `bits`, from the `first`-th value slot on.
  template <class Bits>
  void gather_class(Bits& bits, uint32_t count, int planes, uint32_t first);

  BitArea area_;
  bool old_format_ = false;
  std::array<std::array<uint32_t, kClasses>, kModelCount> counts_{};
  // Current format: the slot of each class's next value.
  std::array<std::array<uint32_t, kClasses>, kModelCount> class_next_{};
  WorkArea<uint64_t> values_;  // four 16-bit value slots per word, first in the low bits
  // Old format: the next unread bit of each shared plane.
  std::array<std::array<uint32_t, kClasses>, kModelCount> plane_next_{};
};

}  // namespace zop::codec
