// Reading the list file back, line by line, through a window of 384 bytes of
// which at most the first 256 are consumed before the window moves on. Every
// line is shorter than 128 bytes, so a line that starts in the first 256
// bytes of a window ends inside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/archive_format.h"

namespace zop::catalogue {

inline constexpr size_t kListWindowSize = 384;
inline constexpr size_t kListWindowStep = 256;

class ListFileSource {
 public:
  virtual ~ListFileSource() = default;
  virtual void seek(uint64_t offset) = 0;
  // Reads up to `count` bytes; fewer at the end of the file.
  virtual size_t read(uint8_t* buffer, size_t count) = 0;
};

// A list line taken apart again.
struct ListedFile {
  uint8_t drive = 0;  // 0 when the line names no drive
  std::string path;
  format::EntryName name{};
};

ListedFile parse_list_line(std::string_view line);

class ListFileReader {
 public:
  explicit ListFileReader(ListFileSource& source);

  // Moves to the next line; false when the list has ended.
  bool next_line();
  // The current line, marks and CR LF included.
  std::string_view line() const;
  // Mark `k` (1 to 4) of the current line as read, and its offset in the
  // list file, where the caller may overwrite it in place (every line the
  // selection list writes has its four marks).
  uint8_t mark(int k) const;
  uint64_t mark_line(int k) const;

 private:
  void fill_window();

  ListFileSource& source_;
  std::array<uint8_t, kListWindowSize> window_{};
  uint64_t window_offset_ = 0;  // file offset of window_[0]
  size_t window_size_ = 0;      // bytes read into the window
  size_t line_start_ = 0;
  size_t line_size_ = 0;
  size_t next_line_ = 0;
};

}  // namespace zop::catalogue
