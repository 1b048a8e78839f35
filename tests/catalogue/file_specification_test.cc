/*
 * Checks which archive entries a file specification selects, rule by rule: name pattern,
 * attributes, drive and path. Each rule is tried by itself, and specification_selects is tried on
 * whole names. Patterns and paths run from tables, and each row gets its test name from its own
 * values, so two rows with the same values would clash. In the calls the specification comes
 * before the entry, and the order matters because the rules are not symmetric.
 */
#include "catalogue/file_specification.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue_fixtures.h"
#include "support/case_names.h"

namespace zop::catalogue {
namespace {

// A pattern, field or path spelled for a test name: "*" is "star", "?" is
// "any", "\\" a separator, and the padding blanks are dropped; an empty one
// is named by `when_empty`.
std::string spelled(std::string_view text, const char* when_empty) {
  std::string words;
  // Blanks around the words keep them apart: "A*C" becomes "A star C" before case_name turns it
  // into a test name.
  for (char c : text) words += c == '*' ? " star " : c == '?' ? " any " : std::string(1, c);
  std::string name = fixtures::case_name(words);
  return name.empty() ? when_empty : name;
}

struct FieldCase {
  const char* pattern;  // 8 characters
  // Padded with blanks to 8 characters as well, since the matcher is told to compare 8 bytes of
  // each.
  const char* field;
  bool matches;
};

// GoogleTest finds this by the type's namespace and uses it in messages; without it a failing case
// would be shown as raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << '"' << c.pattern << "\" ~ \"" << c.field << '"';
}

class FieldMatcher : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldMatcher, MatchesAsTheArchiveSideRulesSay) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(field_matches(reinterpret_cast<const uint8_t*>(c.pattern),
                          reinterpret_cast<const uint8_t*>(c.field), 8),
            c.matches)
      << c.pattern << " against " << c.field;
}

// The blanks that pad a field count as characters. "A?" takes "A" because "?" falls on the first
// blank, while "A?C" refuses "AC" because it wants C in the third place, where there is a blank.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldMatcher,
    ::testing::Values(
        // A trailing star takes none or more characters.
        FieldCase{"A*      ", "A       ", true}, FieldCase{"A*      ", "AB      ", true},
        FieldCase{"A*      ", "ABCDEFGH", true}, FieldCase{"A*      ", "BA      ", false},
        // A leading star takes one or more.
        FieldCase{"*A      ", "BA      ", true}, FieldCase{"*A      ", "XYZA    ", true},
        FieldCase{"*A      ", "A       ", false}, FieldCase{"*       ", "ANYTHING", true},
        FieldCase{"*       ", "        ", true},
        // "?" is exactly one character, a padding blank included.
        FieldCase{"?       ", "A       ", true}, FieldCase{"?       ", "AB      ", false},
        FieldCase{"A?      ", "A       ", true}, FieldCase{"A?C     ", "AXC     ", true},
        FieldCase{"A?C     ", "AC      ", false}, FieldCase{"FOO     ", "FOO     ", true},
        FieldCase{"FOO     ", "FOOD    ", false}, FieldCase{"A*C     ", "ABBBC   ", true},
        FieldCase{"A*C     ", "ABBB    ", false}),
    [](const auto& info) {
      const FieldCase& c = info.param;
      return spelled(c.pattern, "blank") + (c.matches ? "_takes_" : "_refuses_") +
             spelled(c.field, "blank");
    });

TEST(FieldMatcherAcrossFields, AStarInTheNameDoesNotReachIntoTheExtension) {
  FileSpecification star_a = spec("*A.*");
  // Drive 0, an empty path and default settings fit these specifications, so the name alone
  // decides. XA has one character for the leading star; in A.TXT nothing stands before the A.
  EXPECT_TRUE(specification_selects(star_a, fixtures::dos_name("XA.TXT"), 0, "", {}));
  EXPECT_FALSE(specification_selects(star_a, fixtures::dos_name("A.TXT"), 0, "", {}));
  // FOO has a blank extension pattern, FOO.* any extension.
  EXPECT_FALSE(specification_selects(spec("FOO"), fixtures::dos_name("FOO.TXT"), 0, "", {}));
  EXPECT_TRUE(specification_selects(spec("FOO"), fixtures::dos_name("FOO"), 0, "", {}));
  EXPECT_TRUE(specification_selects(spec("FOO.*"), fixtures::dos_name("FOO.TXT"), 0, "", {}));
  // A star as the extension also takes an entry that has none.
  EXPECT_TRUE(specification_selects(spec("FOO.*"), fixtures::dos_name("FOO"), 0, "", {}));
}

TEST(AttributeTest, AdmitsOnlyAttributesInTheSearchMask) {
  ArchiveSelectionSettings normal;                  // 0x27: read-only, hidden, system, archive
  // 0xA7 is the full mask 0x27 plus 0x80; the extra bit lies outside the mask and still must not
  // refuse the entry.
  EXPECT_TRUE(attributes_admitted(0xA7, normal));   // path and garbled bits are not tested
  EXPECT_FALSE(attributes_admitted(0x08, normal));  // volume label
  EXPECT_TRUE(attributes_admitted(0x10, normal));   // continuation copies list
  ArchiveSelectionSettings extracting{.extract_family = true};
  EXPECT_FALSE(attributes_admitted(0x10, extracting));  // but are never extracted
  // 0x25 is the normal mask without the hidden bit 0x02, so a hidden entry is now left out.
  ArchiveSelectionSettings no_hidden{.search_attributes = 0x25};
  EXPECT_FALSE(attributes_admitted(0x02, no_hidden));
  ArchiveSelectionSettings nothing{.search_attributes = 0x00};
  EXPECT_TRUE(attributes_admitted(0x20, nothing));  // the archive bit is always searched
  // 0x2F is the normal mask with 0x08 added, which lets volume labels in.
  ArchiveSelectionSettings labels{.search_attributes = 0x2F};
  EXPECT_TRUE(attributes_admitted(0x08, labels));
}

// The arguments are the drive of the specification, the drive of the entry and full-path mode; 0
// means that no drive is given. Outside full-path mode the entry may lack a drive, inside it the
// specification may, and two different drives never match.
TEST(DriveRule, DependsOnFullPathMode) {
  EXPECT_TRUE(drive_matches(3, 3, false));
  EXPECT_TRUE(drive_matches(3, 3, true));
  EXPECT_TRUE(drive_matches(3, 0, false));  // entry without drive, outside full-path mode
  EXPECT_FALSE(drive_matches(0, 3, false));
  EXPECT_TRUE(drive_matches(0, 3, true));  // specification without drive, full-path mode
  EXPECT_FALSE(drive_matches(3, 0, true));
  EXPECT_FALSE(drive_matches(3, 4, false));
  EXPECT_FALSE(drive_matches(3, 4, true));
}

struct PathCase {
  const char* specification;
  const char* entry;
  // Lets a specification without a path reach entries in directories; it does nothing for one that
  // names a path.
  bool recurse_base;
  bool recurse_specified;
  bool selects;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << '"' << c.specification << "\" ~ \"" << c.entry << "\" r=" << c.recurse_base
      << " s=" << c.recurse_specified;
}

class PathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathTest, FollowsTheRecursionSettings) {
  const PathCase& c = GetParam();
  ArchiveSelectionSettings settings{.recurse_base = c.recurse_base,
                                    .recurse_specified = c.recurse_specified};
  EXPECT_EQ(path_matches(c.specification, c.entry, settings), c.selects)
      << "'" << c.specification << "' against '" << c.entry << "'";
}

INSTANTIATE_TEST_SUITE_P(Table, PathTest,
                         ::testing::Values(PathCase{"", "", false, false, true},
                                           PathCase{"", "SUB\\", false, false, false},
                                           PathCase{"", "SUB\\", true, false, true},
                                           PathCase{"SUB\\", "SUB\\", false, false, true},
                                           PathCase{"SUB\\", "SUB\\DEEP\\", false, false, false},
                                           PathCase{"SUB\\", "SUB\\DEEP\\", true, false, false},
                                           PathCase{"SUB\\", "SUB\\DEEP\\", false, true, true},
                                           PathCase{"SUB\\", "", false, true, false},
                                           PathCase{"SUB\\DEEP\\", "SUB\\", false, true, false},
                                           PathCase{"\\BIN\\", "BIN\\", true, true, false}),
                         [](const auto& info) {
                           const PathCase& c = info.param;
                           std::string specification = c.specification;
                           if (specification.starts_with('\\'))
                             specification = "root" + specification;
                           return "path_" + spelled(specification, "base") + "_entry_" +
                                  spelled(c.entry, "base") + (c.recurse_base ? "_r" : "") +
                                  (c.recurse_specified ? "_s" : "");
                         });

}  // namespace
}  // namespace zop::catalogue
