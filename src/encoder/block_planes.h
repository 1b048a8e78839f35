// The extra-bit planes of a block. In the current format every class c of a
// model has c planes (plane j holding bit c-1-j of each value of the class,
// in token order), long model first, classes ascending. In the old format a
// model has one set of planes shared by all classes: plane j holds that bit
// of every value with more than j extra bits, and the planes end with the
// first empty one.
#pragma once

#include <span>

#include "codec/bit_string_writer.h"
#include "encoder/block_symbols.h"

namespace zop::encoder {

codec::BitStringList build_extra_bit_planes(std::span<const ExtraValue> values, bool old_format);

}  // namespace zop::encoder
