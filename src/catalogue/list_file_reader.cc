/*
 * Turns the list file back into lines and file names. The reader keeps its place as offsets into a
 * window and slides that window forward when the next line would start in its last part. A caller
 * steps with next_line, then looks at the line or its marks; parsing a line into drive, path and
 * padded name is a separate step that needs no reader.
 */
#include "catalogue/list_file_reader.h"

#include <algorithm>

#include "catalogue/selection_list.h"

namespace zop::catalogue {
namespace {

void fill_field(uint8_t* field, size_t width, std::string_view text) {
  std::fill(field, field + width, format::kBlank);
  std::copy_n(text.begin(), std::min(width, text.size()), field);
}

}  // namespace

ListedFile parse_list_line(std::string_view line) {
  ListedFile file;
  if (line.size() >= kLineTailSize) line.remove_suffix(kLineTailSize);
  if (line.size() >= format::kDrivePrefixSize &&
      static_cast<uint8_t>(line[1]) == format::kDriveColon) {
    file.drive = static_cast<uint8_t>(line[0] - format::kDriveLetterBase);
    line.remove_prefix(format::kDrivePrefixSize);
  }
  size_t separator = line.rfind(static_cast<char>(format::kPathSeparator));
  if (separator != std::string_view::npos) {
    file.path = line.substr(0, separator + 1);
    line.remove_prefix(separator + 1);
  }
  size_t dot = line.rfind(static_cast<char>(format::kDot));
  // Without a dot this takes the whole rest, because substr accepts npos as its length.
  std::string_view name = line.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : line.substr(dot + 1);
  fill_field(file.name.data(), host::kBaseLength, name);
  fill_field(file.name.data() + host::kBaseLength, host::kExtensionLength, extension);
  return file;
}

ListFileReader::ListFileReader(ListFileSource& source) : source_(source) { fill_window(); }

void ListFileReader::fill_window() {
  source_.seek(window_offset_);
  window_size_ = source_.read(window_.data(), window_.size());
}

bool ListFileReader::next_line() {
  // The bytes past the step are read again at the front of the new window: a next line at 260
  // moves to 4. One step is enough, since next_line_ is at most 384 and so lands at 128 or below.
  if (next_line_ >= kListWindowStep) {
    window_offset_ += kListWindowStep;
    next_line_ -= kListWindowStep;
    // The old line's offsets mean nothing in the new window, so the current line is empty if no
    // further one is found.
    line_start_ = line_size_ = 0;
    fill_window();
  }
  if (next_line_ >= window_size_) return false;
  const uint8_t* begin = window_.data() + next_line_;
  const uint8_t* end = window_.data() + window_size_;
  const uint8_t* line_feed = std::find(begin, end, static_cast<uint8_t>('\n'));
  // A last piece without a line feed is not delivered as a line.
  if (line_feed == end) return false;
  line_start_ = next_line_;
  line_size_ = static_cast<size_t>(line_feed - begin) + 1;
  next_line_ = line_start_ + line_size_;
  return true;
}

// The view points into the window, so it must be used or copied before the next call of next_line.
std::string_view ListFileReader::line() const {
  return {reinterpret_cast<const char*>(window_.data() + line_start_), line_size_};
}

uint8_t ListFileReader::mark(int k) const {
  if (line_size_ < kLineTailSize || k < 1 || k > static_cast<int>(kMarkCount)) return kMarkOff;
  return window_[line_start_ + line_size_ - kLineTailSize + static_cast<size_t>(k - 1)];
}

uint64_t ListFileReader::mark_line(int k) const {
  // Needs a current line with its full tail and a k in range, which mark checks but this does not.
  // Overwriting the file at this offset leaves the window as it is, so mark still gives the value
  // read earlier.
  return window_offset_ + line_start_ + line_size_ - kLineTailSize + static_cast<size_t>(k - 1);
}

}  // namespace zop::catalogue
