/*
 * Checks the entry header of an archive in both directions, and the search for what stands in
 * front of it: a drive, then path components, then the header. The header tests compare field
 * values with a fixed byte string. The prefix tests join a path and a built entry, run
 * recognise_prefixes over the bytes and compare where each part begins.
 */
#include "format/archive_format.h"

#include <gtest/gtest.h>

#include <string>

#include "support/archive_builder.h"
#include "support/case_names.h"

namespace zop::format {
namespace {

// The pointer leads into the string's own buffer, so the string must outlive its use.
const uint8_t* bytes_of(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

TEST(EntryHeader, EncodesEveryFieldLittleEndianAtItsOffset) {
  EntryHeader header;
  header.name = fixtures::dos_name("README.TXT");
  header.flags = 0xA1;
  header.time = 0x1234;
  header.date = 0x5678;
  header.original_length = 0x9ABCDEF0;
  header.entry_size = 0x0102031C;
  header.checksum = 0xA0AAAD9F;
  HeaderBytes bytes = encode_header(header);
  // No field value here has a zero byte: the pieces are appended as C strings, and a zero would
  // end one early.
  const std::string expected = std::string("README  TXT") + "\xA1" + "\x34\x12" + "\x78\x56" +
                               "\xF0\xDE\xBC\x9A" + "\x1C\x03\x02\x01" + "\x9F\xAD\xAA\xA0";
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

  EntryHeader decoded = decode_header(bytes.data());
  EXPECT_EQ(decoded.name, header.name);
  EXPECT_EQ(decoded.flags, 0xA1);
  EXPECT_EQ(decoded.time, 0x1234);
  EXPECT_EQ(decoded.date, 0x5678);
  EXPECT_EQ(decoded.original_length, 0x9ABCDEF0u);
  EXPECT_EQ(decoded.entry_size, 0x0102031Cu);
  EXPECT_EQ(decoded.checksum, 0xA0AAAD9Fu);
}

TEST(EntryHeader, StoredOrCompressedIsToldByTheLengthsAlone) {
  EntryHeader header;
  header.original_length = 0;
  // 28 is the header alone: 11 name bytes, 1 of flags, 2 each for time and date, 4 each for the
  // lengths and the checksum. A stored entry has entry_size equal to 28 plus original_length, so
  // 100 bytes give 128.
  header.entry_size = 28;
  EXPECT_TRUE(header.is_stored());
  header.original_length = 100;
  header.entry_size = 128;
  EXPECT_TRUE(header.is_stored());
  header.entry_size = 90;
  EXPECT_FALSE(header.is_stored());
  header.entry_size = 28;  // -hl! entry: no data for 100 bytes
  EXPECT_FALSE(header.is_stored());
}

TEST(DrivePrefix, IsTheLetterAndAColon) {
  EXPECT_EQ(drive_prefix(3), "C:");
  EXPECT_EQ(drive_prefix(0), "@:");
}

struct PrefixCase {
  const char* what;
  std::string bytes;
  bool drive_prefix;
  // Counted without the drive: "C:\DOC\" has 5 path bytes, and its header lies at 2 + 5 = 7.
  size_t path_size;
  size_t header_offset;
};

void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.what; }

class RecognisePrefixes : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(RecognisePrefixes, FindsTheDriveAndPathInFrontOfTheHeader) {
  const PrefixCase& c = GetParam();
  RecognisedPrefixes found = recognise_prefixes(bytes_of(c.bytes), c.bytes.size());
  EXPECT_EQ(found.drive_prefix, c.drive_prefix);
  EXPECT_EQ(found.path_start, c.drive_prefix ? 2u : 0u);
  EXPECT_EQ(found.path_size, c.path_size);
  EXPECT_EQ(found.header_offset, c.header_offset);
}

// The default time has 0x34 as its low byte, so no backslash stands in 13th place unless a case
// asks for one.
std::string header_bytes(uint16_t time = 0x1234) {
  return fixtures::entry("FILE.TXT").time(time).bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecognisePrefixes,
    ::testing::Values(
        PrefixCase{"bare header", header_bytes(), false, 0, 0},
        PrefixCase{"two components", "SOURCE\\LIB\\" + header_bytes(), false, 11, 11},
        PrefixCase{"root and drive", "C:\\DOC\\" + header_bytes(), true, 5, 7},
        PrefixCase{"drive only", "C:" + header_bytes(), true, 0, 2},
        // 8 name characters, dot, 3 extension characters, backslash.
        PrefixCase{"13-byte 8.3 component", "ABCDEFGH.IJK\\" + header_bytes(), false, 13, 13},
        PrefixCase{"13 bytes without the dot", "ABCDEFGHXIJK\\" + header_bytes(), false, 0, 0},
        PrefixCase{"11-character component", "ABCDEFGHIJK\\" + header_bytes(), false, 12, 12},
        // The backslash in 13th place of a header is its time's low byte.
        PrefixCase{"time low byte 0x5C", header_bytes(0x1A5C), false, 0, 0},
        PrefixCase{"time low byte 0x5C after a path", "SUB\\" + header_bytes(0x1A5C), false, 4, 4},
        PrefixCase{"too short to hold a drive", "C", false, 0, 0}),
    [](const auto& info) { return fixtures::case_name(info.param.what); });

TEST(RecognisePrefixesLimit, StopsBeforeAComponentThatWouldPassSixtyFourBytes) {
  std::string path;
  for (int i = 0; i < 6; ++i) path += "ABCDEFGHIJ\\";  // 66 bytes of components
  RecognisedPrefixes found = recognise_prefixes(bytes_of(path), path.size());
  // Five components make 55 bytes; the sixth would make 66, so it is left where the header is
  // expected.
  EXPECT_EQ(found.path_size, 55u);
  EXPECT_EQ(found.header_offset, 55u);
}

}  // namespace
}  // namespace zop::format
