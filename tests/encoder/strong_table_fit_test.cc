// The strong method's codes for table groups: a group that the table before
// it serves nearly as well is sent as that table, whose deltas of zero cost
// less than the Huffman code's own lengths.
#include "encoder/strong_table_fit.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/memory_io.h"
#include "encoder/alphabet_section.h"

namespace zop::encoder {
namespace {

struct Written {
  uint64_t bits;
  codec::LengthTable table;
};

Written write_section(const std::vector<uint8_t>& symbols, const codec::LengthTable& table,
                      bool fit_tables) {
  codec::VectorSink sink;
  codec::BitWriter writer(sink);
  codec::LengthTable after = table;
  write_alphabet_section(writer, codec::kByteAlphabet, symbols, after,
                         SectionSettings{62, 255, codec::PairSplitSettings{}, fit_tables});
  return {writer.bit_position(), after};
}

TEST(StrongTableFitTest, AGroupThePreviousTableServesGoesAsThatTable) {
  // Eight symbols of three bits each before; the group's counts would give
  // one of them 2 bits and two 4 bits, for 2 bits fewer.
  codec::LengthTable previous{};
  for (int s = 0; s < 8; ++s) previous[s] = 3;
  std::vector<uint8_t> symbols;
  const int counts[8] = {20, 14, 12, 12, 11, 10, 9, 9};
  for (int s = 0; s < 8; ++s) symbols.insert(symbols.end(), counts[s], static_cast<uint8_t>(s));
  uint32_t seed = 1;  // a fixed shuffle, the same everywhere
  for (size_t i = symbols.size() - 1; i > 0; --i) {
    seed = seed * 1103515245u + 12345u;
    std::swap(symbols[i], symbols[(seed >> 8) % (i + 1)]);
  }
  Written plain = write_section(symbols, previous, false);
  Written fitted = write_section(symbols, previous, true);
  EXPECT_NE(plain.table, previous);
  EXPECT_EQ(fitted.table, previous);
  EXPECT_LT(fitted.bits, plain.bits);
}

}  // namespace
}  // namespace zop::encoder
