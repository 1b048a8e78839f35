// The archive walk's side of damage: telling a quiet end (padding after the
// last entry) from a damaged one, and the recovery walk of -hr, which goes
// on past damage through the forward search.
#include <algorithm>
#include <array>
#include <limits>

#include "catalogue/archive_reader.h"
#include "catalogue/entry_plausibility.h"
#include "catalogue/entry_search.h"

namespace zop::catalogue {

namespace {
constexpr size_t kPaddingPiece = 4096;
}  // namespace

// The archive's bytes by offset, for the search; reading through it moves
// the source, which the walk positions again before it reads on.
class ArchiveReader::Bytes final : public SearchSource {
 public:
  explicit Bytes(ArchiveReader& reader) : reader_(reader) {}
  uint64_t size() override { return reader_.archive_size(); }
  size_t read_at(uint64_t offset, uint8_t* buffer, size_t count) override {
    reader_.go_to(offset);
    return reader_.source_.peek(buffer, count);
  }

 private:
  ArchiveReader& reader_;
};

void ArchiveReader::go_to(uint64_t offset) { source_.seek(source_.start().advanced(offset)); }

uint64_t ArchiveReader::archive_size() {
  if (size_) return *size_;
  // The smallest offset at the end, by doubling and then halving.
  auto at_end = [this](uint64_t offset) {
    go_to(offset);
    return source_.at_end();
  };
  uint64_t high = 1;
  while (!at_end(high)) high *= 2;
  uint64_t low = 0;  // not at the end unless the archive is empty
  if (at_end(0)) high = 0;
  while (low + 1 < high) {
    uint64_t middle = low + (high - low) / 2;
    (at_end(middle) ? high : low) = middle;
  }
  size_ = high;
  return high;
}

bool ArchiveReader::padding_from(uint64_t offset) {
  std::array<uint8_t, kPaddingPiece> piece;
  for (;;) {
    go_to(offset);
    size_t got = source_.peek(piece.data(), piece.size());
    if (!is_padding(piece.data(), got)) return false;
    if (got < piece.size()) return true;
    offset += got;
  }
}

void ArchiveReader::note_overrun() {
  if (ended_ || next_offset_ == 0) return;
  ended_ = true;
  // At the end: did the last entry's bytes all exist?
  go_to(next_offset_ - 1);
  if (!source_.at_end()) return;
  if (!padding_from(header_offset_ + format::kHeaderSize)) {
    damage_.missing_after_last = next_offset_ - archive_size();
  }
}

void ArchiveReader::note_gap(uint64_t from, uint64_t to) {
  if (to > from) damage_.gaps.push_back({from, to - from});
}

bool ArchiveReader::plausible_at(uint64_t offset) {
  std::array<uint8_t, format::kLookAheadSize> ahead;
  go_to(offset);
  size_t available = source_.peek(ahead.data(), ahead.size());
  format::RecognisedPrefixes prefixes = format::recognise_prefixes(ahead.data(), available);
  if (available < prefixes.header_offset + format::kHeaderSize) return false;
  format::EntryHeader header = format::decode_header(ahead.data() + prefixes.header_offset);
  return plausible_header(header, archive_size() - offset - prefixes.header_offset);
}

void ArchiveReader::resynchronise(uint64_t gap_start, uint64_t search_from) {
  Bytes bytes(*this);
  if (std::optional<FoundEntry> found = search_->find_next(bytes, search_from)) {
    note_gap(gap_start, found->entry_start);
    next_offset_ = found->entry_start;
    return;
  }
  if (!padding_from(gap_start)) note_gap(gap_start, archive_size());
  next_offset_ = archive_size();
}

bool ArchiveReader::current_entry_checks_out(EntryVerifier& verifier) {
  Bytes bytes(*this);
  bool intact = verify_entry_at(verifier, bytes, header_offset_, header_);
  go_to(header_offset_ + format::kHeaderSize);
  return intact;
}

ReadResult ArchiveReader::read_recovering() {
  size_mended_ = false;
  Bytes bytes(*this);
  for (;;) {
    const uint64_t size = archive_size();
    if (ended_ || next_offset_ >= size) {
      ended_ = true;
      return ReadResult::kEnd;
    }
    // A damaged place must not change the path of the entries after it.
    const std::string path = current_path_;
    const uint8_t drive = current_drive_;
    const bool signal = new_path_signal_;
    auto forget_prefixes = [&] {
      current_path_ = path;
      current_drive_ = drive;
      new_path_signal_ = signal;
    };
    go_to(next_offset_);
    entry_offset_ = next_offset_;
    if (!read_prefixes_and_header()) {
      forget_prefixes();
      if (!padding_from(entry_offset_)) note_gap(entry_offset_, size);
      ended_ = true;
      return ReadResult::kEnd;
    }
    if (header_.entry_size < format::kHeaderSize && padding_from(entry_offset_)) {
      forget_prefixes();
      ended_ = true;
      return ReadResult::kEnd;
    }
    if (!plausible_header(header_, size - header_offset_)) {
      forget_prefixes();
      resynchronise(entry_offset_, entry_offset_ + 1);
      continue;
    }
    const uint64_t data_start = header_offset_ + format::kHeaderSize;
    const uint64_t next = header_offset_ + header_.entry_size;
    next_offset_ = next;
    if (next < size && !padding_from(next) && !plausible_at(next)) {
      // What follows is no entry: this entry's size is in doubt. The next
      // entry whose data checks out settles it.
      std::optional<FoundEntry> found = search_->find_next(bytes, data_start);
      const uint64_t resume = found ? found->entry_start : size;
      format::EntryHeader mended = header_;
      const uint64_t mended_size = resume - header_offset_;
      bool can_mend = found && mended_size <= std::numeric_limits<uint32_t>::max();
      if (can_mend) {
        mended.entry_size = static_cast<uint32_t>(mended_size);
        can_mend = plausible_header(mended, size - header_offset_);
      }
      const bool mend = can_mend &&
                        (resume < next || !search_->verify_at(bytes, header_offset_, header_)) &&
                        search_->verify_at(bytes, header_offset_, mended);
      if (mend) {
        header_ = mended;
        size_mended_ = true;
        damage_.mended.push_back(header_offset_);
      } else if (resume < next) {
        // The next entry starts inside the bytes this one claims.
        forget_prefixes();
        note_gap(entry_offset_, resume);
        next_offset_ = resume;
        continue;
      } else if (found || !padding_from(next)) {
        note_gap(next, resume);
      }
      next_offset_ = resume;
    }
    search_->note_path(current_path_);
    go_to(header_offset_ + format::kHeaderSize);
    header_position_ = source_.start().advanced(header_offset_);
    next_position_ = source_.start().advanced(next_offset_);
    return ReadResult::kEntry;
  }
}

}  // namespace zop::catalogue
