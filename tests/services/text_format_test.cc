/*
 * Checks the fixed-width texts that listings are built from, at the edges where the width or the
 * value range runs out. The formatters return strings and keep no state, so each case stands
 * alone. Columns stay aligned because padding and the trailing blank belong to the returned text.
 */
#include <gtest/gtest.h>

#include "services/text_format.h"

namespace zop::services {
namespace {

TEST(NumberFormat, PlainAndTenWideField) {
  EXPECT_EQ(format_number(0), "0");
  EXPECT_EQ(format_number(1450), "1450");
  // Ten columns, right-aligned, plus one blank. The largest 32-bit value has ten digits, so it
  // just fits.
  EXPECT_EQ(format_number_field(0), "         0 ");
  EXPECT_EQ(format_number_field(123456), "    123456 ");
  EXPECT_EQ(format_number_field(4294967295u), "4294967295 ");
}

TEST(RatioFormat, TruncatedLongDivision) {
  struct Case {
    uint32_t value, divisor;
    std::string shown;
  } cases[] = {
      {0, 0, "0.000 "},          {0, 1000, "0.000 "},       {1, 3, "0.333 "},
      {2, 3, "0.666 "},          {512, 1000, "0.512 "},     {1000, 1000, "1.000 "},
      {9999, 1000, "9.999 "},    {4294967295u, 4294967295u, "1.000 "},
      {4294967294u, 4294967295u, "0.999 "},
      // Past what the field holds (a damaged entry): the largest ratio.
      {10000, 1000, "9.999 "},   {5, 0, "9.999 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.divisor));
    EXPECT_EQ(format_ratio(c.value, c.divisor), c.shown);
  }
}

TEST(DateTimeFormat, TwoDigitsEach) {
  auto date = [](int year, int month, int day) {
    // Seven bits of year from 1980, four of month, five of day. 2107 is the last year that fits
    // (127), and it prints as 07.
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
  };
  EXPECT_EQ(format_date(date(2003, 4, 5)), "03-04-05");
  EXPECT_EQ(format_date(date(1999, 12, 31)), "99-12-31");
  EXPECT_EQ(format_date(date(2107, 1, 1)), "07-01-01");
  // Month and day are printed as stored, so an all-zero date shows zeros and isn't rejected.
  EXPECT_EQ(format_date(0), "80-00-00");
  EXPECT_EQ(format_time(static_cast<uint16_t>(23 << 11 | 59 << 5 | 29)), "23:59:58");
  EXPECT_EQ(format_time(static_cast<uint16_t>(7 << 11 | 5 << 5 | 1)), "07:05:02");
}

TEST(HexFormat, LowerCaseHighByteFirst) {
  EXPECT_EQ(format_hex_byte(0x0A), "0a");
  EXPECT_EQ(format_hex_word(0xAD9F), "ad9f");
  EXPECT_EQ(format_hex_word(0x00F0), "00f0");
}

TEST(NameField, ThirteenColumns) {
  EXPECT_EQ(format_name_field("README  TXT"), "README.TXT   ");
  EXPECT_EQ(format_name_field("A       C  "), "A.C" + std::string(10, ' '));
  // Without an extension there is no dot. The longest name takes 8 + 1 + 3 = 12 columns, so at
  // least one blank follows.
  EXPECT_EQ(format_name_field("MAKEFILE   "), "MAKEFILE     ");
  EXPECT_EQ(format_name_field("           "), std::string(13, ' '));
  EXPECT_EQ(format_name_field("ABCDEFGHIJK"), "ABCDEFGH.IJK ");
}

TEST(OutsideText, ControlBytesShowAsQuestionMarks) {
  // The length is given explicitly to match the ten bytes; 0x7F counts as a control byte, while
  // 0x80 passes unchanged.
  EXPECT_EQ(without_controls(std::string("A\x1b[2J\x7f\r\n\x80Z", 10)), "A?[2J???\x80Z");
}

}  // namespace
}  // namespace zop::services
