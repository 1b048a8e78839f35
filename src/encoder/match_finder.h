// The match finder: the first half of the tokenising pass.
//
// Algorithm. The source is read into a 64 KiB input buffer (up to 65,535
// bytes at first, then 32 KiB more whenever the finder has passed the first
// half, which slides down). Every input position p has a window position w in
// a 64 KiB ring; the window holds the bytes before w and, written ahead, the
// bytes at w .. w+3. Both advance together, except over a kept-out match
// (a match of at least word_size bytes from no further back than 32,768 + half
// its length), which never enters the window: the decoder leaves such matches
// out of its window too, and distances count window positions.
//
// Three tables of 16-bit window positions link the window: the pair head (the
// latest position starting with two given bytes), the pair link (the previous
// position with the same two bytes) and the triple link (the nearest earlier
// position with the same three bytes). Positions starting with two equal bytes
// stay out of the pair chains; runs have their own search. 0 is both a
// position and "none": a chain that yields 0 names position 0 only if that
// position's bytes agree and the link was not read from position 0 itself.
//
// For each position the finder either searches (walking the triple chain,
// within a budget of dictionary_size further candidates) or carries the
// previous position's candidates on, shortened by one; it collects up to eight
// candidates in a ring, newest longest, chooses the one saving most, and
// leaves a position record: the choice's cost and gain and the distance costs
// of the nearest candidates that cover each of the seven shorter lengths.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "codec/byte_io.h"
#include "encoder/engine_settings.h"
#include "encoder/position_record.h"
#include "encoder/zeroed_table.h"

namespace zop::encoder {

inline constexpr uint32_t kInputBufferSize = 65536;
inline constexpr uint32_t kFirstReadSize = 65535;
inline constexpr uint32_t kInputHalf = 32768;
inline constexpr uint32_t kWindowSize = 65536;
inline constexpr uint32_t kMaxDistance = 65535;
inline constexpr int kRingSize = 8;

class MatchFinder {
 public:
  struct Tables;
  // `source_tap`, when given, receives every block read from `source`.
  // `kept`, when given, lends its tables for the file and takes them back at
  // the end, with a note of what the file used of them.
  MatchFinder(codec::ByteSource& source, const EngineSettings& settings,
              codec::ByteSink* source_tap, Tables* kept = nullptr);
  ~MatchFinder();
  MatchFinder(const MatchFinder&) = delete;
  MatchFinder& operator=(const MatchFinder&) = delete;

  // Clears the tables and the search state, reads the first buffer, places
  // its first four bytes at window positions 0..3 and loads the preset
  // dictionary (its first 65,532 bytes end just before window position 0).
  void prepare(std::span<const uint8_t> dictionary);

  // Examines the positions of the chunk that starts at input position
  // `chunk_start` (a multiple of 1024) up to its end or the end of the data.
  void examine_chunk(uint64_t chunk_start);

  // Moves the second half of the input buffer to the first and reads the next
  // 32 KiB behind it (while the source has not ended).
  void slide();

  // The input position where the last match taken by the parse ends, when it
  // reached beyond the positions examined.
  void set_committed_end(uint64_t position);

  // Input position of the first byte of the input buffer.
  uint64_t buffer_start() const { return base_; }
  // Input position just after the last byte read so far; the end of the data
  // once a chunk starts there.
  uint64_t data_end() const { return base_ + input_end_; }
  const RecordTable& records() const { return records_; }

 private:
  struct Candidate {
    uint32_t length;
    uint32_t distance;
    uint8_t cost;  // distance cost
  };
  // The first position down a pair chain whose third byte agrees.
  struct Link {
    bool found;
    uint16_t position;
    uint32_t distance;
  };

  uint32_t read_into(uint8_t* buffer, uint32_t count);
  uint16_t window_size() const { return static_cast<uint16_t>(w_ - oldest_); }
  uint8_t win(uint32_t position) const { return window_[static_cast<uint16_t>(position)]; }
  // The window is kept twice in a row, so that the bytes from any window
  // position onward can be read without wrapping.
  void put(uint32_t position, uint8_t b) {
    const uint16_t at = static_cast<uint16_t>(position);
    window_[at] = b;
    window_[at + kWindowSize] = b;
  }
  static uint16_t pair_of(uint8_t b0, uint8_t b1) { return static_cast<uint16_t>(b0 | b1 << 8); }

  void examine(uint32_t p, uint32_t chunk_start);
  void leave_kept_out(uint32_t p);
  void take_back(uint16_t q);
  // `bytes` are the position's bytes, four of them readable.
  Link insert(uint16_t q, const uint8_t* bytes, uint32_t distance_limit);
  Link link_down_pair_chain(uint16_t q, uint16_t c, const uint8_t* bytes, uint32_t distance_limit);
  Link link(uint16_t q, uint16_t c, uint32_t distance);
  Link no_link(uint16_t q);
  void leave_triples(uint16_t q);
  // Whether the first three of the four bytes readable at a and at b agree.
  static bool same_triple(const uint8_t* a, const uint8_t* b) {
    if constexpr (std::endian::native == std::endian::little) {
      uint32_t x;
      uint32_t y;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      return ((x ^ y) & 0xFFFFFF) == 0;
    } else {
      return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    }
  }
  // Reads four bytes from `bytes`, hashes the first three.
  static uint32_t triple_hash(const uint8_t* bytes) {
    uint32_t triple;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&triple, bytes, 4);
      triple &= 0xFFFFFF;
    } else {
      triple = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
    }
    return (triple * 2654435761u) >> (32 - kTripleHashBits);
  }
  bool decide_search(uint32_t p, bool marked);
  void deep_search(uint32_t p, uint32_t prefix, uint16_t first, uint32_t first_distance,
                   const uint8_t* sought, uint32_t chunk_start);
  // Where a deep search stands on the triple chain.
  struct ChainWalk {
    uint16_t position;  // the last candidate visited
    uint32_t distance;  // its distance
    uint32_t budget;    // steps left
  };
  // Walks the pair chain of bytes m - 1 and m of the current position; each
  // entry names the candidate m - 1 bytes before it.
  struct PairCursor {
    uint16_t position;
    uint16_t from;
    uint32_t distance;
    bool at_head;
  };
  bool worth_comparing(uint32_t p, uint16_t start, uint32_t distance, uint32_t m) const;
  bool step_to_candidate(uint32_t p, uint32_t m, uint32_t prefix, const uint8_t* sought,
                         ChainWalk& walk) const;
  template <bool kPrefixed, bool kBudgeted>
  bool step_along(uint32_t p, uint32_t m, uint32_t prefix, const uint8_t* sought,
                  ChainWalk& walk) const;
  bool pair_chain_is_shorter(const uint8_t* here, uint32_t m, const uint8_t* sought,
                             const ChainWalk& walk) const;
  bool skip_to_candidate(const uint8_t* here, uint32_t m, uint32_t prefix, const uint8_t* sought,
                         PairCursor& cursor, ChainWalk& walk) const;
  bool run_search(uint32_t p, bool marked, uint32_t chunk_start);
  void scan_window_for_runs(uint8_t b, uint32_t run_length);
  void follow_run(uint32_t p, uint32_t run_length, uint32_t chunk_start);
  void choose_and_record(uint32_t p, PositionRecord& record);

  uint8_t candidate_byte(uint32_t p, uint16_t start, uint32_t distance, uint32_t offset) const {
    return offset < distance ? win(start + offset) : input_[p + offset - distance];
  }
  uint32_t compare(uint32_t p, uint16_t start, uint32_t distance, uint32_t offset) const;
  bool preceded_by_run(uint16_t q, uint8_t b, uint32_t count) const;

  void push(uint32_t length, uint32_t distance);
  void clear_ring();

  codec::ByteSource& source_;
  codec::ByteSink* source_tap_;
  uint8_t distance_base_;
  uint32_t word_size_;
  uint32_t dictionary_size_;
  uint8_t length_map_limit_;

  // Input buffer: input_[0] is input position base_; input_end_ bytes valid.
  ZeroedTable<uint8_t> input_;
  uint32_t input_end_ = 0;
  uint64_t base_ = 0;
  bool source_open_ = true;  // the previous read filled its request

  ZeroedTable<uint8_t> window_;  // 2 x kWindowSize: the ring and its copy
  uint16_t w_ = 0;
  uint16_t oldest_ = 0;
  // What each pair of bytes heads, side by side so that entering a position
  // reaches them in one cache line.
  struct PairSlot {
    uint16_t head;  // the newest position of the pair chain
    // The run-end chain: the latest position of the pair chain whose byte
    // before is its first byte (it ends a run of two or more).
    uint16_t run_head;
    // How many positions of the window the pair chain holds, roughly: it
    // only chooses how a deep search finds its candidates, never which it
    // finds.
    uint16_t count;
  };
  ZeroedTable<PairSlot> pairs_;
  ZeroedTable<uint16_t> pair_link_;
  // For each position entered, the next position down its pair chain that
  // ends a run (0 without one, as in the pair chains).
  ZeroedTable<uint16_t> run_link_;
  ZeroedTable<uint16_t> triple_link_;
  // Links from the start of a position's triple chain (its triple link's depth
  // plus one, 0 without a link): the difference of two depths on one chain is
  // the number of steps between them.
  ZeroedTable<uint16_t> triple_depth_;
  // For each hash of three bytes, the latest position entered and how many
  // positions of the window have it: finds most triple links without walking
  // the pair chain, and tells when there is none.
  static constexpr int kTripleHashBits = 16;
  static constexpr uint32_t kTripleHashSize = 1u << kTripleHashBits;
  struct TripleBucket {
    uint16_t latest = 0;
    uint16_t count = 0;
  };
  ZeroedTable<TripleBucket> triples_;
  bool prepared_ = false;  // prepare() ran before: the tables may hold entries

  // What the file has used of the tables, so that the next file of kept
  // tables starts from them as from new ones: the pair and triple hash of
  // each entry changed (pair | hash << 16; clearing one more is harmless),
  // while they are few, the input bytes read, and where the dictionary
  // began. Without kept tables nothing is noted (the count stays full).
  static constexpr uint32_t kNotedEntries = 8192;
  std::unique_ptr<uint32_t[]> changed_;
  uint32_t noted_ = kNotedEntries;
  bool many_changed_ = false;
  uint32_t input_read_ = 0;
  uint16_t dictionary_start_ = 0;  // 0: no dictionary
  void note(uint16_t pair, uint32_t hash) {
    if (noted_ < kNotedEntries) changed_[noted_++] = pair | hash << 16;
  }
  // Back to the tables of a new finder, from what the last file used.
  void clear_used_tables();
  void swap_tables(Tables& tables);
  Tables* kept_ = nullptr;

  RecordTable records_;
  std::array<Candidate, kRingSize> ring_{};
  uint32_t newest_ = 0;

  // Search state; input positions are relative to the input buffer.
  uint32_t previous_length_ = 0;  // chosen length minus one
  uint32_t previous_distance_ = 0;
  uint32_t run_count_ = 0;
  uint32_t search_free_limit_ = 0;
  uint32_t saved_search_free_limit_ = 0;
  bool full_search_ = false;
  uint32_t committed_end_ = 0;
  uint32_t kept_out_counter_ = 0;
  uint16_t kept_out_start_ = 0;

 public:
  // The tables of a finder, kept by the caller from one file to the next.
  struct Tables {
    ZeroedTable<uint8_t> input;
    ZeroedTable<uint8_t> window;
    ZeroedTable<PairSlot> pairs;
    ZeroedTable<uint16_t> pair_link, run_link, triple_link, triple_depth;
    ZeroedTable<TripleBucket> triples;
    std::unique_ptr<uint32_t[]> changed;
    uint32_t noted = 0;
    bool many_changed = false;
    uint32_t input_read = 0;
    uint32_t window_written = 0;  // window positions 0 .. this - 1 (and their copies)
    uint16_t dictionary_start = 0;
    bool used = false;
  };
};

}  // namespace zop::encoder
