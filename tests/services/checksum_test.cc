/*
 * Checks the entry checksum and the password garbling on bytes in memory. The checksum is compared
 * with worked values, with a plain version that handles one byte per step, and with itself when
 * the same data arrives in pieces. Both classes carry a position from one call to the next, so
 * start() or restart() has to come before data that is to be processed from the beginning.
 */
#include "services/checksum.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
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
  // The first state byte, 0x9F, plus 0x61 gives 0x100 and keeps 0x00 without the carry; the
  // second, 0xAD, becomes 0xCF by an exclusive-or with 0x62. The other two bytes are still those
  // of the initial state.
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
  // Pieces of 3 bytes begin at state positions 0, 3, 2 and 1 in turn, so an update has to resume
  // in mid-cycle; 32768 is a multiple of 4 and leaves a last piece of 4464 bytes.
  for (size_t piece : {1u, 3u, 32768u}) {
    EntryChecksum split;
    split.start();
    for (size_t at = 0; at < data.size(); at += piece)
      split.update(data.data() + at, std::min(piece, data.size() - at));
    EXPECT_EQ(split.value(), whole.value()) << "piece " << piece;
  }
}

// The algorithm one byte at a time, beside the word-wise update.
uint32_t byte_by_byte(const std::vector<uint8_t>& data) {
  std::array<uint8_t, 4> s = kChecksumInitialState;
  unsigned p = 0;
  for (uint8_t b : data) {
    s[p] = static_cast<uint8_t>(s[p] + b);
    p = (p + 1) & 3;
    s[p] ^= static_cast<uint8_t>(b + 1);
  }
  // The cast on s[3] keeps the shift by 24 out of signed int, where a byte of 0x80 or more would
  // reach the sign bit.
  return s[0] | s[1] << 8 | s[2] << 16 | static_cast<uint32_t>(s[3]) << 24;
}

TEST(EntryChecksum, LongPiecesOfBytesThatCarryAgreeWithTheByteByByteRule) {
  // Byte 255 with its exclusive-or of 0 adds a carry out of nearly every
  // state byte; a piece of 40,000 of them, and of mixed bytes, in one update.
  std::mt19937 rng(5);
  std::vector<uint8_t> mixed(40000);
  for (uint8_t& b : mixed) b = static_cast<uint8_t>(rng() % 3 == 0 ? 255 : rng());
  for (const std::vector<uint8_t>& data : {std::vector<uint8_t>(40000, 255), mixed}) {
    EntryChecksum whole;
    whole.start();
    whole.update(data.data(), data.size());
    EXPECT_EQ(whole.value(), byte_by_byte(data));
  }
}

TEST(EntryChecksum, AgreesWithTheByteByByteRuleForEveryLengthAndPieces) {
  std::mt19937 rng(17);
  std::vector<uint8_t> data(3000);
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng() % 5 == 0 ? 255 : rng());
  for (size_t length = 0; length < 40; ++length) {
    std::vector<uint8_t> part(data.begin(), data.begin() + static_cast<long>(length));
    EXPECT_EQ(checksum_of(std::string(part.begin(), part.end())), byte_by_byte(part))
        << "length " << length;
  }
  for (int round = 0; round < 20; ++round) {
    EntryChecksum split;
    split.start();
    for (size_t at = 0; at < data.size();) {
      // A piece may be 0 bytes long; such an update has to leave state and position alone.
      size_t piece = std::min<size_t>(rng() % 23, data.size() - at);
      split.update(data.data() + at, piece);
      at += piece;
    }
    EXPECT_EQ(split.value(), byte_by_byte(data)) << "round " << round;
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
  g.apply(pieces.data(), 7);
  // The first 7 bytes stop inside the 8-character password, so this call must go on where the key
  // stood instead of at its start.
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
