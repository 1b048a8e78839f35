/*
 * Finds the next entry by trying each byte position as a header start, in windows read from the
 * source. A position that passes the cheap field tests has its data checked by the verifier, and
 * the first one confirmed is returned with the start of its prefixes. Paths given to note_path
 * beforehand influence only that prefix start, not which header is found. The counters and known
 * paths last across calls, while the window is just a reused buffer.
 */
#include "catalogue/entry_search.h"

#include <algorithm>
#include <array>

#include "catalogue/entry_plausibility.h"
#include "host/dos_names.h"

namespace zop::catalogue {

namespace {

constexpr size_t kWindowSize = size_t{1} << 16;
constexpr uint8_t kLastDriveLetter = 'Z';

uint32_t word_at(const uint8_t* bytes) {
  // Little-endian. The casts come before the shifts because a byte promoted to int could overflow
  // when shifted by 24.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The data of the entry at `header_offset`, read in order.
class DataReader final : public codec::ByteSource {
 public:
  DataReader(SearchSource& source, uint64_t offset) : source_(source), offset_(offset) {}
  size_t read(uint8_t* buffer, size_t count) override {
    size_t got = source_.read_at(offset_, buffer, count);
    // Advances by what was really read, so a short read leaves no gap before the next one.
    offset_ += got;
    return got;
  }

 private:
  SearchSource& source_;
  uint64_t offset_;
};

bool upper_case_name(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
         host::parse_dos_name(text).has_value();
}

// The characters nearly every real path is made of: where garbage runs into
// a prefix, a reading that starts after the last other byte is the likely one.
bool plain_path_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' ||
         c == '\\';
}

// Every component of the path is an upper-case 8.3 name; the first may be
// the root's backslash alone.
bool valid_path(std::string_view path) {
  size_t at = 0;
  if (!path.empty() && path[0] == '\\') at = 1;
  while (at < path.size()) {
    size_t end = path.find('\\', at);
    // Each component must end in a backslash: "\DIR\" passes, "\DIR" fails. An empty path and "\"
    // alone pass without entering the loop.
    if (end == std::string_view::npos || !upper_case_name(path.substr(at, end - at))) return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

std::optional<FoundEntry> EntrySearch::find_next(SearchSource& source, uint64_t from) {
  const uint64_t size = source.size();
  window_.resize(kWindowSize + format::kHeaderSize);
  for (uint64_t base = from; base + format::kHeaderSize <= size; base += kWindowSize) {
    // Reads 27 bytes more than the 65536 places of a window, so a header starting at its last
    // place is still complete. The next window starts 65536 further on, so no place is tried
    // twice.
    size_t got = source.read_at(base, window_.data(), window_.size() - 1);
    if (got < format::kHeaderSize) break;
    const size_t places = std::min(got - format::kHeaderSize + 1, kWindowSize);
    for (size_t i = 0; i < places; ++i) {
      const uint8_t* bytes = window_.data() + i;
      const uint64_t room = size - (base + i);
      // The size field and the flags rule out nearly every place at once.
      uint32_t entry_size = word_at(bytes + format::kEntrySizeOffset);
      // plausible_header repeats these two tests; they stand here to spare the decoding. They must
      // not be stricter than its own, or valid entries would be lost.
      if (entry_size < format::kHeaderSize || entry_size > room) continue;
      if ((bytes[format::kFlagsOffset] & format::kFlagContinuation) != 0) continue;
      format::EntryHeader header = format::decode_header(bytes);
      if (!plausible_header(header, room)) continue;
      ++counts_.candidates;
      if (!verify_at(source, base + i, header)) {
        ++counts_.rejected;
        // Moves on by one byte, not by entry_size: the size of a rejected candidate is unproven,
        // and a real header may lie inside the span it claims.
        continue;
      }
      counts_.places += i + 1;
      FoundEntry found;
      found.header_offset = base + i;
      found.entry_start = prefix_start(source, from, found.header_offset);
      found.header = header;
      return found;
    }
    counts_.places += places;
  }
  return std::nullopt;
}

bool verify_entry_at(EntryVerifier& verifier, SearchSource& source, uint64_t header_offset,
                     const format::EntryHeader& header) {
  DataReader data(source, header_offset + format::kHeaderSize);
  return verifier.verify(header, data);
}

bool EntrySearch::verify_at(SearchSource& source, uint64_t header_offset,
                            const format::EntryHeader& header) {
  return verify_entry_at(verifier_, source, header_offset, header);
}

void EntrySearch::note_path(const std::string& path) {
  // An empty path in the list would make every reading without a path count as known and win over
  // the others.
  if (path.empty()) return;
  if (std::find(known_paths_.begin(), known_paths_.end(), path) == known_paths_.end()) {
    known_paths_.push_back(path);
  }
}

uint64_t EntrySearch::prefix_start(SearchSource& source, uint64_t floor, uint64_t header_offset) {
  constexpr uint64_t kLongestPrefixes = format::kDrivePrefixSize + format::kMaxPathSize;
  // Needs floor <= header_offset, as the unsigned difference would wrap otherwise. The array below
  // must have room for kLongestPrefixes bytes.
  const uint64_t lowest = header_offset - std::min(header_offset - floor, kLongestPrefixes);
  std::array<uint8_t, format::kLookAheadSize> bytes{};
  const size_t before = static_cast<size_t>(header_offset - lowest);
  source.read_at(lowest, bytes.data(), before);
  std::optional<uint64_t> earliest, after_boundary, plain, known;
  for (size_t start = 0; start < before; ++start) {
    format::RecognisedPrefixes prefixes =
        format::recognise_prefixes(bytes.data() + start, before - start);
    // Only a reading that ends exactly at the header counts; one that stops earlier would leave
    // unexplained bytes between prefix and header.
    if (prefixes.header_offset != before - start) continue;
    if (prefixes.drive_prefix &&
        (bytes[start] < format::kDriveLetterBase || bytes[start] > kLastDriveLetter)) {
      continue;
    }
    std::string path(reinterpret_cast<const char*>(bytes.data() + start + prefixes.path_start),
                     prefixes.path_size);
    if (!valid_path(path)) continue;
    const uint64_t at = lowest + start;
    // Starts are tried in ascending order, so each of the four choices keeps its first match,
    // which is the longest reading of its kind.
    if (!earliest) earliest = at;
    // The floor counts as a boundary because the search began there. A start at index 0 above the
    // floor does not, as the byte before it was not read.
    if (!after_boundary &&
        (at == floor ||
         (start > 0 && !host::is_name_character(static_cast<char>(bytes[start - 1]))))) {
      after_boundary = at;
    }
    // With "#" in front of "AB\", a reading from "#" is not plain, but the one from "A" is. The
    // one from "B" does not qualify, because the "A" before it is a plain character.
    if (!plain && std::all_of(path.begin(), path.end(), plain_path_character) &&
        (at == floor ||
         (start > 0 && !plain_path_character(static_cast<char>(bytes[start - 1]))))) {
      plain = at;
    }
    if (!known && std::find(known_paths_.begin(), known_paths_.end(), path) != known_paths_.end()) {
      known = at;
    }
  }
  if (known) return *known;
  if (plain) return *plain;
  if (after_boundary) return *after_boundary;
  // The earliest reading serves only when no boundary was found. Without any valid reading the
  // entry has no prefixes and starts at its header.
  return earliest.value_or(header_offset);
}

}  // namespace zop::catalogue
