/*
 * Checks that bit fields, sequences and bounded numbers reach the sink as the right bytes, in the
 * right portions. BitWriter collects bits from the most significant end and passes on complete
 * bytes when its buffer fills or on flush, while finish also writes the partly filled last byte.
 * BitSequence holds bits in memory for put_sequence, and a writer without a sink collects a part
 * that put_part later inserts into another. Several tests compare a fast path with the same bits
 * written one at a time or in place.
 */
#include "codec/bit_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "code_test_reader.h"

namespace zop::codec {
namespace {

using testing::VectorSink;

TEST(BitWriterTest, PacksFieldsMostSignificantBitFirstWithoutAlignment) {
  VectorSink sink;
  BitWriter writer(sink);
  writer.put_bit(true);       // 1
  writer.put_bits(0b010, 3);  // 010
  writer.put_bits(0x1F5, 9);  // 1 1111 0101
  writer.put_bits(0, 0);      // nothing
  writer.put_bits(0xDEADBEEF, 32);
  // 1 + 3 + 9 + 0 + 32 = 45 bits, so finish fills the sixth byte with three zero bits.
  EXPECT_EQ(writer.bit_position(), 45u);
  writer.finish();
  // 1010 1111 | 1010 1 + DEADBEEF: 1101 1110 1010 1101 1011 1110 1110 1111
  EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{0xAF, 0xAE, 0xF5, 0x6D, 0xF7, 0x78}));
}

TEST(BitWriterTest, PartialByteStaysUntilFinishWhichWritesTheByteHoldingTheLastBit) {
  VectorSink sink;
  BitWriter writer(sink);
  writer.put_bits(0xABC, 12);
  // Flushing here writes AB and keeps the four bits of C. Padding them would misplace everything
  // written afterwards.
  writer.flush();
  EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{0xAB}));
  writer.put_bits(0xD, 4);  // completes the second byte
  writer.put_bit(true);
  writer.flush();
  EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{0xAB, 0xCD}));
  writer.finish();
  EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{0xAB, 0xCD, 0x80}));
  writer.finish();  // nothing left
  EXPECT_EQ(sink.bytes.size(), 3u);
}

TEST(BitWriterTest, HookSeesEveryByteInOrderBeforeTheSink) {
  VectorSink sink;
  std::vector<uint8_t> seen;
  // The hook receives the buffer itself, so what it leaves there is what the sink gets. It must
  // see each byte exactly once, or the result would be garbled twice or not at all.
  BitWriter writer(sink, [&](uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      seen.push_back(bytes[i]);
      bytes[i] ^= 0xFF;  // garbles in place
    }
  });
  const size_t total = BitWriter::kFlushBytes + 100;
  for (size_t i = 0; i < total; ++i) writer.put_bits(i & 0xFF, 8);
  // The buffer went out once it held kFlushBytes complete bytes.
  EXPECT_EQ(sink.bytes.size(), BitWriter::kFlushBytes);
  writer.put_bits(0b101, 3);
  writer.finish();
  ASSERT_EQ(seen.size(), total + 1);
  ASSERT_EQ(sink.bytes.size(), total + 1);
  for (size_t i = 0; i < total; ++i) {
    ASSERT_EQ(seen[i], i & 0xFF);
    ASSERT_EQ(sink.bytes[i], (i & 0xFF) ^ 0xFF);
  }
  // The three bits 101 padded with zeros are 0xA0, so the hook also sees the last, partial byte.
  EXPECT_EQ(seen.back(), 0xA0);
}

TEST(BitWriterTest, SequencesAppendAtAnyBitOffset) {
  BitSequence bits;
  for (int i = 0; i < 70; ++i) bits.push_bit(i % 3 == 0);
  // Offsets 0 to 8 cover each position within a byte and one whole byte. The copied range, bits 5
  // to 64, starts off a byte boundary as well.
  for (size_t offset = 0; offset < 9; ++offset) {
    VectorSink sink;
    BitWriter writer(sink);
    writer.put_bits(0, static_cast<int>(offset));
    writer.put_sequence(bits, 5, 60);
    writer.finish();
    testing::BitCursor in(sink.bytes);
    in.bits(static_cast<int>(offset));
    for (size_t i = 5; i < 65; ++i) ASSERT_EQ(in.bit(), bits.bit(i)) << offset << " " << i;
  }
}

TEST(BitSequenceTest, WordsOfEveryLengthAtEveryOffsetAgreeWithSingleBits) {
  const uint64_t pattern = 0xB5E3'9A1C'7D24'F68Bull;
  for (int offset = 0; offset < 8; ++offset) {
    for (int count = 0; count <= 64; ++count) {
      BitSequence words;
      BitSequence single;
      // Ones beyond the end, then dropped: the bits after size() are 0 again.
      words.push_word(~uint64_t{0}, 64);
      // Cutting the sequence back must clear the dropped ones, or they could show through in bits
      // appended later or in the peek past the end.
      words.resize(static_cast<size_t>(offset));
      for (int i = 0; i < offset; ++i) single.push_bit(true);
      // push_word takes its bits from the top of the value, which is why the single-bit loop
      // shifts by 63 - i.
      words.push_word(pattern, count);
      words.push_word(pattern << 3, count);
      for (uint64_t value : {pattern, pattern << 3}) {
        for (int i = 0; i < count; ++i) single.push_bit((value >> (63 - i)) & 1);
      }
      ASSERT_EQ(words, single) << "offset " << offset << " count " << count;
      ASSERT_EQ(words.peek64(words.size()), 0u) << "offset " << offset << " count " << count;
    }
  }
}

// Every write as it reaches the sink: the pieces, not only the bytes.
struct PieceSink final : ByteSink {
  // One call makes one element, so comparing pieces also compares where the flushes fell.
  void write(const uint8_t* buffer, size_t count) override {
    pieces.emplace_back(buffer, buffer + count);
  }
  std::vector<std::vector<uint8_t>> pieces;
};

TEST(BitWriterTest, APartGivesTheSinkTheBytesAndPiecesOfItsWritesMadeInPlace) {
  // Small fields and sequences longer than a slice, so that the flush size
  // is crossed inside the part, both within a sequence and after a field.
  BitSequence long_bits;
  for (size_t i = 0; i < 8 * 9000 + 5; ++i) long_bits.push_bit((i * 7) % 5 < 2);
  auto writes = [&](BitWriter& writer) {
    for (int round = 0; round < 5; ++round) {
      // Widths run from 1 to 32 and many values have bits above their width, so both writers are
      // compared on such input too.
      for (uint32_t i = 0; i < 3000; ++i) writer.put_bits(i * 2654435761u, 1 + i % 32);
      writer.put_bit(round % 2 == 0);
      writer.put_sequence(long_bits, static_cast<size_t>(round), long_bits.size() - round);
      writer.put_num(static_cast<uint32_t>(round + 1), 9);
    }
  };
  // The part is inserted at a byte boundary, inside the first byte and inside the second.
  for (int before : {0, 3, 13}) {
    PieceSink direct_sink;
    BitWriter direct(direct_sink);
    direct.put_bits(0x1555, before);
    writes(direct);
    direct.put_bits(0x5, 3);
    const uint64_t direct_bits = direct.bit_position();
    direct.finish();

    // This writer has no sink and starts at bit 0. put_part has to shift its bits to the current
    // offset and flush at the places where direct writing would have.
    BitWriter part;
    writes(part);
    PieceSink sink;
    BitWriter writer(sink);
    writer.put_bits(0x1555, before);
    writer.put_part(part);
    writer.put_bits(0x5, 3);
    EXPECT_EQ(writer.bit_position(), direct_bits) << before;
    writer.finish();
    EXPECT_EQ(sink.pieces, direct_sink.pieces) << before;
    // Three flushes, the complete bytes at the end, the byte holding the last bit.
    EXPECT_EQ(sink.pieces.size(), 5u);
  }
}

TEST(BitWriterTest, BoundedNumberWidthsAndValues) {
  struct Case {
    uint32_t n;
    int width;
  };
  // The width is the number of bits that can tell n values apart: 5 values need 3 bits and a
  // single value needs none.
  for (Case c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{4, 2}, Case{5, 3}, Case{32768, 15},
                 Case{32769, 16}, Case{65535, 16}, Case{65536, 16}, Case{0, 16}}) {
    EXPECT_EQ(bounded_number_width(c.n), c.width) << c.n;
  }
  VectorSink sink;
  BitWriter writer(sink);
  writer.put_num(1, 1);      // no bits
  writer.put_num(2, 2);      // 1
  // The number is stored less one, so 3 out of 5 is written as 2 in three bits.
  writer.put_num(3, 5);      // 010
  writer.put_num(65536, 0);  // sixteen 1 bits: N = 0 stands for 65536
  writer.finish();
  EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{0xAF, 0xFF, 0xF0}));
}

}  // namespace
}  // namespace zop::codec
