// The archive walk: one entry at a time, its prefixes, its header and the
// place of the entry after it. The data is left where it is; a caller that
// wants it reads from the source's position after read_next_entry.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/archive_source.h"
#include "format/archive_format.h"

namespace zop::catalogue {

enum class ReadResult {
  kEnd,              // the archive has no further entry
  kEntry,            // header() and the path state describe the next entry
  kTruncatedHeader,  // fewer than 28 header bytes were left: the caller reports
                     // "\r\nCan't read next record from " and the archive name
};

class ArchiveReader {
 public:
  // Full-path mode honours drive prefixes; otherwise they are skipped.
  ArchiveReader(ArchiveSource& source, bool full_path_mode);

  // Back to the archive's start with an empty current path and no drive.
  void restart();

  ReadResult read_next_entry();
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
};

}  // namespace zop::catalogue
