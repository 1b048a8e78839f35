// The pair-split encoder for one bit string.
#pragma once

#include <cstddef>
#include <memory>

#include "codec/bit_sequence.h"
#include "codec/bit_string_writer.h"

namespace zop::codec {

// Appends to `out` the coded form of bits [first, first + count) of `bits`
// as an outermost string of a list (flag, mode bit and the three strings, or
// raw). `settings.main_size` must not be 255.
void pair_split_encode(const BitSequence& bits, size_t first, size_t count,
                       const PairSplitSettings& settings, BitSequence& out);

// How the encoder does its bit steps: by the quickest means the processor
// has, or by the steps every processor runs (the same bits either way).
enum class PairSplitBits { kQuickest, kPortable };

// The same for many strings in turn, keeping its working buffers between
// them.
class PairSplitEncoder {
 public:
  explicit PairSplitEncoder(const PairSplitSettings& settings,
                            PairSplitBits bits = PairSplitBits::kQuickest);
  ~PairSplitEncoder();
  PairSplitEncoder(const PairSplitEncoder&) = delete;
  PairSplitEncoder& operator=(const PairSplitEncoder&) = delete;

  void encode(const BitSequence& bits, size_t first, size_t count, BitSequence& out);

  struct SplitStack;

 private:
  PairSplitSettings settings_;
  std::unique_ptr<SplitStack> stack_;
  bool instructions_ = false;
};

}  // namespace zop::codec
