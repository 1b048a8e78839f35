/*
 * Checks the conversions between dotted DOS names, host names and the padded 11-byte form, 8 bytes
 * of base and 3 of extension. That form is what the parser returns, what search patterns are
 * compared with and what aliases are built in, so the expected values are written in it, blanks
 * included.
 */
#include "host/dos_names.h"

#include <gtest/gtest.h>

#include <string>

namespace zop::host {
namespace {

std::string fcb(const std::optional<FcbName>& name) {
  return name ? std::string(name->begin(), name->end()) : "<none>";
}

TEST(DosNames, ParsesValidNamesAndRefusesOthers) {
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {"README.TXT", "README  TXT"},
      {"readme.txt", "README  TXT"},
      {"MAKEFILE", "MAKEFILE   "},
      {"A.C", "A       C  "},
      {"caf\x82.txt", "CAF\x82    TXT"},  // code page 437 letters stay as they are
      {"$-!~#", "$-!~#      "},
      {"", "<none>"},
      {".C", "<none>"},
      {"NAME.", "<none>"},
      {"NINECHARS", "<none>"},
      {"A.TOOL", "<none>"},
      {"A.B.C", "<none>"},
      {"A B", "<none>"},
      {"A+B.TXT", "<none>"},
      {"A?.TXT", "<none>"},
      {"A*", "<none>"},
      {"CON:", "<none>"},
      {"A\\B", "<none>"},
      {"TAB\t", "<none>"},
      {"DEL\x7f", "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(fcb(parse_dos_name(c.name)), c.expected) << c.name;
}

TEST(DosNames, MatchesTheDosSearchRules) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"???????????", "README  TXT", true},
      {"README  TXT", "README  TXT", true},
      {"readme  txt", "README  TXT", true},
      {"R???????TXT", "README  TXT", true},
      {"R???????TXT", "R       TXT", true},  // "?" matches padding
      {"R       TXT", "README  TXT", false},
      {"*       TXT", "README  TXT", true},  // the star fills its field
      {"R*      ???", "README  C  ", true},
      {"R*      ???", "XREADME C  ", false},
      {"????????*  ", "A          ", true},
      {"????????C  ", "A       CC ", false},
  };
  for (const auto& c : cases) {
    FcbName name;
    // Copies exactly kFcbLength characters with no check for the end, so each name in the table
    // must be written out with its padding.
    std::copy_n(c.name, kFcbLength, name.begin());
    EXPECT_EQ(matches_pattern(c.pattern, name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(DosNames, HostNamesHaveADosFormOnlyWhenTheyConvertBack) {
  EXPECT_EQ(fcb(dos_form_of_host_name("Readme.Txt")), "README  TXT");
  // The two UTF-8 bytes of the accented letter become the single byte 0x82, so the base counts 4
  // characters.
  EXPECT_EQ(fcb(dos_form_of_host_name("caf\u00e9.c")), "CAF\x82    C  ");
  EXPECT_EQ(fcb(dos_form_of_host_name("caf\xe9.c")), "<none>");   // not UTF-8
  EXPECT_EQ(fcb(dos_form_of_host_name("\u4e2d.c")), "<none>");    // no code page 437 form
  EXPECT_EQ(fcb(dos_form_of_host_name("longername.c")), "<none>");
  EXPECT_EQ(host_spelling(*parse_dos_name("CAF\x82.TXT")), "caf\u00e9.txt");
}

}  // namespace
}  // namespace zop::host

namespace zop::host {
namespace {

// Base and tail share 8 characters: "~1" leaves 6 of the base, "~10" leaves 5 and "~123456" only
// 1. The extension is what follows the last dot, cut to 3. Blanks are dropped, while characters a
// DOS name cannot hold become "_"; a name with nothing left gets "_" as its base.
TEST(DosAliases, FirstCharactersAndANumericTail) {
  const struct {
    std::string host_name;
    unsigned number;
    std::string alias;
  } cases[] = {
      {"Long file name.txt", 1, "LONGFI~1TXT"},
      {"Long file name.txt", 2, "LONGFI~2TXT"},
      {"Long file name.txt", 10, "LONGF~10TXT"},  // the tail takes the base's room
      {"Long file name.txt", 123456, "L~123456TXT"},
      {"archive.tar.gz", 1, "ARCHIV~1GZ "},  // dots inside the base go
      {"index.html", 1, "INDEX~1 HTM"},
      {".profile", 1, "PROFIL~1   "},  // leading dots go
      {"a+b=c;d.t[x]", 1, "A_B_C_~1T_X"},
      {"caf\xc3\xa9 au lait", 1, "CAF__A~1   "},  // bytes beyond ASCII become "_"
      {"...", 1, "_~1        "},
  };
  for (const auto& c : cases) {
    const FcbName alias = alias_name(alias_stem(c.host_name), c.number);
    EXPECT_EQ(std::string(alias.begin(), alias.end()), c.alias) << c.host_name << " " << c.number;
    // An alias must itself be a valid DOS name, so its dotted text has to get through the parser.
    EXPECT_TRUE(parse_dos_name(dos_name_text(alias))) << c.host_name;
  }
}

}  // namespace
}  // namespace zop::host
