// Any bytes as a list file through the list-file reader: every line it
// delivers must be the next line of the file byte for byte, its marks and
// their offsets must be the bytes before its CR LF, and it may end the list
// early only where a line does not fit the rest of its 384-byte window.
// Taking each line apart must never read outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "catalogue/list_file_reader.h"
#include "catalogue/memory_sources.h"
#include "catalogue/selection_list.h"

namespace {

using namespace zop::catalogue;

void check(bool condition) {
  if (!condition) std::abort();
}

// Whether the line starting at `offset` ends inside the window that holds it.
bool line_fits_window(std::string_view file, size_t offset) {
  size_t line_feed = file.find('\n', offset);
  if (line_feed == std::string_view::npos) return false;
  return offset % kListWindowStep + (line_feed + 1 - offset) <= kListWindowSize;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the input is caught.
  std::vector<char> bytes(data, data + size);
  std::string_view file(bytes.data(), bytes.size());
  MemoryListFileSource source(file);
  ListFileReader reader(source);
  size_t offset = 0;
  while (reader.next_line()) {
    std::string_view line = reader.line();
    check(!line.empty() && line.back() == '\n');
    check(file.substr(offset, line.size()) == line);
    for (int k = 1; k <= static_cast<int>(kMarkCount); ++k) {
      if (line.size() < kLineTailSize) {
        check(reader.mark(k) == kMarkOff);
        continue;
      }
      const size_t mark_offset = offset + line.size() - kLineTailSize + static_cast<size_t>(k - 1);
      check(reader.mark_line(k) == mark_offset);
      check(reader.mark(k) == static_cast<uint8_t>(file[mark_offset]));
    }
    ListedFile listed = parse_list_line(line);
    check(listed.path.size() < line.size());
    offset += line.size();
  }
  check(!line_fits_window(file, offset));
  return 0;
}
