// One file of the add pass, from its "Adding" line to the fixed-up header:
// the length window, the tokenising pass, the two optimisation passes
// through the trial files, the header with its prefixes, the final pass
// straight into the archive, the choice of the shortest representation,
// and the header fix-up. Between files the archive is closed, with its
// length and date brought up to date, so that an interrupted run leaves
// every finished entry readable and at most one unfinished entry (whose
// entry_size still holds the placeholder 0) after them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/name_record.h"

namespace zop::services {
struct FileRecord;
}
namespace zop::catalogue {
class Catalogue;
}
namespace zop::encoder {
class PassStore;
enum class PassFile : uint8_t;
}  // namespace zop::encoder

namespace zop::commands {

struct CommandRun;

inline constexpr std::string_view kAdding = "Adding ";
inline constexpr std::string_view kBytesOriginal = " bytes original ";
inline constexpr std::string_view kCompressed = " compressed";
inline constexpr std::string_view kTooLarge = "  Too large for an entry, not added: ";
// A file that changes while it is read is read again from the start, this
// many times in all before it is left out.
inline constexpr int kAttemptsWhileChanging = 3;
inline constexpr std::string_view kChangedAddingAgain = "  Changed while read, adding again: ";
inline constexpr std::string_view kKeptChanging = "  Kept changing while read, not added: ";

struct FileToAdd {
  const host::NameRecord& disk;   // where the file lies
  const host::NameRecord& shown;  // its drive, stored path and name
  const host::DirEntry& found;    // its directory entry
  uint8_t drive;                  // the drive and path its entry is stored under
  std::string_view stored_path;
};

class EncodedEntry;

class EntryAdder {
 public:
  EntryAdder(CommandRun& run, catalogue::Catalogue& catalogue);
  ~EntryAdder();
  EntryAdder(const EntryAdder&) = delete;
  EntryAdder& operator=(const EntryAdder&) = delete;

  // With `sync`, the archive is flushed to the disk after each entry (the
  // move command deletes sources only after that), unless it is a new file
  // that is flushed when it takes the old archive's place.
  void set_sync(bool sync) { sync_ = sync; }
  // With `defer`, the flush after each entry waits for flush_entries() (an
  // archive closed after an entry is flushed before its close all the same).
  void defer_sync(bool defer) { sync_deferred_ = defer; }
  // Flushes the entries written since the last flush.
  void flush_entries();
  // Whether the archive stayed open after the last entry (its size and date
  // brought up to date in place).
  bool archive_open() const { return archive_open_; }
  // Adds the file at the archive's end and brings the archive's size and
  // date up to date (closing it where only a close does that); false when it
  // could not be opened (the failure was answered Ignore) or is too large
  // for an entry.
  // `ahead`, when given, holds the file's entry compressed ahead of its
  // turn, used when it still describes the file.
  bool add(const FileToAdd& file, EncodedEntry* ahead = nullptr);
  // Closes the archive when an entry left it open (after the last file).
  void close_archive_after_entries();
  // The preset dictionary of -hu (every entry starts from it unless solid).
  const std::vector<uint8_t>& preset() const { return preset_; }

 private:
  enum class Attempt { kAdded, kNotAdded, kChanged };
  // One reading of the file into an entry; kChanged when the file was
  // written to meanwhile (its entry is taken back then).
  Attempt add_once(const FileToAdd& file, EncodedEntry* ahead);

  struct Lengths;
  struct Passes;  // the pass driver over the work files

  void open_archive_end();
  void close_archive();
  void load_preset_dictionary();
  std::vector<uint8_t> current_dictionary() const;
  void copy_stored(services::FileRecord& source, const Lengths& lengths, uint64_t& data_size);
  // The kept trial stream into the archive, garbled when a password is in force.
  void copy_trial(encoder::PassStore& store, encoder::PassFile trial);
  void keep_history(const std::vector<uint8_t>& window);

  CommandRun& run_;
  catalogue::Catalogue& catalogue_;
  std::unique_ptr<Passes> passes_;
  std::vector<uint8_t> preset_;   // -hu: the dictionary file's first bytes
  bool history_written_ = false;  // -ho: ZOPSTMP3.TMP holds the last kept window
  bool first_file_ = true;
  bool archive_open_ = false;
  bool sync_ = false;
  bool sync_deferred_ = false;
  bool unflushed_ = false;  // entries written and not yet flushed
};

}  // namespace zop::commands
