/*
 * Pins the entry checksum to worked values and shows that checksum and garbling depend on the byte
 * sequence, not on how it is cut into calls. A checksum has to be started before its updates. A
 * garbler carries its key position from one apply to the next until it is restarted, and applying
 * the same key sequence a second time undoes the first.
 */
#include "services/checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/garbling.h"

namespace zop::services {
namespace {

uint32_t checksum_of(const std::string& text) {
  EntryChecksum c;
  c.start();
  c.update(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return c.value();
}

TEST(EntryChecksum, WorkedValues) {
  EXPECT_EQ(checksum_of(""), 0xA0AAAD9Fu);
  EXPECT_EQ(checksum_of("a"), 0xA0AACF00u);
  EXPECT_EQ(checksum_of("abc"), 0xC42C3100u);
}

TEST(EntryChecksum, PiecesOfAnySizeGiveTheSameState) {
  std::vector<uint8_t> data(70000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  data[5] = 255;
  EntryChecksum whole;
  whole.start();
  whole.update(data.data(), data.size());
  // 70000 is a multiple of neither 3 nor 32768, so those runs end with a shorter piece: 1 byte
  // after 23333 threes, and 4464 bytes after two pieces of 32768.
  for (size_t piece : {1u, 3u, 32768u}) {
    EntryChecksum split;
    split.start();
    for (size_t at = 0; at < data.size(); at += piece)
      split.update(data.data() + at, std::min(piece, data.size() - at));
    EXPECT_EQ(split.value(), whole.value()) << "piece " << piece;
  }
}

TEST(Garbler, OneBytePasswordChangesEveryByteByTheSameKey) {
  Garbler g;
  g.set_password("A");  // 0x41 rotated right is 0xA0; 0xA0 ^ 0x41 = 0xE1
  uint8_t data[3] = {0x00, 0xE1, 0x10};
  g.apply(data, 3);
  EXPECT_EQ(data[0], 0xE1);
  EXPECT_EQ(data[1], 0x00);
  EXPECT_EQ(data[2], 0xF1);
}

TEST(Garbler, TwiceWithRestartGivesTheDataBackAndPiecesAgree) {
  Garbler g;
  g.set_password("PassWord");
  std::vector<uint8_t> original(1000);
  for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<uint8_t>(i * 31);
  std::vector<uint8_t> once = original;
  g.restart();
  g.apply(once.data(), once.size());
  std::vector<uint8_t> pieces = original;
  g.restart();
  // No restart between these two calls: the cut after 7 bytes falls inside the 8-character
  // password, so the second call has to go on with the key where the first stopped.
  g.apply(pieces.data(), 7);
  g.apply(pieces.data() + 7, pieces.size() - 7);
  EXPECT_EQ(pieces, once);
  EXPECT_NE(once, original);
  g.restart();
  g.apply(once.data(), once.size());
  EXPECT_EQ(once, original);
}

TEST(Garbler, EmptyPasswordLeavesGarblingOff) {
  Garbler g;
  g.set_password("");
  uint8_t data[2] = {1, 2};
  g.apply(data, 2);
  EXPECT_FALSE(g.on());
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[1], 2);
}

}  // namespace
}  // namespace zop::services
