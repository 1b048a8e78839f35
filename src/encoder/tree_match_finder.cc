#include "encoder/tree_match_finder.h"

#include <algorithm>

namespace zop::encoder {

namespace {

constexpr uint32_t kRingMask = 0xFFFF;
constexpr uint32_t kMinLength = 3;

uint32_t hash3(const uint8_t* bytes, int bits) {
  uint32_t v = bytes[0] | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16;
  return (v * 2654435761u) >> (32 - bits);
}

}  // namespace

TreeMatchFinder::TreeMatchFinder(uint32_t max_depth)
    : max_depth_(max_depth), head_(size_t{1} << kHashBits, kNone), tree_(2 * 65536, kNone) {}

void TreeMatchFinder::insert(const uint8_t* bytes, uint32_t position, uint32_t oldest,
                             uint32_t available, uint32_t max_length,
                             std::vector<FoundMatch>* out) {
  uint32_t* smaller = &tree_[2 * (position & kRingMask)];
  uint32_t* larger = smaller + 1;
  if (available < 3) {
    *smaller = *larger = kNone;
    return;
  }
  uint32_t& head = head_[hash3(bytes, kHashBits)];
  uint32_t candidate = head;
  head = position;
  uint32_t reach = std::min(kMaxDistance, position - oldest);
  uint32_t limit = std::min({available, kNiceLength, max_length});
  uint32_t smaller_length = 0;  // common prefix with every node below `smaller`
  uint32_t larger_length = 0;
  uint32_t best = 2;
  for (uint32_t depth = 0;; ++depth) {
    uint32_t distance = position - candidate;
    if (candidate == kNone || distance == 0 || distance > reach || depth >= max_depth_) {
      *smaller = *larger = kNone;
      return;
    }
    uint32_t* node = &tree_[2 * (candidate & kRingMask)];
    const uint8_t* other = bytes - distance;
    uint32_t length = std::min(smaller_length, larger_length);
    while (length < limit && other[length] == bytes[length]) ++length;
    // A farther match as long as the longest so far is listed too: its
    // distance leaves another last distance for the relative symbols.
    if (length >= best && length >= kMinLength && out != nullptr) {
      best = length;
      uint32_t full = length;
      if (length == limit) {
        uint32_t end = std::min(available, max_length);
        while (full < end && other[full] == bytes[full]) ++full;
      }
      out->push_back({static_cast<uint16_t>(full), static_cast<uint16_t>(distance)});
    }
    if (length >= limit) {
      // The node's bytes agree as far as the tree orders them: the new
      // position takes over its subtrees.
      *smaller = node[0];
      *larger = node[1];
      return;
    }
    if (other[length] < bytes[length]) {
      *smaller = candidate;
      smaller = node + 1;
      candidate = *smaller;
      smaller_length = length;
    } else {
      *larger = candidate;
      larger = node;
      candidate = *larger;
      larger_length = length;
    }
  }
}

}  // namespace zop::encoder
