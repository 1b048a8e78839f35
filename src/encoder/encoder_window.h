// The block encoder's copy of the decoder's window, and the search that finds
// a match's distance again in it.
//
// Algorithm. The window is a ring of 65536 bytes addressed by a 16-bit
// position w. When the source position p is taken (as a literal or as part of
// a match entering the window), source byte p + 3 is written ahead at w + 3
// and w is entered at the head of the pair chain of its two bytes; then w
// advances. Every position is entered, also one whose two bytes are equal, so
// within the window the pair chain of (x, y) holds exactly the positions
// whose bytes are x, y, newest first. A match kept out of the window leaves w
// where it is; afterwards the three bytes ahead of w are rewritten from the
// source and w - 1 is entered again under its new pair.
//
// The window size counts the valid bytes behind w. It grows by one per
// entered byte up to 65532: the four bytes from w on hold the bytes written
// ahead here but older history in the decoder, so they are never matched.
//
// The distance search returns the nearest position whose bytes agree with the
// match. A match of different first bytes walks the chain of its first three
// bytes' hash: a position p enters that chain when w reaches p + 3, once the
// three bytes are history that no realignment rewrites, so the two nearest
// positions are tried first on their own. A match starting with a run of one byte b is looked up
// through the pair (b, c) of the run's last byte and the byte after it, keeping only positions
// preceded by a long enough run (a per-position run length makes that one comparison); a match that
// is only the run steps through the (b, b) chain one whole earlier run at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encoder/zeroed_table.h"

namespace zop::encoder {

class EncoderWindow {
 public:
  static constexpr uint32_t kRingSize = 65536;
  // Valid history at most: the bytes from w to w + 3 are written ahead.
  static constexpr uint32_t kMaxWindowSize = 65532;

  EncoderWindow();

  // Entry start: the first input bytes (up to four) at positions 0..3, then
  // the preset dictionary (at most 65532 bytes, the first ones taken) ending
  // just before position 0, every one of its positions entered. A window
  // used before starts as a new one would: what the last entry left is
  // cleared first (for a short entry only the heads and bytes it touched).
  void start_entry(std::span<const uint8_t> first_bytes, std::span<const uint8_t> dictionary);

  // Takes the byte at w into the window: writes `ahead` (source byte p + 3,
  // when there is one) at w + 3, enters w into its pair chain and advances.
  void enter(const uint8_t* ahead);
  // Takes `count` bytes into the window as that many calls of enter() would,
  // `source` holding them and the `available` bytes from the first on (byte
  // i + 3 is written ahead when it exists).
  void enter_many(const uint8_t* source, uint32_t count, size_t available);
  // After a match: rewrites the bytes at w, w + 1, w + 2 from `next`
  // (`available` of them exist) and enters w - 1 again under its pair.
  void realign(const uint8_t* next, size_t available);

  // The distance (1..window size) of the nearest position whose `length`
  // bytes agree with source[0, length), a match overlapping the current
  // position repeating the source itself; 0 when there is none. `length` is
  // at least 3.
  uint32_t find_distance(const uint8_t* source, uint32_t length) const;

  uint32_t size() const { return size_; }
  uint16_t position() const { return w_; }
  // The last min(window size, 65532) window bytes in window order.
  std::vector<uint8_t> export_bytes() const;

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  static uint32_t pair_index(uint8_t first, uint8_t second) { return first | second << 8; }
  static constexpr int kTripleHashBits = 16;
  static uint32_t triple_hash(uint8_t first, uint8_t second, uint8_t third) {
    uint32_t key = static_cast<uint32_t>(first) << 16 | static_cast<uint32_t>(second) << 8 | third;
    return (key * 0x9E3779B1u) >> (32 - kTripleHashBits);
  }
  uint32_t triple_hash_at(uint32_t position) const {
    return triple_hash(at(position), at(position + 1), at(position + 2));
  }
  uint8_t at(uint32_t position) const { return bytes_[position & 0xFFFF]; }
  void enter_position(uint16_t position);  // into the pair chain of its two bytes
  // Enters the position two before the newest one into its triple chain.
  void enter_triple();
  // Back to the state of a new window: every head kNone, every byte 0 (the
  // links and run lengths are written before they are read).
  void clear();
  void clear_heads_of(uint32_t from, uint32_t to);
  // The chain entry after `position`, with the distance grown by the step;
  // false at the chain's end.
  bool next_in_chain(uint32_t& position, uint32_t& distance) const {
    return step_chain(link_, position, distance);
  }
  static bool step_chain(const ZeroedTable<uint32_t>& links, uint32_t& position,
                         uint32_t& distance);
  // Whether the window at `distance` agrees with source[from, length).
  bool agrees(const uint8_t* source, uint32_t length, uint32_t distance, uint32_t from) const;
  // Whether the window at `distance` holds `length` bytes b (continuing
  // into the source's own run where it reaches the current position).
  bool agrees_run(uint8_t b, uint32_t length, uint32_t distance) const;
  uint32_t find_run(uint8_t b, uint32_t length) const;
  uint32_t find_after_run(const uint8_t* source, uint32_t length, uint32_t run) const;
  uint32_t find_general(const uint8_t* source, uint32_t length) const;

  // The tables a position's entry writes before they are read start as zero
  // bytes, untouched until used; only the heads are filled when the window
  // is made.
  ZeroedTable<uint8_t> bytes_;
  std::vector<uint32_t> head_;         // newest position of each pair, kNone when none
  ZeroedTable<uint32_t> link_;         // previous position of the same pair, kNone when none
  std::vector<uint32_t> triple_head_;  // newest position of each triple hash, kNone when none
  ZeroedTable<uint32_t> triple_link_;  // previous position of the same triple hash
  ZeroedTable<uint16_t> run_back_;     // bytes equal to this one ending here, itself included
  uint16_t w_ = 0;
  uint32_t size_ = 0;
  uint32_t last_pair_ = kNone;             // pair under which w - 1 was entered
  uint32_t dictionary_start_ = kRingSize;  // ring position of the dictionary's first byte
};

}  // namespace zop::encoder
