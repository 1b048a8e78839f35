/*
 * Lets the tokenising thread queue chunks for a second thread that runs the parser. parse() copies
 * position records into a ring, fills a slot and advances handed_; run() takes the slots in order
 * and advances parsed_ after each. The counters, the sleep flags and failure_ change under mutex_,
 * and one condition variable wakes either side. finish() has to come before destruction, which
 * drops chunks still queued.
 */
#include "encoder/parse_beside.h"

#include <algorithm>

namespace zop::encoder {

ParseBeside::ParseBeside(Parser& parser)
    : parser_(parser), ring_(kRingChunks * kChunkSize), thread_([this] { run(); }) {}

ParseBeside::~ParseBeside() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool ParseBeside::may_commit(const RecordTable& records, uint64_t chunk_start,
                             uint32_t chunk_length, uint32_t valid_limit) {
  // Looks at records the parse may step over too, so true means only that a commit is possible.
  // With valid_limit 100, a match of length 30 at i = 70 counts and one at 69 does not.
  for (uint32_t i = 0; i < chunk_length; ++i) {
    const PositionRecord& record = records[(chunk_start + i) & kRecordMask];
    if (record.has_match() && i + record.length() >= valid_limit) return true;
  }
  return false;
}

void ParseBeside::copy_chunk(const RecordTable& records, uint64_t chunk_start) {
  // Chunks start at multiples of kChunkSize, in the finder's table as in the ring.
  const PositionRecord* from = records.data() + (chunk_start & kRecordMask);
  std::copy(from, from + kChunkSize, ring_.data() + (chunk_start & kRingMask));
}

template <class Ready>
void ParseBeside::wait(std::unique_lock<std::mutex>& lock, Ready ready) {
  if (!failure_ && !ready()) {
    // The parse thread may be asleep over fewer than kWakeAfter chunks; unless woken here, both
    // threads would wait for each other.
    finder_waits_ = true;
    if (parse_sleeps_) changed_.notify_all();
    changed_.wait(lock, [&] { return failure_ || ready(); });
    finder_waits_ = false;
  }
  if (failure_) std::rethrow_exception(failure_);
}

void ParseBeside::parse(const RecordTable& records, uint64_t chunk_start, uint32_t chunk_length,
                        uint32_t valid_limit, bool enter_next, uint64_t& committed_end,
                        bool& committed) {
  const bool waits = may_commit(records, chunk_start, chunk_length, valid_limit);
  std::unique_lock lock(mutex_);
  // At handed_ 16 and parsed_ 0 the next slot is slot 0 again, in use until parsed_ becomes 1.
  wait(lock, [&] { return handed_ - parsed_ < kChunksAhead; });
  Chunk& chunk = chunks_[handed_ % kChunksAhead];
  lock.unlock();
  // The slot and the ring's chunks after the last one handed over are the
  // parse thread's again only once handed_ has moved on.
  if (handed_ == 0) copy_chunk(records, chunk_start);
  // After the first call, the chunk itself is already in the ring as the following chunk of the
  // call before.
  copy_chunk(records, chunk_start + kChunkSize);
  chunk.start = chunk_start;
  chunk.length = chunk_length;
  chunk.valid_limit = valid_limit;
  chunk.enter_next = enter_next;
  chunk.committed = false;
  lock.lock();
  ++handed_;
  if (parse_sleeps_ && (waits || handed_ - parsed_ >= kWakeAfter)) changed_.notify_all();
  if (!waits) return;
  wait(lock, [&] { return parsed_ == handed_; });
  committed = chunk.committed;
  if (committed) committed_end = chunk.committed_end;
}

void ParseBeside::finish() {
  std::unique_lock lock(mutex_);
  wait(lock, [&] { return parsed_ == handed_; });
}

void ParseBeside::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (!stop_ && parsed_ == handed_) {
      parse_sleeps_ = true;
      changed_.wait(lock, [&] { return stop_ || parsed_ < handed_; });
      parse_sleeps_ = false;
    }
    if (stop_) return;
    Chunk& chunk = chunks_[parsed_ % kChunksAhead];
    lock.unlock();
    try {
      if (chunk.enter_next) parser_.enter_next_chunk();
      parser_.parse_chunk({ring_.data(), kRingMask}, chunk.start, chunk.length, chunk.valid_limit,
                          chunk.committed_end, chunk.committed);
    } catch (...) {
      lock.lock();
      // parsed_ stays behind for good after this, so wait() has to test failure_ besides its own
      // condition.
      failure_ = std::current_exception();
      changed_.notify_all();
      return;
    }
    lock.lock();
    ++parsed_;
    if (finder_waits_) changed_.notify_all();
  }
}

}  // namespace zop::encoder
