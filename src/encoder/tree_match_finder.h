// All matches of every position for the strong method's parse: for each
// position, a list of (length, distance) pairs with rising lengths and, for
// one length, rising distances, the first the nearest found for its length.
//
// Algorithm. Positions are kept in a binary search tree per three-byte hash,
// ordered by the bytes that follow them (the tree of the usual LZ77 binary
// tree match finders). Inserting a position walks down from the newest
// position of its hash: every node met shares a prefix with the new position
// at least as long as the shorter of the two bounds passed on the way, so the
// comparison resumes there; a node longer than every one before gives a
// match, and so does a node as long as the longest before it. The new
// position becomes the root, the nodes met being split into its smaller and
// its larger subtree. Since the nodes of the path are met newest first, each
// longer match found is the nearest one of its length (within the walk's
// depth), and the ones of equal length after it are farther. Positions are
// absolute numbers; the tree lives in a ring of 65536 slots, and nodes
// farther back than the largest distance are cut off.
#pragma once

#include <cstdint>
#include <vector>

namespace zop::encoder {

struct FoundMatch {
  uint16_t length;
  uint16_t distance;  // 1..65532
};

class TreeMatchFinder {
 public:
  // Matches stop growing in the tree at this length; a match that reaches it
  // is extended afterwards by plain comparison.
  static constexpr uint32_t kNiceLength = 256;
  static constexpr uint32_t kMaxDistance = 65532;

  explicit TreeMatchFinder(uint32_t max_depth);

  // Inserts position `position` (absolute; `bytes` points at its byte, with
  // the history of the largest distance in memory before it and `available`
  // bytes from it on) and appends its matches to `out` when `out` is not null
  // (else it only enters the position).
  // `oldest` is the first absolute position that holds history. Lengths are
  // at most `available` and `max_length`.
  void insert(const uint8_t* bytes, uint32_t position, uint32_t oldest, uint32_t available,
              uint32_t max_length, std::vector<FoundMatch>* out);

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  static constexpr int kHashBits = 17;

  uint32_t max_depth_;
  std::vector<uint32_t> head_;  // newest position of each hash
  std::vector<uint32_t> tree_;  // two children per ring slot: smaller, larger
};

}  // namespace zop::encoder
