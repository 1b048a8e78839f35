/*
 * Gives the symbols of an alphabet one common code length, its index width: 5 bits for 32 symbols.
 */
#include "codec/alphabet_params.h"

namespace zop::codec {

LengthTable flat_lengths(const AlphabetParams& alphabet) {
  LengthTable lengths{};
  for (int symbol = 0; symbol < alphabet.size; ++symbol) {
    lengths[symbol] = static_cast<uint8_t>(alphabet.index_width);
  }
  return lengths;
}

}  // namespace zop::codec
