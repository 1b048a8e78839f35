// Any bytes as a damaged archive, walked with recovery (-hr): every entry the
// walk delivers must lie within the input with its data, the regions passed
// over must come in order without overlapping, and a second walk must find
// the same. Must never crash, hang or read outside the input. The first byte
// chooses full-path mode; the rest is the archive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/archive_reader.h"
#include "catalogue/entry_search.h"
#include "catalogue/memory_sources.h"

namespace {

using namespace zop::catalogue;

struct Walk {
  std::vector<uint64_t> headers;
  WalkDamage damage;
};

Walk walk(std::string_view archive, bool full_path_mode) {
  MemoryArchiveSource source(archive);
  EntryVerifier verifier({});
  EntrySearch search(verifier);
  ArchiveReader reader(source, full_path_mode);
  reader.set_recovery(&search);
  Walk walked;
  while (reader.read_next_entry() == ReadResult::kEntry) {
    const uint64_t header = reader.header_offset();
    if (header + reader.header().entry_size > archive.size()) std::abort();
    if (!walked.headers.empty() && header <= walked.headers.back()) std::abort();
    walked.headers.push_back(header);
  }
  walked.damage = reader.damage();
  uint64_t end = 0;
  for (const Gap& gap : walked.damage.gaps) {
    if (gap.length == 0 || gap.offset < end || gap.offset + gap.length > archive.size()) {
      std::abort();
    }
    end = gap.offset + gap.length;
  }
  return walked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string_view archive(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool full_path_mode = (data[0] & 1) != 0;
  Walk first = walk(archive, full_path_mode);
  Walk second = walk(archive, full_path_mode);
  if (first.headers != second.headers ||
      first.damage.bytes_skipped() != second.damage.bytes_skipped()) {
    std::abort();
  }
  return 0;
}
