#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_test_reader.h"
#include "codec/length_table_writer.h"

namespace zop::codec {
namespace {

using testing::BitCursor;
using testing::VectorSink;

struct Written {
  std::string bits;  // '0' and '1', exactly as many as were written
  std::vector<uint8_t> bytes;
};

Written write(const AlphabetParams& alphabet, const TablePiece& piece,
              const std::vector<uint8_t>& previous) {
  VectorSink sink;
  BitWriter writer(sink);
  write_length_table(writer, alphabet, piece, previous);
  uint64_t size = writer.bit_position();
  writer.finish();
  Written out{"", sink.bytes};
  BitCursor in(out.bytes);
  for (uint64_t i = 0; i < size; ++i) out.bits += in.bit() ? '1' : '0';
  return out;
}

TablePiece evaluate(const AlphabetParams& alphabet,
                    const std::vector<std::pair<int, uint16_t>>& used,
                    const std::vector<uint8_t>& previous) {
  std::vector<uint16_t> counts(alphabet.size, 0);
  for (auto [symbol, count] : used) counts[symbol] = count;
  return evaluate_table_piece(alphabet, counts, previous, 100);
}

const std::vector<uint8_t> kZero32(32, 0);

TEST(LengthTableWriterTest, FormBWritesValueSetAndTruncatedBinaryCodes) {
  TablePiece piece =
      evaluate(kTokenAlphabet, {{0, 16}, {1, 8}, {2, 4}, {3, 2}, {4, 1}, {5, 1}}, kZero32);
  ASSERT_EQ(piece.flags, kTableFormB);
  // P 0, F 100; values 1..5 used; five values: k = 3, Lg = 2, so 1 and 2
  // take 3 bits (000, 001), 3, 4, 5 take 2 bits (01, 10, 11). The code is
  // complete at symbol 5: nothing for symbols 6..31.
  EXPECT_EQ(write(kTokenAlphabet, piece, kZero32).bits,
            testing::fields("0100 0111110000000000000000 000 001 01 10 11 11"));
}

TEST(LengthTableWriterTest, FormBWithRotationStartsAtTheRotation) {
  TablePiece piece =
      evaluate(kTokenAlphabet, {{28, 16}, {29, 8}, {30, 4}, {31, 2}, {0, 1}, {1, 1}}, kZero32);
  ASSERT_EQ(piece.flags, kTableFormB | kTableRotation);
  ASSERT_EQ(piece.start, 28);
  EXPECT_EQ(write(kTokenAlphabet, piece, kZero32).bits,
            testing::fields("0101 11100 0111110000000000000000 000 001 01 10 11 11"));
}

TEST(LengthTableWriterTest, FormAWithDefaultListsTheExceptions) {
  // Lengths 1, 2, 2 against zero: default 2, one entry of value 1 at 0.
  TablePiece piece = evaluate(kTokenAlphabet, {{0, 2}, {1, 1}, {2, 1}}, kZero32);
  ASSERT_EQ(piece.flags, kTableDefaultOrEscape);
  // Header, V = 2, K' = 1, advance from 0 to 1 and one entry, gap 0.
  EXPECT_EQ(write(kTokenAlphabet, piece, kZero32).bits,
            testing::fields("0010 00010 00001 10 00000"));
}

TEST(LengthTableWriterTest, FormAWithRotationHasGapsRelativeToTheStart) {
  TablePiece piece = evaluate(kTokenAlphabet, {{0, 1}, {11, 1}, {22, 1}, {31, 1}}, kZero32);
  ASSERT_EQ(piece.flags, kTableRotation);
  // Start 22; entries of value 2 at positions 0 (22), 9 (31), 10 (0), 21 (11).
  // Header, r = 22, K' = 4, the value list (0 is the default, so it starts
  // at 1 and advances to 2, then four entries), four gaps.
  EXPECT_EQ(write(kTokenAlphabet, piece, kZero32).bits,
            testing::fields("0001 10110 00100 1 0000 00000 01000 00000 01010"));
}

TEST(LengthTableWriterTest, SharedValueOfAllByteSymbolsWritesTheEmptySet) {
  // 256 symbols at length 8: the byte-sized value counts leave the set empty,
  // which reads back as the flat table.
  std::vector<uint16_t> counts(256, 3);
  std::vector<uint8_t> previous(256, 0);
  TablePiece piece = evaluate_table_piece(kByteAlphabet, counts, previous, 256);
  ASSERT_EQ(piece.flags, kTableFormB);
  EXPECT_EQ(write(kByteAlphabet, piece, previous).bits, "0100" + std::string(22, '0'));
  // Against an identical previous table the set is empty as well.
  std::vector<uint8_t> same(256, 8);
  piece = evaluate_table_piece(kByteAlphabet, counts, same, 256);
  ASSERT_EQ(piece.flags, kTableFormB);  // P = 0 wins the tie at 22 bits
  piece.flags |= kTableAgainstPrevious;
  EXPECT_EQ(write(kByteAlphabet, piece, same).bits, "1100" + std::string(22, '0'));
}

}  // namespace
}  // namespace zop::codec
