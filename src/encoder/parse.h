// The parse: the second half of the tokenising pass. It reads the position
// records one chunk behind the match finder and decides where literals run
// and where matches start and end.
//
// Algorithm. At the first position S with a match (the primary, ending at
// ES), every later position j inside it is tried as a cut: the primary cut
// to j - S bytes (side B, continuing at j) against the whole primary (side A,
// continuing at ES). Each side follows the chain of matches the records offer
// after it, the side further back advancing, until the two meet; the cut
// whose side B gains most over side A wins (a later cut wins a tie). A side
// that reaches the end of the examined positions stops there, and the one
// further back is credited with a match covering the gap.
#pragma once

#include <cstdint>

#include "codec/token_file.h"
#include "encoder/engine_settings.h"
#include "encoder/position_record.h"

namespace zop::encoder {

class Parser {
 public:
  Parser(const EngineSettings& settings, codec::TokenWriter& writer);

  // Parses the chunk that starts at input position `chunk_start` and holds
  // `chunk_length` positions. The records of `valid_limit` positions from the
  // chunk start are complete (the end of the following chunk). When the match
  // taken reaches that limit, `committed_end` becomes the input position
  // where it ends.
  void parse_chunk(const RecordTable& records, uint64_t chunk_start, uint32_t chunk_length,
                   uint32_t valid_limit, uint64_t& committed_end, bool& committed) {
    parse_chunk({records.data(), kRecordMask}, chunk_start, chunk_length, valid_limit,
                committed_end, committed);
  }
  // The same over records kept elsewhere: the record of input position p is
  // ring.records[p & ring.mask].
  struct RecordRing {
    const PositionRecord* records;
    uint32_t mask;
  };
  void parse_chunk(RecordRing ring, uint64_t chunk_start, uint32_t chunk_length,
                   uint32_t valid_limit, uint64_t& committed_end, bool& committed);

  // The parse goes on in the following chunk (it may already stand inside it).
  void enter_next_chunk() { index_ -= kChunkSize; }

 private:
  struct Side {
    uint32_t position;
    int32_t value;      // in eighths of a byte
    uint8_t last_cost;  // distance cost of the side's last match
    bool stopped;       // reached the valid limit
  };

  const PositionRecord& record(uint32_t index) const {
    return records_.records[(chunk_start_ + index) & records_.mask];
  }
  uint32_t take_match(uint32_t start, uint64_t& committed_end, bool& committed);
  void walk(Side& a, Side& b) const;

  codec::TokenWriter& writer_;
  uint32_t word_size_;
  uint8_t length_map_limit_;
  uint32_t index_ = 0;  // the current position, relative to the chunk start

  RecordRing records_{nullptr, 0};
  uint64_t chunk_start_ = 0;
  uint32_t valid_limit_ = 0;
};

}  // namespace zop::encoder
