// The file services: every file the program touches is reached through them.
// Each operation enters the record's directory on its drive (creating missing
// directories, with their notices), asks the host, and returns to the
// directory it came from. Every failure prints its message and the file name
// and asks "Retry, Ignore or Abort? ": Retry repeats only what was not done,
// Ignore goes on with what was done (and marks the run as failed), Abort
// takes the error exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "host/host.h"
#include "services/checksum.h"
#include "services/console.h"
#include "services/file_record.h"
#include "startup/settings.h"

namespace zop::services {

// The messages of the failures, each followed by the file name, a line end
// and the question.
inline constexpr std::string_view kCantOpenSource = "\r\nCan't open as source ";
inline constexpr std::string_view kCantOpenDestination = "\r\nCan't open as destination ";
inline constexpr std::string_view kCantRead = "\r\nCan't read from ";
inline constexpr std::string_view kCantWrite = "\r\nCan't write to ";
inline constexpr std::string_view kCantClose = "\r\nCan't close ";
inline constexpr std::string_view kCantDelete = "\r\nCan't delete ";
inline constexpr std::string_view kCantCreateDirectory = "\r\nCan't create directory for ";
inline constexpr std::string_view kCantReadRecord = "\r\nCan't read next record from ";
inline constexpr std::string_view kCantMakeBackup = "\r\nCan't rename to a backup name ";
inline constexpr std::string_view kRetryQuestion = "Retry, Ignore or Abort? ";

enum class Recovery { kRetry, kIgnore };

class FileServices {
 public:
  FileServices(host::Host& host, Console& console, startup::Settings& settings,
               EntryChecksum& checksum, bool& failure_mark);

  // --- The archive -------------------------------------------------------
  // Both name the archive (they share one path buffer); with a backup the
  // source names the backup.
  FileRecord archive_source;
  FileRecord archive_destination;
  uint32_t archive_write_count = 0;  // bytes written to the archive destination
  // The archive's date and time before the run (-k), when it existed.
  std::optional<host::DosStamp> archive_stamp_before_run;
  // The backup made by -hb / -hk in this run, deleted at a normal end with -hk.
  std::optional<startup::NameRecord> backup_archive;

  // Finds the archive; opens it for reading and in-place writing ("\r\nUpdating")
  // or creates it ("\r\nCreating"), making the backup of -hb / -hk first.
  void open_archive_for_update();
  // The archive destination becomes the current destination: the same file as
  // the source, or a new file after the old one was renamed to a backup name.
  void open_archive_for_writing();

  ArchivePosition archive_read_position() const;
  void set_archive_read_position(ArchivePosition position);
  ArchivePosition archive_write_position() const;
  void set_archive_write_position(ArchivePosition position);
  // The position `count` bytes after `position` in the archive.
  ArchivePosition advanced(ArchivePosition position, uint64_t count) const;
  // The start of the archive (first volume, position 0).
  ArchivePosition archive_start() const { return ArchivePosition(); }
  // Whether the read position has reached the end of the archive.
  bool archive_at_end();

  // Reads from the archive source return at most this many bytes in total.
  void set_entry_data_limit(uint64_t limit) { entry_data_limit_ = limit; }
  void clear_entry_data_limit() { entry_data_limit_.reset(); }

  // --- Current files -------------------------------------------------------
  FileRecord& current_source() { return *current_source_; }
  FileRecord& current_destination() { return *current_destination_; }
  void set_current_source(FileRecord& record) { current_source_ = &record; }
  void set_current_destination(FileRecord& record) { current_destination_ = &record; }
  // Back to the archive records (the exit sequence, after the commands' own
  // records are gone).
  void reset_current_files();

  // --- Opening and closing -------------------------------------------------
  // Each returns false when the failure was answered with Ignore.
  bool open_as_source(FileRecord& record);
  bool open(FileRecord& record, host::OpenMode mode = host::OpenMode::kRead);
  // Creates the file or empties it; it becomes the current destination. In
  // a device mode the name becomes CON or NUL (CON prints a line end first).
  bool create(FileRecord& record, uint8_t attribute = host::kAttrArchive,
              host::CreateMode mode = host::CreateMode::kTruncate);
  bool close(FileRecord& record);
  bool close_source() { return close(*current_source_); }
  bool close_destination() { return close(*current_destination_); }
  // Closes without any message (the exit sequence).
  void close_quietly(FileRecord& record);
  // Sets the destination's size to its position, stamps it with the wanted
  // date and time (or the present time) and closes it.
  bool close_with_date(std::optional<host::DosStamp> wanted);

  // --- Names ---------------------------------------------------------------
  bool remove(const startup::NameRecord& name);
  // Renames the file to its name with the extension "B" + the two characters;
  // no message. Never replaces an existing file.
  bool rename_to_backup(const startup::NameRecord& name, char second, char third);
  std::optional<host::DirEntry> find(const startup::NameRecord& name, uint8_t attribute_mask);
  // A directory scan of the record's directory with its 11-character pattern.
  std::unique_ptr<host::Search> find_first(const startup::NameRecord& name,
                                           uint8_t attribute_mask);

  // --- Transfers -----------------------------------------------------------
  // Reads from the current source at its position; a short count at the end
  // of the file is silent.
  size_t read(uint8_t* buffer, size_t count) { return read(*current_source_, buffer, count); }
  size_t read(FileRecord& record, uint8_t* buffer, size_t count);
  // Fewer bytes than asked: "\r\nCan't read next record from " and the error exit.
  void read_exactly(uint8_t* buffer, size_t count);
  // Writes to the current destination at its position. 0 bytes sets the
  // file's size to the position.
  size_t write(const uint8_t* buffer, size_t count) {
    return write(*current_destination_, buffer, count);
  }
  size_t write(FileRecord& record, const uint8_t* buffer, size_t count);
  // Write, then the entry checksum over the same bytes (unless switched off).
  size_t write_with_checksum(const uint8_t* buffer, size_t count);
  bool checksum_on_write = true;

  // While command S runs, writes to a console device go through the paged
  // write; once an answer ends the display, the rest of that file is dropped.
  void set_console_paging(bool on) { console_paging_ = on; }
  bool console_display_stopped() const { return console_display_stopped_; }

  // --- Directories ---------------------------------------------------------
  // Moves the drive's current directory to the path ("\" at its end),
  // creating missing directories one level at a time; `for_file` is named
  // when a directory cannot be created. False when a level was ignored.
  bool change_directory(std::string_view path, uint8_t drive, const startup::NameRecord& for_file);

  // Prints the message, the file name and a line end and asks until the
  // answer is r, i or a; a takes the error exit. Ignore marks the run failed.
  Recovery recover(std::string_view message, const startup::NameRecord& name);

 private:
  class DirectoryVisit;

  static ArchivePosition position_at(uint64_t offset);

  std::unique_ptr<host::File> open_in_directory(FileRecord& record, host::OpenMode mode);
  bool open_with_message(FileRecord& record, host::OpenMode mode, std::string_view message);
  bool walk_and_create(std::string_view path, uint8_t drive, const startup::NameRecord& for_file);
  bool create_level(uint8_t drive, const std::string& level,
                    const startup::NameRecord& for_file);
  bool make_backup();

  host::Host& host_;
  Console& console_;
  startup::Settings& settings_;
  EntryChecksum& checksum_;
  bool& failure_mark_;
  FileRecord* current_source_;
  FileRecord* current_destination_;
  std::optional<uint64_t> entry_data_limit_;
  bool console_paging_ = false;
  bool console_display_stopped_ = false;
};

}  // namespace zop::services
