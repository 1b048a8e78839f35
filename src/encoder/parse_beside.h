// The parse on a thread of its own, one chunk behind the match finder. The
// tokenising pass hands it the chunk to parse, the position records of the
// next chunk being copied into a ring of its own, and goes on examining. The finder waits only
// where the parse could give it something back: a match taken that reaches
// the end of the examined positions sets the finder's committed end, and
// that can happen only in a chunk holding a record whose match reaches that
// far. Elsewhere the parse runs beside the finder; the token file is the one
// the parse makes in turn on the finder's thread.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "encoder/parse.h"
#include "encoder/position_record.h"

namespace zop::encoder {

class ParseBeside {
 public:
  // Starts the thread; `parser` is used only there until finish().
  explicit ParseBeside(Parser& parser);
  // Stops the thread (after the chunk at hand) and waits for it.
  ~ParseBeside();
  ParseBeside(const ParseBeside&) = delete;
  ParseBeside& operator=(const ParseBeside&) = delete;

  // As Parser::parse_chunk over the finder's `records`, after
  // Parser::enter_next_chunk when `enter_next`; returns at once unless the
  // parse could commit, and then after it, with `committed` and
  // `committed_end` set as it set them. The chunks come in order from 0.
  void parse(const RecordTable& records, uint64_t chunk_start, uint32_t chunk_length,
             uint32_t valid_limit, bool enter_next, uint64_t& committed_end, bool& committed);
  // Waits until every chunk handed over is parsed; a failure of the parse
  // is thrown here (or by parse()).
  void finish();

  // Whether parsing the chunk could commit: a record in it has a match that
  // reaches `valid_limit`.
  static bool may_commit(const RecordTable& records, uint64_t chunk_start, uint32_t chunk_length,
                         uint32_t valid_limit);

 private:
  struct Chunk {
    uint64_t start = 0;
    uint32_t length = 0;
    uint32_t valid_limit = 0;
    bool enter_next = false;
    uint64_t committed_end = 0;
    bool committed = false;
  };
  // Chunks handed over and not yet parsed, at most.
  static constexpr uint64_t kChunksAhead = 16;
  // The parse thread is woken once this many are waiting for it.
  static constexpr uint64_t kWakeAfter = 8;
  // The records of the chunks still to parse and of the one after each.
  static constexpr uint32_t kRingChunks = 32;
  static_assert(kRingChunks >= kChunksAhead + 2);
  static constexpr uint32_t kRingMask = kRingChunks * kChunkSize - 1;

  void copy_chunk(const RecordTable& records, uint64_t chunk_start);

  void run();
  // Waits under `lock` until `ready` or a failure; throws the failure.
  template <class Ready>
  void wait(std::unique_lock<std::mutex>& lock, Ready ready);

  Parser& parser_;
  std::vector<PositionRecord> ring_;
  std::array<Chunk, kChunksAhead> chunks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t handed_ = 0;
  uint64_t parsed_ = 0;
  bool stop_ = false;
  bool parse_sleeps_ = false;
  bool finder_waits_ = false;
  std::exception_ptr failure_;
  // Last: it starts once everything it uses is there.
  std::thread thread_;
};

}  // namespace zop::encoder
