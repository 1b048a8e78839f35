#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/host.h"

namespace zop::host {
namespace {

struct Conversion {
  std::string cp437;
  std::string utf8;
};

TEST(Cp437, ConvertsBothWays) {
  const Conversion cases[] = {
      {"caf\x82", "caf\u00e9"},     // é
      {"\x81" "ber", "\u00fcber"},     // ü
      {"\xda\xc4\xbf", "┌─┐"},      // box drawing
      {"Stra\xe1" "e", "Straße"},   // ß shares its byte with beta
      {"\xff", "\u00a0"},           // the last byte: no-break space
      {"plain\r\n", "plain\r\n"},   // ASCII and control bytes unchanged
  };
  for (const Conversion& c : cases) {
    EXPECT_EQ(cp437_to_utf8(c.cp437), c.utf8) << c.utf8;
    EXPECT_EQ(utf8_to_cp437(c.utf8), c.cp437) << c.utf8;
  }
}

TEST(Cp437, EveryUpperByteRoundTripsToADistinctCharacter) {
  std::set<std::string> seen;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string cp437(1, static_cast<char>(byte));
    const std::string utf8 = cp437_to_utf8(cp437);
    EXPECT_GE(utf8.size(), 2u) << byte;
    EXPECT_EQ(utf8_to_cp437(utf8), cp437) << byte;
    seen.insert(utf8);
  }
  EXPECT_EQ(seen.size(), 128u);
}

TEST(Cp437, BytesThatAreNotUtf8StayAsTheyAre) {
  const std::string cases[] = {
      "\xff",              // never a UTF-8 byte
      "x\xc3",             // a sequence cut short at the end
      "\xc3(",             // a lead byte without its continuation
      "\xc0\xaf",          // overlong "/"
      "\xed\xa0\x80",      // a surrogate
      "\xf4\x90\x80\x80",  // beyond U+10FFFF
  };
  for (const std::string& text : cases) EXPECT_EQ(utf8_to_cp437(text), text);
  // A valid character without a code page 437 byte stays too.
  EXPECT_EQ(utf8_to_cp437("\u4e2d"), "\u4e2d");
}

}  // namespace
}  // namespace zop::host
