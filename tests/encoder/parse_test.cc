#include "encoder/parse.h"

#include <gtest/gtest.h>

#include "encoder/tokeniser_fixture.h"

namespace zop::encoder {
namespace {

using testing::MemorySink;
using testing::Tokens;

PositionRecord match_record(uint8_t cost_class, uint16_t gain, uint8_t distance_cost) {
  PositionRecord record;
  record.cost_class = cost_class;
  record.match_length = static_cast<uint16_t>(cost_class + gain);
  record.distance_costs.fill(distance_cost);
  return record;
}

Tokens parse_all(const RecordTable& records, uint32_t length) {
  MemorySink sink;
  codec::TokenWriter writer(sink);
  EngineSettings settings;
  Parser parser(settings, writer);
  uint64_t committed_end = 0;
  bool committed = false;
  parser.parse_chunk(records, 0, length, length, committed_end, committed);
  writer.finish();
  return testing::tokens_from(sink.bytes);
}

// A 10-byte match at 0, and a 50-byte match at 1 that pays far more.
RecordTable tempting_cut() {
  RecordTable records{};
  records[0] = match_record(2, 8, 13);
  records[1] = match_record(1, 49, 9);
  return records;
}

TEST(Parse, CutsAMatchWhereTheNextMatchPaysMore) {
  // The cut leaves one byte of the first match, which goes as a literal.
  EXPECT_EQ(parse_all(tempting_cut(), 100), (Tokens{{{1, 50}}, 49}));
}

TEST(Parse, NeverCutsAKeptOutMatch) {
  RecordTable records = tempting_cut();
  records[0].kept_out = true;
  EXPECT_EQ(parse_all(records, 100), (Tokens{{{0, 10}}, 90}));
}

TEST(Parse, SearchMarkAloneIsNoMatch) {
  RecordTable records{};
  records[3].search_mark = true;
  EXPECT_EQ(parse_all(records, 20), (Tokens{{}, 20}));
}

}  // namespace
}  // namespace zop::encoder
