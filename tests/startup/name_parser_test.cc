#include "host/name_parser.h"

#include <gtest/gtest.h>

#include "startup/in_process.h"

namespace zop::testing {
namespace {

using host::NameRecord;
using host::PathBuffer;

TEST(NameParser, DrivePathBaseAndExtension) {
  struct Case {
    std::string word;
    std::string parsed;  // describe(): drive, path, 8 + 3 characters
  } cases[] = {
      {"FOO", "|FOO     .   "},  // no extension: blank, not "*"
      {"foo.*", "|FOO     .*  "},
      {".C", "|*       .C  "},              // an empty base leaves "*"
      {"\\DIR\\", "\\DIR\\|*       .*  "},  // a directory alone: all its files
      {"", "|*       .*  "},
      {"*.*", "|*       .*  "},
      {"a.b.c", "|A.B     .C  "},  // the extension follows the last "."
      {"readme.text", "|README  .TEX"},
      {"ABCDEFGH", "|ABCDEFGH.   "},
      // Bases of 9 to 11 characters run on into the extension; the first
      // extension position is set blank again when fewer than 11 were written.
      {"ABCDEFGHI", "|ABCDEFGH.   "},
      {"ABCDEFGHIJ", "|ABCDEFGH. J "},
      {"ABCDEFGHIJ.XYZ", "|ABCDEFGH.XJ "},
      {"ABCDEFGHIJK", "|ABCDEFGH.IJK"},
      {"ABCDEFGHIJKLM.XYZ", "|ABCDEFGH.IJK"},
      {"b:sub/deep/x.c", "B:SUB\\DEEP\\|X       .C  "},
      {"c:\\x", "C:\\|X       .   "},
      {"a:", "A:|*       .*  "},
      {"s?b\\*x.?", "S?B\\|*X      .?  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    host::PathBuffer path;
    host::NameRecord record;
    record.path = &path;
    host::NameParse result = host::parse_name(c.word, record, false);
    EXPECT_FALSE(result.path_too_long);
    EXPECT_EQ(describe(record), c.parsed);
  }
}

TEST(NameParser, ReportsPathAndDriveChanges) {
  host::PathBuffer path;
  host::NameRecord record;
  record.path = &path;
  EXPECT_TRUE(host::parse_name("SUB\\A", record, true).path_changed);
  EXPECT_FALSE(host::parse_name("SUB\\B", record, true).path_changed);
  // The text is compared before upper-casing: a change of case counts.
  EXPECT_TRUE(host::parse_name("sub\\C", record, true).path_changed);
  EXPECT_TRUE(host::parse_name("D", record, true).path_changed);
  EXPECT_FALSE(host::parse_name("E", record, true).drive_changed);
  EXPECT_TRUE(host::parse_name("b:E", record, true).drive_changed);
  EXPECT_FALSE(host::parse_name("b:F", record, true).drive_changed);
  // Outside full-path mode a drive change is not reported.
  EXPECT_FALSE(host::parse_name("c:G", record, false).drive_changed);
}

TEST(NameParser, RefusesAPathLongerThanTheBufferAndKeepsTheRecord) {
  host::PathBuffer path;
  host::NameRecord record;
  record.path = &path;
  std::string fits(65, 'A');
  fits += "\\";
  ASSERT_FALSE(host::parse_name(fits + "X", record, false).path_too_long);
  EXPECT_EQ(path.length(), 66);
  std::string longer = "B" + fits;
  EXPECT_TRUE(host::parse_name(longer + "Y", record, false).path_too_long);
  EXPECT_EQ(describe(record), fits + "|X       .   ");
}

TEST(NameParser, AnOverlongPathOnTheCommandLineEndsTheRunWithItsName) {
  fixtures::MemoryHost host;
  std::string word = std::string(70, 'd') + "\\x";
  InProcessResult result = run_recorded(host, {"e", "arc", word});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.output.find("\r\nPath longer than 66 characters: " + word + "\r\n\r\n"),
            std::string::npos)
      << result.output;
}

}  // namespace
}  // namespace zop::testing
