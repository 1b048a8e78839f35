#include "encoder/branch_gate.h"

#include <algorithm>

#include "encoder/blockwise_analysis.h"

namespace zop::encoder {

namespace {

// How many blocks the continuation of the first trial stream may be handed
// beyond those the second stream has written before the choice is known.
constexpr size_t kFirstLead = 1;

// The size in bits of the stream `ends` describes at source position
// `position`, which its last block reaches.
uint64_t bits_at(std::span<const TrialBlockEnd> ends, uint64_t position) {
  const auto block =
      std::lower_bound(ends.begin(), ends.end(), position,
                       [](const TrialBlockEnd& end, uint64_t at) { return end.source_end < at; });
  const TrialBlockEnd before = block == ends.begin() ? TrialBlockEnd{} : *(block - 1);
  const uint64_t source = block->source_end - before.source_end;
  if (source == 0) return block->end_bit;
  return before.end_bit +
         (block->end_bit - before.end_bit) * (position - before.source_end) / source;
}

// Copies the bytes [from, to) of `from_bytes` to the end of `to_bytes`.
void copy_bytes(SharedBytes& from_bytes, uint64_t from, uint64_t to, SharedBytes& to_bytes) {
  std::vector<uint8_t> piece(static_cast<size_t>(to - from));
  size_t got = 0;
  while (got < piece.size()) {
    const size_t n = from_bytes.read_at(from + got, piece.data() + got, piece.size() - got);
    if (n == 0) break;
    got += n;
  }
  to_bytes.append(piece.data(), got);
}

}  // namespace

int expected_shorter(std::span<const TrialBlockEnd> first, std::span<const TrialBlockEnd> second) {
  if (second.empty()) return kNeither;
  if (first.empty()) return 1;
  const uint64_t position = std::min(first.back().source_end, second.back().source_end);
  return bits_at(second, position) < bits_at(first, position) ? 1 : 0;
}

void BranchGate::block_written(int trial, const TrialBlockEnd& end) {
  std::lock_guard lock(mutex_);
  ends_[trial].push_back(end);
  if (decided_) return;
  int expected = 0;
  switch (expectation_) {
    case Expectation::kFromSizes:
      expected = expected_shorter(ends_[0], ends_[1]);
      break;
    case Expectation::kAlwaysFirst:
      expected = 0;
      break;
    case Expectation::kAlwaysSecond:
      expected = 1;
      break;
  }
  if (expected != kNeither) hand_over(expected);
}

void BranchGate::hand_over(int trial) {
  TrialStream& branch = branches_[trial];
  BlockEndRecords records(branch.block_ends);
  // The first stream is written well ahead of the second: its continuation
  // goes at most one block beyond the blocks the second has written, so
  // that less is lost when the second comes out shorter after all.
  const size_t limit = trial == 0 && !decided_ ? ends_[1].size() + kFirstLead : ends_[trial].size();
  for (size_t& k = blocks_handed_[trial]; k < std::min(limit, ends_[trial].size()); ++k) {
    const TrialBlockEnd& end = ends_[trial][k];
    // The block's complete bytes are in the stream; the byte it ends in
    // comes with the record.
    const uint64_t complete = end.end_bit / 8;
    if (complete > bytes_handed_[trial]) {
      copy_bytes(trials_[trial].bytes, bytes_handed_[trial], complete, branch.bytes);
      bytes_handed_[trial] = complete;
    }
    records.block_written(end.end_bit, end.partial, end.source_end);
  }
}

void BranchGate::decide(int shorter) {
  std::lock_guard lock(mutex_);
  decided_ = true;
  hand_over(shorter);
  // Both streams have ended: the rest of the kept one, its last byte too.
  TrialStream& branch = branches_[shorter];
  SharedBytes& stream = trials_[shorter].bytes;
  copy_bytes(stream, bytes_handed_[shorter], stream.bytes().size(), branch.bytes);
  bytes_handed_[shorter] = stream.bytes().size();
  branch.bytes.finish();
  branch.block_ends.finish();
  branches_[1 - shorter].bytes.cancel();
  branches_[1 - shorter].block_ends.cancel();
}

void BranchGate::cancel() {
  for (TrialStream& branch : branches_) {
    branch.bytes.cancel();
    branch.block_ends.cancel();
  }
}

}  // namespace zop::encoder
