// The writer's side of the drive and path prefixes: which prefix bytes go in
// front of an entry so that a reader walking the new archive gives every
// entry its own drive and path. A prefix may be repeated; an omitted one must
// equal the reader's current path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zop::catalogue {

struct NewEntryPrefix {
  std::string bytes;       // drive prefix and path prefix, possibly empty
  bool current_path_flag;  // whether the entry's header gets flag 0x80
};

class PrefixWriter {
 public:
  // In full-path mode drives are written; otherwise never.
  explicit PrefixWriter(bool full_path_mode) : full_path_mode_(full_path_mode) {}

  // A file the add family looked at and left out (a condition skipped it).
  // A file with another path makes the next file with this one write its
  // prefix again.
  void consider(uint8_t drive, std::string_view path);

  // The prefix for a newly added file; the file counts as considered.
  NewEntryPrefix prefix_for_new_entry(uint8_t drive, std::string_view path);

  // The prefix for an entry carried over from the old archive, given the
  // reader's view of it. An entry without flag 0x80, or one whose path is
  // being removed, gets none.
  std::string prefix_for_carried_entry(bool has_current_path, uint8_t entry_drive,
                                       std::string_view entry_path, bool removing_path = false);

  const std::string& last_path_written() const { return last_path_written_; }

 private:
  std::string prefix_bytes(uint8_t drive, std::string_view path);

  bool full_path_mode_;
  std::string last_path_written_;
  // Whether every file considered since the last path prefix had its path.
  bool path_unbroken_ = true;
  uint8_t last_drive_ = 0;
};

}  // namespace zop::catalogue
