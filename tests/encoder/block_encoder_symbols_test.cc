// Distance and long-length values as symbols with extra bits, and the
// extra-bit planes of a block, in both formats.
#include <gtest/gtest.h>

#include <vector>

#include "encoder/block_planes.h"
#include "encoder/symbol_coding.h"

namespace zop::encoder {
namespace {

struct DistanceCase {
  uint16_t d;
  uint16_t last;
  bool old_format;
  CodedValue expected;
};

TEST(BlockEncoderSymbolsTest, DistanceValuesBecomeTheirSymbols) {
  const DistanceCase cases[] = {
      {0, 256, false, {0x00, 0, 0}},         // distance 1: direct
      {63, 62, false, {0x3F, 0, 0}},         // direct wins over relative
      {64, 256, false, {0x50, 1, 0}},        // class 1 starts at 64
      {256, 256, false, {0x4B, 0, 0}},       // the previous distance again
      {250, 256, false, {0x45, 0, 0}},       // offset -6
      {260, 256, false, {0x4F, 0, 0}},       // offset +4, the last relative one
      {261, 256, false, {0x7C, 3, 5}},       // x = 229: class 3, 0b1100, extra 0b101
      {65535, 256, false, {0xFF, 11, 0x7DF}},
      {65534, 65530, false, {0x4F, 0, 0}},   // offsets in 16 bits
      {4, 65535, false, {0x04, 0, 0}},
      {64, 256, true, {0x40, 0, 0}},         // old format: direct up to 79
      {79, 256, true, {0x4F, 0, 0}},
      {80, 256, true, {0x50, 1, 0}},         // class 1 starts at 80
      {256, 256, true, {0x7A, 3, 0}},        // no relative symbols
      {65535, 256, true, {0xFF, 11, 0x7CF}},
  };
  for (const DistanceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "d " << c.d << " last " << c.last << " old " << c.old_format);
    CodedValue coded = code_distance(c.d, c.last, c.old_format);
    EXPECT_EQ(coded.symbol, c.expected.symbol);
    EXPECT_EQ(coded.extra_class, c.expected.extra_class);
    EXPECT_EQ(coded.extra_bits, c.expected.extra_bits);
  }
}

TEST(BlockEncoderSymbolsTest, LongValuesAreDirectBelow64OrBelow80InTheOldFormat) {
  EXPECT_EQ(code_long_value(63, false).symbol, 63);
  CodedValue g64 = code_long_value(64, false);
  EXPECT_EQ(g64.symbol, 0x50);
  EXPECT_EQ(g64.extra_class, 1);
  EXPECT_EQ(code_long_value(79, true).symbol, 79);
  CodedValue largest = code_long_value(65502, false);  // length 65535
  EXPECT_EQ(largest.symbol, 0xFF);
  EXPECT_EQ(largest.extra_class, 11);
  EXPECT_EQ(largest.extra_bits, (65502 - 32) & 0x7FF);
}

std::vector<std::vector<bool>> strings_of(const codec::BitStringList& list) {
  std::vector<std::vector<bool>> strings;
  size_t at = 0;
  for (uint32_t length : list.lengths) {
    std::vector<bool> bits;
    for (uint32_t i = 0; i < length; ++i) bits.push_back(list.bits.bit(at + i));
    at += length;
    strings.push_back(bits);
  }
  return strings;
}

TEST(BlockEncoderSymbolsTest, ClassPlanesInTheCurrentFormat) {
  // Distance values of classes 2 and 3 and one long value of class 1.
  std::vector<ExtraValue> values = {{codec::kDistanceModel, 3, 0b101},
                                    {codec::kLongModel, 1, 0b1},
                                    {codec::kDistanceModel, 2, 0b01},
                                    {codec::kDistanceModel, 3, 0b011}};
  // Long class 1; distance class 2 (planes 0, 1); class 3 (planes 0, 1, 2).
  std::vector<std::vector<bool>> expected = {
      {1}, {0}, {1}, {1, 0}, {0, 1}, {1, 1}};
  EXPECT_EQ(strings_of(build_extra_bit_planes(values, false)), expected);
}

// Planes of many values, one ending at a 64-bit word's end (128 long
// values) and one inside a word (133 distance values), against each bit
// taken on its own.
TEST(BlockEncoderSymbolsTest, LongPlanesHoldEveryValuesBitInOrder) {
  std::vector<ExtraValue> values;
  uint32_t state = 5;
  for (int k = 0; k < 261; ++k) {
    state = state * 1664525u + 1013904223u;
    const bool distance = k % 2 == 0 || k > 255;
    values.push_back({distance ? codec::kDistanceModel : codec::kLongModel,
                      static_cast<uint8_t>(distance ? 5 : 3),
                      static_cast<uint16_t>(state >> (distance ? 27 : 29))});
  }
  std::vector<std::vector<bool>> expected;
  for (int model : {codec::kLongModel, codec::kDistanceModel}) {
    const int extra_class = model == codec::kLongModel ? 3 : 5;
    for (int j = 0; j < extra_class; ++j) {
      std::vector<bool> plane;
      for (const ExtraValue& v : values) {
        if (v.model == model) plane.push_back((v.bits >> (extra_class - 1 - j)) & 1);
      }
      expected.push_back(plane);
    }
  }
  ASSERT_EQ(expected.front().size(), 128u);
  ASSERT_EQ(expected.back().size(), 133u);
  EXPECT_EQ(strings_of(build_extra_bit_planes(values, false)), expected);
}

TEST(BlockEncoderSymbolsTest, SharedPlanesInTheOldFormat) {
  // Classes 2 and 5 mixed: five shared distance planes, the first two longer.
  std::vector<ExtraValue> values = {{codec::kDistanceModel, 2, 0b10},
                                    {codec::kDistanceModel, 5, 0b01101},
                                    {codec::kDistanceModel, 2, 0b01}};
  std::vector<std::vector<bool>> expected = {
      {1, 0, 0}, {0, 1, 1}, {1}, {0}, {1}};
  EXPECT_EQ(strings_of(build_extra_bit_planes(values, true)), expected);
}

}  // namespace
}  // namespace zop::encoder
