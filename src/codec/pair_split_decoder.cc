#include "codec/pair_split_decoder.h"

namespace zop::codec {

SplitCounts PairSplitDecoder::read_raw(uint32_t position, uint32_t length) {
  SplitCounts counts;
  note_end(static_cast<uint64_t>(position) + length);
  counts.ones = input_.copy_to(area_, position, length);
  counts.ones_before_last = counts.ones;
  if (length > 0) counts.ones_before_last -= area_.get(position + length - 1);
  return counts;
}

SplitCounts PairSplitDecoder::read_string(uint32_t position, uint32_t length, bool outermost) {
  if (length < threshold_ || input_.bit() == 0) return read_raw(position, length);
  uint32_t mode = input_.bit();

  const uint32_t pair_count = length / 2;
  const uint32_t pair_length = length - pair_count;  // ceil(length / 2)
  const uint32_t pair_at = position + length;
  SplitCounts pairs = read_string(pair_at, pair_length, false);
  const uint32_t equal_length = (length & 1) ? pairs.ones_before_last : pairs.ones;
  const uint32_t equal_at = pair_at + pair_length;
  SplitCounts equals = read_string(equal_at, equal_length, false);
  const uint32_t mixed_at = equal_at + equal_length;
  read_string(mixed_at, equals.ones, false);
  note_end(static_cast<uint64_t>(position) + length);

  // Kinds of the last two equal pairs seen (older, newer), for the
  // outermost string's adaptive mode.
  uint32_t older = mode;
  uint32_t newer = mode;
  uint32_t equal_next = equal_at;
  uint32_t mixed_next = mixed_at;
  SplitCounts counts;
  for (uint32_t k = 0; k < pair_count; ++k) {
    uint32_t pair;  // two bits, first bit high
    bool equal = true;
    uint32_t kind = mode;
    if (area_.get(pair_at + k) == 0) {
      pair = mode ? 3 : 0;
    } else if (area_.get(equal_next++) == 0) {
      kind = mode ^ 1;
      pair = kind ? 3 : 0;
    } else {
      equal = false;
      pair = area_.get(mixed_next++) ? 1 : 2;
    }
    area_.put(position + 2 * k, pair, 2);
    uint32_t ones = (pair >> 1) + (pair & 1);
    counts.ones += ones;
    if (equal && outermost) {
      if (older != kind && newer == kind) mode = kind;
      older = newer;
      newer = kind;
    }
  }
  counts.ones_before_last = counts.ones;
  if (length & 1) {
    uint32_t last = area_.get(pair_at + pair_count);
    area_.put(position + length - 1, last, 1);
    counts.ones += last;
  } else if (pair_count > 0) {
    counts.ones_before_last -= area_.get(position + length - 1);
  }
  return counts;
}

}  // namespace zop::codec
