// Writing a list of bit strings (the node streams of a tree section, or the
// extra-bit planes of a block) after a reserved mode bit: raw, or every string
// through the pair-split coding when that ends no later than raw.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codec/bit_sequence.h"
#include "codec/bit_writer.h"
#include "codec/canonical_code.h"
#include "codec/stream_format.h"

namespace zop::codec {

struct PairSplitSettings {
  uint8_t threshold = kDefaultPairSplitThreshold;  // H, engine_hz: shorter strings stay raw
  uint8_t main_size = 4;  // dry-run depth limit Z (stored value); 255 = pair-split off
  bool off() const { return main_size == 255; }
};

// Strings laid end to end in `bits`, with their lengths in order.
struct BitStringList {
  BitSequence bits;
  std::vector<uint32_t> lengths;

  void add(const BitSequence& string) {
    bits.append(string);
    lengths.push_back(static_cast<uint32_t>(string.size()));
  }
};

// Mode bit, then the strings raw (mode 0) or pair-split coded (mode 1).
void write_bit_string_list(BitWriter& writer, const BitStringList& list,
                           const PairSplitSettings& settings);

// The node streams of a tree section for `symbols` under `code`, in
// breadth-first node order: per internal node one bit per passing symbol.
// Every symbol must have a code (a nonzero length).
BitStringList build_node_streams(const CanonicalCode& code, std::span<const uint8_t> symbols);

// A tree section: the node streams of `symbols` through the list writer.
void write_tree_section(BitWriter& writer, const CanonicalCode& code,
                        std::span<const uint8_t> symbols, const PairSplitSettings& settings);

}  // namespace zop::codec
