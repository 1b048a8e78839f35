// The sources a move deletes, a group of files at a time. A source may go
// only once the archive holding its entry is on the disk, and a flush per
// file costs more than the rest of a small file's work. So the entries of
// several files are written with what the run prints for them held back;
// then the archive is flushed once, and file after file, in their order,
// what it printed comes out and its source is deleted.
//
// Seen from outside the run is the same as one file at a time: the console
// output byte for byte, and every source deleted with its entry on the
// disk. Whatever must reach the user (a question, a key wait, a break) ends
// the group first, with the files before it done as above and what the
// current file printed so far shown. A deletion that ends the run (Abort,
// a break) leaves the archive as it was when that file was done: the
// entries written after it are cut off again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "catalogue/list_file_reader.h"
#include "host/host.h"

namespace zop::commands {

struct CommandRun;
class EntryAdder;

// Files in a group at most when one file is compressed at a time, and with
// several at once (whose files are done as many times faster, each group
// holding the output back about as long); bytes of their entries; a file
// this long or longer goes on its own, its progress shown as it is
// compressed.
inline constexpr size_t kGroupFiles = 128;
inline constexpr size_t kMostGroupFiles = 1024;
inline constexpr uint64_t kGroupBytes = uint64_t{8} << 20;
inline constexpr uint64_t kLongestGrouped = 65536;

class SourceDeletions {
 public:
  using Delete = std::function<void(const catalogue::ListedFile&)>;
  // `remove` deletes a line's source (the lookup and the deletion, with
  // their questions). `grouped`: whether files may be grouped at all;
  // `compressing` files are compressed at once.
  SourceDeletions(CommandRun& run, EntryAdder& adder, Delete remove, bool grouped,
                  size_t compressing = 1);
  ~SourceDeletions();
  SourceDeletions(const SourceDeletions&) = delete;
  SourceDeletions& operator=(const SourceDeletions&) = delete;

  // Before a file of `size` bytes is added (0: one that is not): a group
  // begins when none is open and the archive takes its entries in place
  // (after the first entry written in place); a long file ends the group
  // open.
  void before_file(uint64_t size);
  // After the file: its source, when it is to be deleted, goes now (no
  // group open) or with the group.
  void after_file(const catalogue::ListedFile* deleted);
  // Ends the group open: the flush, then each file's output and deletion.
  void settle();

 private:
  struct Done {
    std::optional<catalogue::ListedFile> deleted;
    size_t printed_end = 0;    // of the console's held output
    uint64_t archive_end = 0;  // the archive's size once the file was done
    host::DosStamp stamp;      // and its date and time
  };

  CommandRun& run_;
  EntryAdder& adder_;
  Delete remove_;
  bool grouped_;
  size_t group_files_;
  bool open_ = false;
  uint64_t group_start_ = 0;  // the archive's size when the group began
  std::vector<Done> done_;
};

}  // namespace zop::commands
