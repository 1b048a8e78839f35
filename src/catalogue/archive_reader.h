// The archive walk: one entry at a time, its prefixes, its header and the
// place of the entry after it. The data is left where it is; a caller that
// wants it reads from the source's position after read_next_entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/archive_source.h"
#include "format/archive_format.h"

namespace zop::catalogue {

enum class ReadResult {
  kEnd,              // the archive has no further entry
  kEntry,            // header() and the path state describe the next entry
  kTruncatedHeader,  // fewer than 28 header bytes were left: the caller reports
                     // "\r\nCan't read next record from " and the archive name
};

class EntrySearch;
class EntryVerifier;

// Bytes of the archive that the walk did not read as entries. Offsets count
// from the archive's first byte (across volumes, the bytes after the
// continuation headers).
struct Gap {
  uint64_t offset = 0;
  uint64_t length = 0;
};

struct WalkDamage {
  // Without recovery: where the walk ended early on bytes that are not
  // padding (zeros and 0x1A), the number of bytes after the last entry that
  // were not read; where the last entry's size reaches past the end, by how
  // many bytes.
  uint64_t unread_after_last = 0;
  uint64_t missing_after_last = 0;
  // With recovery: the regions passed over, in archive order, and the header
  // offsets of the entries whose size field was mended.
  std::vector<Gap> gaps;
  std::vector<uint64_t> mended;

  bool any() const {
    return unread_after_last > 0 || missing_after_last > 0 || !gaps.empty() || !mended.empty();
  }
  uint64_t bytes_skipped() const {
    uint64_t total = 0;
    for (const Gap& gap : gaps) total += gap.length;
    return total;
  }
};

class ArchiveReader {
 public:
  // Full-path mode honours drive prefixes; otherwise they are skipped.
  ArchiveReader(ArchiveSource& source, bool full_path_mode);

  // Back to the archive's start with an empty current path and no drive.
  void restart();

  ReadResult read_next_entry();

  // Recovery (-hr): where a header is damaged or the walk loses its place,
  // `search` finds the next entry whose data checks out and the walk goes on
  // from there; every header the walk meets must pass the cheap tests, and
  // where the place after an entry does not, the entry's size is in doubt.
  // A header cut short ends the walk as a gap, not as an error.
  void set_recovery(EntrySearch* search) { search_ = search; }
  const WalkDamage& damage() const { return damage_; }
  // The archive offset of the current header.
  uint64_t header_offset() const { return header_offset_; }
  // Whether the current header's entry_size was mended by the recovery (the
  // header() holds the mended value; the archive still the damaged one).
  bool size_mended() const { return size_mended_; }
  // Whether the current entry's data checks out by `verifier` (the source
  // is left at its first data byte).
  bool current_entry_checks_out(EntryVerifier& verifier);
  // Puts the source back to the first byte of the current header.
  void rewind_to_header() { source_.seek(header_position_); }

  const format::EntryHeader& header() const { return header_; }
  // The directory of the current entry: the current path when the entry has
  // flag 0x80, empty otherwise; likewise its drive (0 for none).
  std::string_view entry_path() const {
    return header_.has_current_path() ? std::string_view(current_path_) : std::string_view();
  }
  uint8_t entry_drive() const { return header_.has_current_path() ? current_drive_ : 0; }
  const std::string& current_path() const { return current_path_; }
  bool full_path_mode() const { return full_path_mode_; }

  // Set whenever a drive or path prefix is read; the listing clears it when
  // it prints a path line.
  bool new_path_signal() const { return new_path_signal_; }
  void clear_new_path_signal() { new_path_signal_ = false; }

  const ArchivePosition& header_position() const { return header_position_; }
  const ArchivePosition& next_position() const { return next_position_; }

 private:
  ArchiveSource& source_;
  bool full_path_mode_;
  format::EntryHeader header_;
  std::string current_path_;
  uint8_t current_drive_ = 0;
  bool new_path_signal_ = false;
  ArchivePosition header_position_;
  ArchivePosition next_position_;

  // --- Damage (archive_reader_damage.cc) ---
  class Bytes;
  ReadResult read_recovering();
  // The prefixes at the next-entry position and the header after them;
  // false when fewer than 28 header bytes are left.
  bool read_prefixes_and_header();
  // The archive's length, found once by probing the source.
  uint64_t archive_size();
  // Whether the bytes from `offset` to the end of the archive are padding.
  bool padding_from(uint64_t offset);
  // Positions by archive offset.
  void go_to(uint64_t offset);
  bool plausible_at(uint64_t offset);
  // Ends the walk's recovery at a gap from `gap_start`, going on at the next
  // entry found from `search_from` on (or at the end).
  void resynchronise(uint64_t gap_start, uint64_t search_from);
  void note_gap(uint64_t from, uint64_t to);
  void note_overrun();

  EntrySearch* search_ = nullptr;
  WalkDamage damage_;
  uint64_t next_offset_ = 0;
  uint64_t entry_offset_ = 0;
  uint64_t header_offset_ = 0;
  std::optional<uint64_t> size_;
  bool size_mended_ = false;
  bool ended_ = false;
};

}  // namespace zop::catalogue
