#include "services/volume_names.h"

#include <gtest/gtest.h>

#include <string>

namespace zop::testing {
namespace {

std::string next_of(const std::string& extension) {
  services::Extension next =
      services::next_volume_extension({extension[0], extension[1], extension[2]});
  return std::string(next.begin(), next.end());
}

TEST(VolumeNamesTest, TheNextVolumeNameCountsTwoDigitsAfterTheFirstCharacter) {
  const struct {
    const char* extension;
    const char* next;
  } cases[] = {
      {"ZOP", "Z01"},  // the default extension starts the numbering
      {"BAK", "B01"},  // so does the backup extension
      {"Z01", "Z02"}, {"Z09", "Z10"}, {"Z99", "Z00"},
      {"Z00", "Z01"}, {"XOP", "X01"},  // only the last two characters count
      {"DAT", "DAU"},                  // not digits: one up in character code
      {"BK1", "BK2"}, {"BK9", "BL0"},  // a carry into a character that is not a digit
      {"A9T", "A9U"},                  // no carry from a character that is not a digit
  };
  for (const auto& c : cases) EXPECT_EQ(next_of(c.extension), c.next) << c.extension;
}

}  // namespace
}  // namespace zop::testing
