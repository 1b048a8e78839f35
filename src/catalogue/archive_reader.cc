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
}

ReadResult ArchiveReader::read_next_entry() {
  source_.seek(next_position_);
  if (source_.at_end()) return ReadResult::kEnd;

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
  if (source_.read(header_bytes.data(), format::kHeaderSize) < format::kHeaderSize) {
    return ReadResult::kTruncatedHeader;
  }
  header_ = format::decode_header(header_bytes.data());
  if (header_.entry_size < format::kHeaderSize) return ReadResult::kEnd;
  next_position_ = header_position_.advanced(header_.entry_size);
  return ReadResult::kEntry;
}

}  // namespace zop::catalogue
