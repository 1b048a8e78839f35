#include "codec/pair_split_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "code_test_reader.h"
#include "codec/bit_string_writer.h"

namespace zop::codec {
namespace {

using testing::BitCursor;
using testing::from_string;
using testing::to_string;
using testing::VectorSink;

std::string encode(const std::string& bits, int threshold, int main_size) {
  BitSequence source = from_string(bits);
  BitSequence out;
  PairSplitSettings settings{static_cast<uint8_t>(threshold), static_cast<uint8_t>(main_size)};
  pair_split_encode(source, 0, source.size(), settings, out);
  return to_string(out);
}

std::string repeat(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

struct EncodeCase {
  const char* name;
  std::string input;
  int threshold;
  int main_size;
  std::string output;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class PairSplitEncoderTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PairSplitEncoderTest, CodesExactlyAsDecided) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(encode(c.input, c.threshold, c.main_size), testing::fields(c.output));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairSplitEncoderTest,
    ::testing::Values(
        // A string of exactly H bits gets a flag; its 11-bit pair string is raw.
        EncodeCase{"h_bits_get_a_flag", std::string(22, '0'), 22, 4, "10 00000000000"},
        // H - 1 bits are raw, without a flag.
        EncodeCase{"h_minus_1_bits_are_raw", std::string(21, '0'), 22, 4, std::string(21, '0')},
        EncodeCase{"old_threshold_6", "000000", 6, 4, "10000"},
        EncodeCase{"old_threshold_5_bits_raw", "00000", 6, 4, "00000"},
        // 7 cheap pairs, 3 mixed, one 11: the estimate (3 + 4 < 7 fails)
        // does not code it. Without dry runs: flag 0 and raw.
        EncodeCase{"main_size_0_never_dry_runs", "0000000000000001011011", 22, 0,
                   "0 0000000000000001011011"},
        // A dry run finds 20 bits (flag, mode, 11 + 4 + 3), at most 22: coded.
        EncodeCase{"dry_run_codes_when_not_longer", "0000000000000001011011", 22, 1,
                   "10 00000001111 1110 110"},
        // Outermost: three 00 pairs decide mode 0; two 11 pairs in a row
        // switch to 11, after which 11 is the cheap pair.
        EncodeCase{"outermost_mode_follows_two_equal_pairs", "000000" + repeat("11", 8), 22, 0,
                   "10 00011000000 00"},
        // Inner strings take 11 as cheap when 11 pairs outnumber 00 pairs:
        // here the equal and mixed strings (twelve 1 bits each) code as
        // mode 1; the pair string, 8 pairs 00 against 5 pairs 11, as mode 0.
        EncodeCase{"inner_mode_by_majority", repeat("00", 17) + repeat("01", 12), 6, 0,
                   "10 10 0000000001111111 0100000 1 11 0000000 11 0000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The coding as first described, one bit at a time and without shortcuts:
// every dry run codes its strings in full.
class PlainPairSplit {
 public:
  PlainPairSplit(int threshold, int main_size)
      : threshold_(threshold < 2 ? 2 : threshold), main_size_(main_size) {}

  std::string code(const std::string& s, bool outermost, int depth) const {
    const size_t n = s.size();
    if (n < static_cast<size_t>(threshold_)) return s;
    std::vector<int> kinds;  // per pair: 0 = 00, 1 = 11, 2 = mixed
    for (size_t i = 0; i + 1 < n; i += 2) kinds.push_back(s[i] != s[i + 1] ? 2 : s[i] - '0');
    int ones = 0;
    int zeros = 0;
    int mixed = 0;
    for (int kind : kinds) {
      if (outermost && kind != 2 && ones + zeros >= 3) continue;
      (kind == 2 ? mixed : kind == 1 ? ones : zeros) += 1;
    }
    const bool mode = ones > zeros;
    std::vector<bool> cheap;
    bool current = mode;
    bool older = mode;
    bool newer = mode;
    for (int kind : kinds) {
      cheap.push_back(kind != 2 && (kind == 1) == current);
      if (!outermost || kind == 2) continue;
      if (older != (kind == 1) && newer == (kind == 1)) current = kind == 1;
      older = newer;
      newer = kind == 1;
    }
    int cheap_count = 0;
    mixed = 0;
    for (size_t p = 0; p < kinds.size(); ++p) {
      cheap_count += cheap[p];
      mixed += kinds[p] == 2;
    }
    const bool at_once = mixed + 4 < cheap_count;
    if (at_once || depth < main_size_) {
      std::string pairs, equal, mixed_bits;
      for (size_t p = 0; p < kinds.size(); ++p) {
        pairs += cheap[p] ? '0' : '1';
        if (!cheap[p]) equal += kinds[p] == 2 ? '1' : '0';
        if (kinds[p] == 2) mixed_bits += s[2 * p + 1];
      }
      if (n & 1) pairs += s[n - 1];
      const auto coded = [&](int at) {
        return std::string("1") + (mode ? '1' : '0') + code(pairs, false, at) +
               code(equal, false, at) + code(mixed_bits, false, at);
      };
      if (at_once || coded(depth + 1).size() <= n) return coded(depth);
    }
    return "0" + s;
  }

 private:
  int threshold_;
  int main_size_;
};

TEST(PairSplitCodingTest, BothBitStepsCodeAsThePlainDescription) {
  std::mt19937 random(14);
  for (PairSplitBits steps : {PairSplitBits::kQuickest, PairSplitBits::kPortable}) {
    for (int round = 0; round < 400; ++round) {
      const int threshold = 2 + static_cast<int>(random() % 40);
      const int main_size = round % 10 == 0 ? 254 : static_cast<int>(random() % 7);
      const PairSplitSettings settings{static_cast<uint8_t>(threshold),
                                       static_cast<uint8_t>(main_size)};
      PairSplitEncoder encoder(settings, steps);
      const PlainPairSplit plain(threshold, main_size);
      // Several strings through one encoder, which keeps its buffers.
      for (int string = 0; string < 3; ++string) {
        std::string bits;
        const size_t length = random() % (round % 8 == 0 ? 3000 : 400);
        const int ones_in_16 = static_cast<int>(random() % 17);
        const bool runs = random() % 2;
        char bit = '0';
        for (size_t j = 0; j < length; ++j) {
          if (!runs || random() % 8 == 0)
            bit = static_cast<int>(random() % 16) < ones_in_16 ? '1' : '0';
          bits += bit;
        }
        // A string taken from the middle of a longer sequence.
        const std::string before(random() % 70, '1');
        BitSequence source = from_string(before + bits + "1011");
        BitSequence out;
        encoder.encode(source, before.size(), bits.size(), out);
        ASSERT_EQ(to_string(out), plain.code(bits, true, 0))
            << "round " << round << " string " << string << " threshold " << threshold
            << " main size " << main_size;
      }
    }
  }
}

struct ListResult {
  std::string bits;
  std::vector<uint8_t> bytes;
};

ListResult write_list(const std::vector<std::string>& strings, PairSplitSettings settings) {
  BitStringList list;
  for (const std::string& s : strings) list.add(from_string(s));
  VectorSink sink;
  BitWriter writer(sink);
  write_bit_string_list(writer, list, settings);
  uint64_t size = writer.bit_position();
  writer.finish();
  BitCursor in(sink.bytes);
  ListResult result{"", sink.bytes};
  for (uint64_t i = 0; i < size; ++i) result.bits += in.bit() ? '1' : '0';
  return result;
}

TEST(BitStringListWriterTest, CodedListWinsUnlessItEndsLater) {
  const std::string zeros(22, '0');
  // Coded (13 bits) is shorter than raw (22): mode bit 1.
  EXPECT_EQ(write_list({zeros}, {22, 4}).bits, testing::fields("1 10 00000000000"));
  // Strings below H are the same coded and raw: the tie goes to mode 1.
  EXPECT_EQ(write_list({"101", "0110"}, {22, 4}).bits, testing::fields("1 101 0110"));
  // Coded would take a flag more: raw with mode 0.
  EXPECT_EQ(write_list({"0000000000000001011011"}, {22, 0}).bits,
            testing::fields("0 0000000000000001011011"));
  // An empty list is the mode bit alone.
  EXPECT_EQ(write_list({}, {22, 4}).bits, "1");
}

TEST(BitStringListWriterTest, MainSize255SwitchesPairSplitOff) {
  const std::string zeros(22, '0');
  EXPECT_EQ(write_list({zeros, "101"}, {22, 255}).bits, "0" + zeros + "101");
  EXPECT_EQ(write_list({}, {22, 255}).bits, "0");
}

}  // namespace
}  // namespace zop::codec
