#include "encoder/match_finder.h"

#include <gtest/gtest.h>

#include "encoder/tokeniser_fixture.h"

namespace zop::encoder {
namespace {

using testing::bytes_of;
using testing::MemorySource;

// Returns the table by value because the finder and its source end with this call.
RecordTable records_of(const std::vector<uint8_t>& input) {
  MemorySource source(input);
  MatchFinder finder(source, EngineSettings{}, nullptr);
  finder.prepare({});
  finder.examine_chunk(0);
  return finder.records();
}

TEST(MatchFinder, RunOfFiftyIsADistanceOneMatchFromTheSecondByte) {
  const RecordTable records = records_of(std::vector<uint8_t>(50, 7));
  EXPECT_FALSE(records[0].has_match());
  // 49 bytes at distance 1: bsr(1) + 9 = 9 bits, class 2 with 7 eighths spare.
  EXPECT_EQ(records[1].length(), 49u);
  EXPECT_EQ(records[1].cost_class, 2);
  EXPECT_EQ(records[1].spare, 7);
  EXPECT_EQ(records[1].distance_costs[0], 9);
  // The last three positions never start a match.
  for (int p = 47; p < 50; ++p) EXPECT_FALSE(records[p].has_match()) << p;
}

TEST(MatchFinder, ThreeByteMatchIsTakenOnlyAtTheNearestPosition) {
  const RecordTable records = records_of(bytes_of("abcXabcYabcZ"));
  EXPECT_EQ(records[8].length(), 3u);
  // By the bsr + 9 rule distance 4 costs 2 + 9 = 11, while 8 would cost 12.
  EXPECT_EQ(records[8].distance_costs[0], 11);  // distance 4, not 8
}

TEST(MatchFinder, RunIsFoundPastManyPositionsOfItsPairThatEndNoRun) {
  // "eek!abcdefgh" at 814 repeats that of "seek!abcdefgh;" from 813 bytes
  // back; between them 160 more positions start with "ek" but follow no 'e'
  // (and no two of the fillers are alike).
  std::string text = "seek!abcdefgh;";
  for (int k = 0; k < 160; ++k) {
    text += static_cast<char>('p' + k % 10);
    text += static_cast<char>('p' + k / 10);
    text += "ek ";
  }
  text += "eek!abcdefgh.";
  const RecordTable records = records_of(bytes_of(text));
  EXPECT_EQ(records[814].length(), 12u);
  EXPECT_EQ(records[814].distance_costs[0], 18);  // bsr(813) + 9
}

TEST(MatchFinder, RunFollowedByItsBytesSkipsAShorterRunOfTheSameEnd) {
  // At 41 a run of 20 'a' then "bc": the nearer run of 12 before "bc" is
  // too short, the one at 1 gives the 22 bytes up to 'S'.
  const std::string text = "x" + std::string(20, 'a') + "bcQy" + std::string(12, 'a') + "bcRz" +
                           std::string(20, 'a') + "bcS";
  const RecordTable records = records_of(bytes_of(text));
  EXPECT_EQ(records[41].length(), 22u);
  // Every shorter length too comes from 40 back (bsr(40) + 9), none from the
  // short run 24 back.
  EXPECT_EQ(records[41].distance_costs, (std::array<uint8_t, 8>{14, 14, 14, 14, 14, 14, 14, 14}));
}

}  // namespace
}  // namespace zop::encoder
