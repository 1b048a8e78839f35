// The tree match finder lists, at every position, the longer matches nearest
// first and, for the longest length reached so far, the farther ones of that
// length too.
#include "encoder/tree_match_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zop::encoder {
namespace {

struct Listed {
  uint16_t length;
  uint16_t distance;
  bool operator==(const Listed&) const = default;
};

// The matches listed at `at` after every position before it was entered.
std::vector<Listed> matches_at(const std::string& text, uint32_t at) {
  TreeMatchFinder finder(256);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const uint32_t size = static_cast<uint32_t>(text.size());
  std::vector<FoundMatch> found;
  for (uint32_t p = 0; p <= at; ++p) {
    finder.insert(bytes + p, p, 0, size - p, 65535, p == at ? &found : nullptr);
  }
  std::vector<Listed> listed;
  for (const FoundMatch& m : found) listed.push_back({m.length, m.distance});
  return listed;
}

TEST(TreeMatchFinderTest, ListsTheFartherMatchesOfTheLongestLengthAfterTheNearest) {
  // The last "xyz" meets "xyzE" (4 back), "xyzA" (8 back) and "xyzB" (12
  // back) on its way down the tree: three matches of length 3.
  EXPECT_EQ(matches_at("xyzBxyzAxyzExyzC", 12), (std::vector<Listed>{{3, 4}, {3, 8}, {3, 12}}));
  // The same way down, with the oldest one longer.
  EXPECT_EQ(matches_at("xyzCCxyzAxyzExyzCC", 13), (std::vector<Listed>{{3, 4}, {3, 8}, {5, 13}}));
}

TEST(TreeMatchFinderTest, ListsNoFartherMatchShorterThanTheLongestBeforeIt) {
  // "xyzCCE" 6 back comes first on the way; "xyzA" 10 back, met after it,
  // matches 3 bytes only and is left out.
  EXPECT_EQ(matches_at("xyzAxyzCCExyzCCD", 10), (std::vector<Listed>{{5, 6}}));
}

}  // namespace
}  // namespace zop::encoder
