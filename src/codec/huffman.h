// Code lengths from symbol counts.
#pragma once

#include <cstdint>
#include <span>

namespace zop::codec {

// Fills lengths[i] for every count (0 for an unused symbol, never above 21)
// and returns the bits the symbols take, the sum of count x length. A group
// with a single used symbol gets length 0 for it (such a group is sent as a
// run piece, not as a table). At most 256 counts; `lengths` must be as long
// as `counts`.
uint32_t build_code_lengths(std::span<const uint16_t> counts, std::span<uint8_t> lengths);

}  // namespace zop::codec
