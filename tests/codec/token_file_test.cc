/*
 * Checks the little-endian 16-bit words TokenWriter emits: literal counts alternate with match
 * lengths, and finish() closes with a final count. One stream is also parsed back into records.
 */
#include "codec/token_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/memory_io.h"

namespace zop::codec {
namespace {

std::vector<uint8_t> words(std::initializer_list<uint16_t> values) {
  std::vector<uint8_t> out;
  for (uint16_t v : values) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}

TEST(TokenFile, SeventyThousandLiteralsGiveAContinuationRecord) {
  VectorSink sink;
  TokenWriter writer(sink, 4);
  writer.literals(70000);
  writer.finish();
  // A match length of 0 marks a continuation: 65535 literals, then the remaining 70000 - 65535 =
  // 4465 as the final count.
  EXPECT_EQ(sink.bytes, words({65535, 0, 4465}));
}

TEST(TokenFile, ExactlyTheContinuationCountLeavesAZeroFinalCount) {
  VectorSink sink;
  TokenWriter writer(sink);
  writer.literals(65534);
  writer.match(5);
  writer.literals(65535);
  writer.finish();
  // 65534 still fits an ordinary record, while 65535 forces the 0 and a final count even with
  // nothing left.
  EXPECT_EQ(sink.bytes, words({65534, 5, 65535, 0, 0}));
}

TEST(TokenFile, ShortMatchesBecomeLiteralsAndRecordsReadBack) {
  VectorSink sink;
  TokenWriter writer(sink);
  writer.literals(5);
  writer.match(3);
  writer.match(2);  // two literals
  writer.match(49);
  writer.literals(1);
  writer.finish();
  EXPECT_EQ(sink.bytes, words({5, 3, 2, 49, 1}));
  TokenFile file = parse_token_file(sink.bytes);
  ASSERT_EQ(file.records.size(), 2u);
  EXPECT_EQ(file.records[1].literal_count, 2);
  EXPECT_EQ(file.records[1].match_length, 49);
  EXPECT_EQ(file.final_count, 1);
}

}  // namespace
}  // namespace zop::codec
