// The list writer: the mode bit, then either every string raw or every
// string pair-split coded, whichever does not end later (ties go to the coded
// form).
#include "codec/bit_string_writer.h"

#include "codec/pair_split_encoder.h"

namespace zop::codec {

void write_bit_string_list(BitWriter& writer, const BitStringList& list,
                           const PairSplitSettings& settings) {
  const size_t raw_size = list.bits.size();
  if (!settings.off()) {
    BitSequence coded;
    PairSplitEncoder encoder(settings);
    size_t first = 0;
    for (uint32_t length : list.lengths) {
      if (coded.size() > raw_size) break;  // already lost
      encoder.encode(list.bits, first, length, coded);
      first += length;
    }
    if (coded.size() <= raw_size) {
      writer.put_bit(true);
      writer.put_sequence(coded);
      return;
    }
  }
  writer.put_bit(false);
  writer.put_sequence(list.bits);
}

}  // namespace zop::codec
