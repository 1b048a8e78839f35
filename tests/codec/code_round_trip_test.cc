// The code construction's sections read back by the codec's own readers:
// length tables, bit-string lists (raw and pair-split) and tree sections,
// each written at every bit offset within a byte.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "code_test_reader.h"
#include "codec/bit_area.h"
#include "codec/bit_reader.h"
#include "codec/bit_string_writer.h"
#include "codec/decoding_tree.h"
#include "codec/huffman.h"
#include "codec/length_table_reader.h"
#include "codec/length_table_writer.h"
#include "codec/memory_io.h"
#include "codec/pair_split_decoder.h"
#include "codec/tree_section_reader.h"
#include "test_io.h"

namespace zop::codec {
namespace {

using testing::VectorSink;

// Writes `offset` filler bits, then what `write` writes; returns the bytes
// and the bit position after the section.
template <typename Write>
std::pair<std::vector<uint8_t>, uint64_t> written(int offset, Write write) {
  VectorSink sink;
  BitWriter writer(sink);
  writer.put_bits(0x55, offset);
  write(writer);
  // Taken before finish pads the last byte, so it is the exact end of the section, filler
  // included.
  uint64_t end = writer.bit_position();
  writer.finish();
  return {sink.bytes, end};
}

// A reader positioned after the filler bits.
struct Reading {
  explicit Reading(const std::vector<uint8_t>& bytes, int offset) : source(bytes) {
    started = reader.start(source, bytes.size());
    reader.bits(offset);
  }
  MemorySource source;
  BitReader reader;
  bool started = false;
};

// Random groups on both alphabets, against zero and against previous
// tables near and far: every table reads back as the evaluated lengths and
// is exactly as long as its cost says.
TEST(CodeRoundTripTest, LengthTablesReadBackAndMatchTheirCost) {
  std::mt19937 random(6);
  std::set<int> forms_seen;
  for (int round = 0; round < 6000; ++round) {
    const AlphabetParams& alphabet = round % 2 ? kByteAlphabet : kTokenAlphabet;
    const int n = alphabet.size;
    std::vector<uint16_t> counts(n, 0);
    int used = 2 + static_cast<int>(random() % (round % 3 == 0 ? n - 1 : 12));
    int spread = static_cast<int>(random() % 3);
    for (int i = 0; i < used; ++i) {
      // With a nonzero spread the symbols fall in a window of 16 that starts at round and wraps:
      // round 30 with 32 symbols gives 30, 31 and 0 to 13. Such wrapped groups suit a table with a
      // rotated start.
      int symbol = spread == 0 ? static_cast<int>(random() % n)
                               : (static_cast<int>(random() % 16) + round) % n;
      counts[symbol] = static_cast<uint16_t>(1 + random() % (round % 5 == 0 ? 5 : 3000));
    }
    std::vector<uint8_t> previous(n, 0);
    if (round % 4 != 0) {
      std::vector<uint16_t> base(n, 0);
      // A used count is kept three times in four; the other entries become 0, 1 or 2, so the
      // previous table resembles the new one without copying it.
      for (int i = 0; i < n; ++i) base[i] = counts[i] && random() % 4 ? counts[i] : random() % 3;
      LengthTable lengths =
          evaluate_table_piece(alphabet, base, std::vector<uint8_t>(n, 0), 1).lengths;
      previous.assign(lengths.begin(), lengths.begin() + n);
    }
    if (round % 7 == 1) {
      // One length more than the new table for most symbols: a common delta
      // other than 0 against the previous table.
      LengthTable lengths = evaluate_table_piece(alphabet, counts, previous, 1).lengths;
      for (int i = 0; i < n; ++i) {
        // A length of 4 becomes 5, while 21 wraps to 1, so the entry stays within 1 to 21.
        if (random() % 8) previous[i] = static_cast<uint8_t>(lengths[i] % 21 + 1);
      }
    }
    uint32_t remaining = 1 + random() % 70000;
    TablePiece piece = evaluate_table_piece(alphabet, counts, previous, remaining);
    if (!piece.usable()) continue;

    int offset = round % 8;
    auto [bytes, end] =
        written(offset, [&](BitWriter& w) { write_length_table(w, alphabet, piece, previous); });
    Reading in(bytes, offset);
    ASSERT_TRUE(in.started);
    // 99 is no valid length, so an entry the reader leaves untouched fails the comparison.
    std::vector<uint8_t> lengths(n, 99);
    ASSERT_TRUE(read_length_table(in.reader, alphabet, previous.data(), lengths.data())) << round;
    ASSERT_EQ(lengths, std::vector<uint8_t>(piece.lengths.begin(), piece.lengths.begin() + n))
        << round;
    // Equal lengths are not enough: a reader that stops one bit off would misread whatever follows
    // in a stream.
    ASSERT_EQ(in.reader.bits_read(), end) << round;

    int used_symbols = 0;
    for (uint16_t count : counts) used_symbols += count != 0;
    // The cost covers more than the table: a fixed 2, the width of a number bounded by remaining,
    // 4 for each used symbol and the coded symbols. Taking these off leaves the table's own bits.
    uint32_t table_bits = piece.cost - 2 - bounded_number_width(remaining) -
                          4 * static_cast<uint32_t>(used_symbols) - piece.coded_bits;
    ASSERT_EQ(end - offset, table_bits) << round;
    // Four flag bits make 16 combinations, which the check after the loop expects in full.
    forms_seen.insert(piece.flags);
  }
  // Every form against both bases, with and without rotation, was tried.
  EXPECT_EQ(forms_seen.size(), 16u);
}

TEST(CodeRoundTripTest, BitStringListsReadBackByThePairSplitDecoder) {
  // The merge the processor runs quickest, and the one through tables.
  for (MergePairs merge : {MergePairs{nullptr}, &merge_pairs_by_tables}) {
    std::mt19937 random(22);
    BitArea area(1 << 17);
    for (int round = 0; round < 300; ++round) {
      BitStringList list;
      int strings = static_cast<int>(random() % 5);
      for (int i = 0; i < strings; ++i) {
        BitSequence s;
        size_t length = random() % (round % 10 == 0 ? 20000 : 300);
        int ones_in_16 = static_cast<int>(random() % 17);
        bool runs = random() % 2;
        bool bit = false;
        for (size_t j = 0; j < length; ++j) {
          if (!runs || random() % 8 == 0) bit = static_cast<int>(random() % 16) < ones_in_16;
          s.push_bit(bit);
        }
        list.add(s);
      }
      PairSplitSettings settings{static_cast<uint8_t>(2 + random() % 40),
                                 static_cast<uint8_t>(round % 9 == 0 ? 255 : random() % 6)};
      int offset = round % 8;
      auto [bytes, end] =
          written(offset, [&](BitWriter& w) { write_bit_string_list(w, list, settings); });
      Reading in(bytes, offset);
      ASSERT_TRUE(in.started);
      bool coded = in.reader.bit();
      size_t first = 0;
      for (uint32_t length : list.lengths) {
        if (coded) {
          PairSplitDecoder decoder(in.reader, area, settings.threshold, merge);
          decoder.read(0, length);
        } else {
          in.reader.copy_to(area, 0, length);
        }
        for (uint32_t j = 0; j < length; ++j) {
          ASSERT_EQ(area.get(j), list.bits.bit(first + j)) << round << " " << j;
        }
        first += length;
      }
      ASSERT_EQ(in.reader.bits_read(), end) << round;
    }
  }
}

TEST(CodeRoundTripTest, TreeSectionsReadBackByTheTreeSectionReader) {
  // The merge the processor runs quickest, and the one byte by byte.
  for (MergeNode merge : {MergeNode{nullptr}, &merge_node_plain}) {
    std::mt19937 random(23);
    TreeSectionReader section_reader(merge);
    for (int round = 0; round < 200; ++round) {
      const AlphabetParams& alphabet = round % 2 ? kByteAlphabet : kTokenAlphabet;
      std::vector<uint8_t> symbols(1 + random() % (round % 10 == 0 ? 60000 : 2000));
      int spread = 2 + static_cast<int>(random() % (alphabet.size - 1));
      for (uint8_t& s : symbols) {
        uint32_t r = random() % spread;
        s = static_cast<uint8_t>(random() % 2 ? r : r * r % spread);
      }
      std::vector<uint16_t> counts(alphabet.size, 0);
      for (uint8_t s : symbols) ++counts[s];
      LengthTable lengths{};
      build_code_lengths(counts, std::span<uint8_t>(lengths.data(), alphabet.size));
      CanonicalCode code;
      if (!build_canonical_code(alphabet, lengths, code)) {
        lengths = flat_lengths(alphabet);
        ASSERT_TRUE(build_canonical_code(alphabet, lengths, code));
      }
      PairSplitSettings settings{static_cast<uint8_t>(2 + random() % 30),
                                 static_cast<uint8_t>(round % 7 == 0 ? 255 : random() % 5)};
      int offset = round % 8;
      auto [bytes, end] =
          written(offset, [&](BitWriter& w) { write_tree_section(w, code, symbols, settings); });
      DecodingTree tree;
      ASSERT_TRUE(tree.build(lengths.data(), alphabet.size));
      Reading in(bytes, offset);
      ASSERT_TRUE(in.started);
      std::vector<uint8_t> read(symbols.size());
      ASSERT_TRUE(section_reader.read(in.reader, tree, static_cast<uint32_t>(symbols.size()),
                                      settings.threshold, read.data()))
          << round;
      ASSERT_EQ(read, symbols) << round;
      ASSERT_EQ(in.reader.bits_read(), end) << round;
    }
  }
}

}  // namespace
}  // namespace zop::codec
