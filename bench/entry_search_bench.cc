// The forward search over a whole archive, as if every byte were damaged:
// from each entry found it searches again from the byte after its header,
// so every byte of every entry's data is tested as a possible header start.
// Prints the places tested, the candidates that passed the cheap tests, the
// candidates whose data did not check out (false candidates), the entries
// found, whether they are exactly the archive's entries, and the time.
//
// Usage: zop_entry_search_bench ARCHIVE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/entry_search.h"
#include "format/archive_format.h"

namespace {

class FileBytes final : public zop::catalogue::SearchSource {
 public:
  explicit FileBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() override { return bytes_.size(); }
  size_t read_at(uint64_t offset, uint8_t* buffer, size_t count) override {
    if (offset >= bytes_.size()) return 0;
    size_t n = std::min<uint64_t>(count, bytes_.size() - offset);
    std::copy_n(bytes_.data() + offset, n, buffer);
    return n;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The header offsets the walk by sizes finds (an archive without prefixes
// or with them: the search reports headers, so compare those).
std::vector<uint64_t> walked_headers(const std::string& bytes) {
  std::vector<uint64_t> headers;
  uint64_t at = 0;
  while (at + zop::format::kHeaderSize <= bytes.size()) {
    auto prefixes = zop::format::recognise_prefixes(
        reinterpret_cast<const uint8_t*>(bytes.data()) + at,
        std::min<size_t>(zop::format::kLookAheadSize, bytes.size() - at));
    uint64_t header = at + prefixes.header_offset;
    auto decoded =
        zop::format::decode_header(reinterpret_cast<const uint8_t*>(bytes.data()) + header);
    if (decoded.entry_size < zop::format::kHeaderSize) break;
    headers.push_back(header);
    at = header + decoded.entry_size;
  }
  return headers;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ARCHIVE\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  FileBytes source(std::string(std::istreambuf_iterator<char>(in), {}));
  zop::catalogue::EntryVerifier verifier({});
  zop::catalogue::EntrySearch search(verifier);
  std::vector<uint64_t> found;
  auto start = std::chrono::steady_clock::now();
  uint64_t from = 0;
  while (auto entry = search.find_next(source, from)) {
    found.push_back(entry->header_offset);
    from = entry->header_offset + 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto& counts = search.counts();
  bool exact = found == walked_headers(source.bytes());
  std::printf("bytes %llu  places %llu  candidates %llu  false %llu  entries %zu  %s  %.3f s\n",
              static_cast<unsigned long long>(source.size()),
              static_cast<unsigned long long>(counts.places),
              static_cast<unsigned long long>(counts.candidates),
              static_cast<unsigned long long>(counts.rejected), found.size(),
              exact ? "exact" : "DIFFERENT", seconds);
  return exact ? 0 : 1;
}
