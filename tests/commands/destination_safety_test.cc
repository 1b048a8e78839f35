// The character and form rules for names and paths taken from an archive.
#include "commands/destination_safety.h"

#include <gtest/gtest.h>

#include "support/archive_builder.h"

namespace zop::commands {
namespace {

// Both lists cover the name alone, the name with an extension and the characters allowed in them.
// "NAME0001.EXT" fills both parts, so one character more in either, as in "NAME00012" or "A.EXTN",
// is refused.
TEST(DestinationSafety, ComponentsAreSafe8Point3Forms) {
  for (const char* safe : {"A", "SUB", "NAME0001", "NAME0001.EXT", "A.B", "!#$%&'()", "-@^_`{}~",
                           "\x80\xFF", "lower"}) {
    EXPECT_TRUE(is_safe_component(safe)) << safe;
  }
  // The last two are control bytes. 0x80 and 0xFF, accepted above, show that high bytes are not
  // refused along with them.
  for (const char* unsafe : {"",    ".",   "..", "...", "A.", ".A",  "NAME00012", "A.EXTN", "A.B.C",
                             "A B", "A/B", "A:", "A*",  "A?", "A\"", "A+",        "A,",     "A;",
                             "A<",  "A=",  "A>", "A[",  "A]", "A|",  "\x7F",      "\x1F"}) {
    EXPECT_FALSE(is_safe_component(unsafe)) << unsafe;
  }
  // The explicit length keeps the NUL inside the view. As a plain literal the string would end at
  // "A", which is accepted.
  EXPECT_FALSE(is_safe_component(std::string_view("A\0", 2)));
}

TEST(DestinationSafety, BlanksOnlyPadTheTwoPartsOfTheNameField) {
  // std::copy checks no bounds, so the argument must not be longer than the entry name: eight
  // characters of name, then three of extension, with no dot between.
  auto name = [](std::string_view eleven) {
    format::EntryName bytes;
    std::copy(eleven.begin(), eleven.end(), bytes.begin());
    return bytes;
  };
  EXPECT_TRUE(is_safe_entry_name(name("README  TXT")));
  EXPECT_TRUE(is_safe_entry_name(name("MAKEFILE   ")));
  // "A" with seven blanks fills the name part, so "C" falls on the first extension position.
  EXPECT_TRUE(is_safe_entry_name(name("A       C  ")));
  EXPECT_FALSE(is_safe_entry_name(name("           ")));
  EXPECT_FALSE(is_safe_entry_name(name(" A      TXT")));
  EXPECT_FALSE(is_safe_entry_name(name("A B     TXT")));
  EXPECT_FALSE(is_safe_entry_name(name("A       T X")));
  EXPECT_FALSE(is_safe_entry_name(name("..         ")));
  EXPECT_FALSE(is_safe_entry_name(name("A.B     TXT")));
}

// Without full path mode one leading backslash is dropped, so "\DOC\" becomes "DOC\" below the
// base. In full path mode it stays, and below_base turns false.
TEST(DestinationSafety, ALeadingBackslashCountsOnlyInFullPathMode) {
  const format::EntryName name = fixtures::dos_name("A.TXT");
  struct Case {
    const char* path;
    bool full_path_mode;
    const char* destination;  // nullptr: refused
    bool below_base;
  };
  for (const Case& c :
       {Case{"", false, "", true}, Case{"SUB\\DEEP\\", false, "SUB\\DEEP\\", true},
        Case{"\\DOC\\", false, "DOC\\", true}, Case{"\\DOC\\", true, "\\DOC\\", false},
        Case{"\\", true, "\\", false}, Case{"\\", false, "", true},
        Case{"SUB\\", true, "SUB\\", true}, Case{"SUB\\\\", false, nullptr, true},
        Case{"SUB\\..\\", false, nullptr, true}, Case{"SUB", false, nullptr, true},
        Case{"\\\\", true, nullptr, true}}) {
    // "SUB" is refused for want of a closing backslash, "SUB\\" for its empty component and
    // "SUB\..\" for its parent step.
    std::optional<SafeDestination> found = safe_destination(c.path, name, c.full_path_mode);
    if (c.destination == nullptr) {
      EXPECT_FALSE(found) << c.path;
      continue;
    }
    ASSERT_TRUE(found) << c.path;
    EXPECT_EQ(found->path, c.destination) << c.path;
    EXPECT_EQ(found->below_base, c.below_base) << c.path;
  }
}

}  // namespace
}  // namespace zop::commands
