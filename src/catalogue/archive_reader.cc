#include "catalogue/archive_reader.h"

#include <array>

namespace zop::catalogue {

ArchiveReader::ArchiveReader(ArchiveSource& source, bool full_path_mode)
    : source_(source), full_path_mode_(full_path_mode) {
  restart();
}

void ArchiveReader::restart() {
  current_path_.clear();
  current_drive_ = 0;
  new_path_signal_ = false;
  header_ = format::EntryHeader{};
  header_position_ = next_position_ = source_.start();
  next_offset_ = entry_offset_ = header_offset_ = 0;
  damage_ = WalkDamage{};
  size_mended_ = ended_ = false;
}

ReadResult ArchiveReader::read_next_entry() {
  if (search_) return read_recovering();
  source_.seek(next_position_);
  if (source_.at_end()) {
    note_overrun();
    return ReadResult::kEnd;
  }
  entry_offset_ = next_offset_;
  if (!read_prefixes_and_header()) return ReadResult::kTruncatedHeader;
  if (header_.entry_size < format::kHeaderSize) {
    // The archive ends here: quietly where only padding follows.
    if (!padding_from(entry_offset_)) {
      damage_.unread_after_last = archive_size() - entry_offset_;
    }
    ended_ = true;
    return ReadResult::kEnd;
  }
  next_position_ = header_position_.advanced(header_.entry_size);
  next_offset_ = header_offset_ + header_.entry_size;
  return ReadResult::kEntry;
}

bool ArchiveReader::read_prefixes_and_header() {
  std::array<uint8_t, format::kLookAheadSize> ahead;
  size_t available = source_.peek(ahead.data(), ahead.size());
  format::RecognisedPrefixes prefixes = format::recognise_prefixes(ahead.data(), available);
  if (prefixes.drive_prefix) {
    new_path_signal_ = true;
    if (full_path_mode_) {
      current_drive_ = prefixes.drive;
      current_path_.clear();
    }
  }
  if (prefixes.path_size > 0) {
    new_path_signal_ = true;
    current_path_.assign(reinterpret_cast<const char*>(ahead.data() + prefixes.path_start),
                         prefixes.path_size);
  }

  std::array<uint8_t, format::kHeaderSize> header_bytes;
  source_.read(ahead.data(), prefixes.header_offset);
  header_position_ = source_.position();
  header_offset_ = entry_offset_ + prefixes.header_offset;
  if (source_.read(header_bytes.data(), format::kHeaderSize) < format::kHeaderSize) return false;
  header_ = format::decode_header(header_bytes.data());
  return true;
}

}  // namespace zop::catalogue
