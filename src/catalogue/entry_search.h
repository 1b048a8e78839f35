// The forward search for the next place where a valid entry starts, used
// when the archive walk has lost its place (a damaged header, a size field
// that points past the end or into the middle of data, garbage between
// entries, a cut).
//
// Every byte of the searched region is a possible header start. The cheap
// tests of entry_plausibility.h rule out almost all of them from the 28
// bytes alone; only a place that passes them has its data read and checked
// by the entry verifier. So the search costs time linear in the region's
// length, plus one check of the data per candidate, and a candidate is taken
// only when its data checks out: data bytes that happen to look like a
// header are never taken for an entry.
//
// A header found this way may have drive and path prefixes in front of it;
// the search looks back for them within the bytes it passed over. Where
// garbage runs into a prefix the bytes can be read as more than one path:
// a path seen before in the archive wins, then the reading of plain path
// characters (A-Z, 0-9, "_", "-") that starts after a byte that is none of
// them, then one that starts after a byte no name may hold. A garbage byte
// that is itself a plain path character can still lengthen the first
// component: nothing in the entry tells its path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/entry_verifier.h"
#include "format/archive_format.h"

namespace zop::catalogue {

// The archive's bytes from the place where the search starts (offset 0) to
// the end of the archive.
class SearchSource {
 public:
  virtual ~SearchSource() = default;
  virtual uint64_t size() = 0;
  // Reads up to `count` bytes from `offset` on; returns how many.
  virtual size_t read_at(uint64_t offset, uint8_t* buffer, size_t count) = 0;
};

// Whether the entry whose header is at `header_offset` of `source` checks out.
bool verify_entry_at(EntryVerifier& verifier, SearchSource& source, uint64_t header_offset,
                     const format::EntryHeader& header);

struct FoundEntry {
  uint64_t entry_start = 0;    // first byte of its prefixes (the header when it has none)
  uint64_t header_offset = 0;  // first byte of its header
  format::EntryHeader header;
};

struct SearchCounts {
  uint64_t places = 0;      // header starts looked at
  uint64_t candidates = 0;  // places that passed the cheap tests
  uint64_t rejected = 0;    // candidates whose data did not check out
};

class EntrySearch {
 public:
  explicit EntrySearch(EntryVerifier& verifier) : verifier_(verifier) {}

  // The first entry whose header starts at `from` or later and whose data
  // checks out; none when the region holds none.
  std::optional<FoundEntry> find_next(SearchSource& source, uint64_t from);
  // Whether the entry whose header is at `header_offset` checks out.
  bool verify_at(SearchSource& source, uint64_t header_offset, const format::EntryHeader& header);

  // Paths of the archive seen so far: where the bytes in front of a found
  // header can be read as prefixes in more than one way, a known path wins.
  void note_path(const std::string& path);

  const SearchCounts& counts() const { return counts_; }

 private:
  // The start of the prefixes that end exactly at `header_offset`, looking
  // back no further than `floor`.
  uint64_t prefix_start(SearchSource& source, uint64_t floor, uint64_t header_offset);

  EntryVerifier& verifier_;
  SearchCounts counts_;
  std::vector<std::string> known_paths_;
  std::vector<uint8_t> window_;
};

}  // namespace zop::catalogue
