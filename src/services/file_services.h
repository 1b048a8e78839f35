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
#include <vector>

#include "format/archive_format.h"
#include "host/host.h"
#include "services/archive_position.h"
#include "services/checksum.h"
#include "services/console.h"
#include "services/file_record.h"
#include "services/volume_names.h"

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

// Volume changes (-v): the notices of a missing next volume, each followed by
// the volume's name and a line end, and (with -v?) the wait for the user.
inline constexpr std::string_view kCantFindNextVolume = "\r\nCan't find next volume ";
inline constexpr std::string_view kGoingToCreateNextVolume = "\r\nGoing to create next volume ";
inline constexpr std::string_view kPressEnter = "Press ENTER to continue: ";
// Read without -v, an archive whose next volume lies beside it: this line,
// with that volume's name, once per run (the run then ends with status 1).
inline constexpr std::string_view kVolumesFollow = "\r\n  More volumes follow (";
inline constexpr std::string_view kVolumesFollowEnd = "): read them with -v";

// Lengths and positions in an archive are 32-bit: no archive file (or
// volume) may grow past this size. Each fatal message is followed by the
// file name and a line end, then the error exit.
inline constexpr uint64_t kLargestArchiveFile = 0xFFFFFFFF;
inline constexpr std::string_view kArchiveTooLarge =
    "\r\nArchive file would grow past 4294967295 bytes: ";
// After Z99 and Z00 the names would start again with an earlier volume's.
inline constexpr std::string_view kTooManyVolumes =
    "\r\nNo more volume names; the next would overwrite ";

enum class Recovery { kRetry, kIgnore };

inline constexpr uint32_t kMinimumVolumeSize = 65280;

// The options the file services read. Opening an archive whose first volume
// is longer than a volume sets backup_archive.
struct ArchiveSettings {
  bool multi_volume = false;  // -v
  uint32_t volume_size = kMinimumVolumeSize;
  bool volume_prompt = false;         // -v?
  bool latest_archive_date = false;   // -l
  bool keep_archive_date = false;     // -k
  bool backup_archive = false;        // -hb, -hk
  bool delete_backup_at_end = false;  // -hk
  bool skip_missing_volumes = false;  // -hr: reading goes on in the next volume that is there
};

class FileServices {
 public:
  FileServices(host::Host& host, Console& console, ArchiveSettings& settings,
               EntryChecksum& checksum, bool& failure_mark);

  // --- The archive -------------------------------------------------------
  // Both name the archive (they share one path buffer); with a backup the
  // source names the backup.
  FileRecord archive_source;
  FileRecord archive_destination;
  uint32_t archive_write_count = 0;  // bytes written to the archive destination
  bool archive_created = false;      // by this run (the add family)
  // The archive's date and time before the run (-k), when it existed.
  std::optional<host::DosStamp> archive_stamp_before_run;
  // The backup made by -hb / -hk in this run, deleted at a normal end with -hk.
  std::optional<host::NameRecord> backup_archive;
  // With volumes, the further volumes renamed to backup names in this run.
  std::vector<host::NameRecord> backup_volumes;

  // Finds the archive; opens it for reading and writing ("\r\nUpdating")
  // or creates it ("\r\nCreating"), making the backup of -hb / -hk first.
  // The run holds the archive's lock (exclusive) from here on.
  void open_archive_for_update();
  // The archive destination becomes the current destination: a new file
  // beside the archive that replaces it at commit_archive (the same file as
  // the source when the archive is empty, with volumes, or where the
  // directory takes no new file), or a new file after the old one was
  // renamed to a backup name.
  void open_archive_for_writing();

  // --- One writer per archive ------------------------------------------------
  // The lock a run takes on the archive (its first volume) when it first
  // opens it, held to the end of the run: shared for a command that only
  // reads, exclusive for one that may write (set before the archive is
  // opened). A lock that another run holds is the open failure of the
  // archive, with its question.
  host::LockMode archive_lock_mode = host::LockMode::kShared;
  // Takes that lock unless it is held already; with `create`, a missing
  // archive is created empty to be locked. True when it was created so.
  bool lock_archive(bool create = false);
  // Whether the archive is being rewritten into a new file beside it.
  bool archive_replacement_pending() const { return replacement_pending_; }
  // Puts the rewritten archive in place of the old one: flushed to the
  // disk, then renamed over it in one step (and the directory flushed).
  // Until then every close of the archive destination keeps the new file
  // open, and an error exit discards it, leaving the old archive as it was.
  // With volumes, every volume written is a new file beside the old one:
  // all of them reach the disk first, then each takes its name, first to
  // last, each rename flushed before the next; the old volumes past the new
  // last one are deleted after that.
  void commit_archive();
  // The archive destination, open, gets its size and the date of a close
  // (`wanted`, else the present time) and stays open; false, with nothing
  // done, where only a close does that (volumes, an archive being rewritten
  // into a new file).
  bool date_open_archive(std::optional<host::DosStamp> wanted);
  // The date and time the archive destination was last given by
  // date_open_archive() or close_with_date(); nullopt before.
  std::optional<host::DosStamp> archive_stamp_given() const { return archive_stamp_given_; }
  // Cuts the archive destination back to `size` bytes and gives it `stamp`,
  // without a message or a question (the state an earlier moment of the run
  // left, restored on the way out of it); the file is opened for it when it
  // is closed.
  void cut_archive_back(uint64_t size, host::DosStamp stamp);
  // After an error: an archive this run created (for its lock) that still
  // holds nothing is removed.
  void remove_created_empty_archive();

  ArchivePosition archive_read_position() const;
  void set_archive_read_position(ArchivePosition position);
  ArchivePosition archive_write_position() const;
  void set_archive_write_position(ArchivePosition position);
  // The start of the archive (first volume, position 0).
  ArchivePosition archive_start() const;
  // Whether the read position has reached the end of the archive.
  bool archive_at_end();

  // Reads from the archive source return at most this many bytes in total.
  void set_entry_data_limit(uint64_t limit) { entry_data_limit_ = limit; }
  void clear_entry_data_limit() { entry_data_limit_.reset(); }

  // --- Volumes (-v) --------------------------------------------------------
  // Writes to the archive destination are split at volume_size; each further
  // volume starts with a continuation header, a copy of the current entry's
  // header with flag 0x10. Reads from the archive source cross volume ends
  // and skip those headers; a missing next volume ends the archive there.

  // The header of the entry whose bytes go to the archive now, set before its
  // prefixes are written: a volume change copies it. Its date and time count
  // for the date that -l gives the volumes closed on the way.
  void set_current_entry_header(const format::HeaderBytes& header);
  // When an entry has been written completely (added or carried over): a
  // continuation header still pending in the current volume gets the
  // volume's length so far (28 plus the entry's bytes in it) as its
  // entry_size.
  void update_continuation_header();
  // After the rewritten archive has been cut and closed (close_with_date):
  // unless -hk, the volume files that follow its last volume, left from an
  // earlier and longer archive, are deleted while they exist.
  void delete_surplus_volumes();
  // Changes the extension to the next volume's; whether that file exists.
  // With -v? a missing file is announced with the message, its name and a
  // line end, "Press ENTER to continue: " is asked, and it is looked for again.
  bool next_volume_name(host::NameRecord& name, std::string_view message_when_missing);
  // Writes the bytes over the archive at a position of the archive source
  // (a rename in place), continuing after the continuation header of the
  // next volume at a volume end; never creates a file. The bytes written.
  size_t overwrite_archive(ArchivePosition at, const uint8_t* buffer, size_t count);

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
  bool close_destination() { return close(*current_destination_); }
  // Closes without any message (the exit sequence).
  void close_quietly(FileRecord& record);
  // Sets the destination's size to its position, stamps it with the wanted
  // date and time (or the present time) and closes it.
  bool close_with_date(std::optional<host::DosStamp> wanted);

  // A file's bytes read ahead of their turn, without any message: nullopt
  // when it cannot be opened or read whole, or is longer than `limit` (the
  // caller then reads it at its turn, with the messages). The change stamp
  // is the file's when it was opened. With `keep_open`, the file stays open
  // for adopt() at its turn.
  struct ReadAhead {
    std::vector<uint8_t> bytes;
    host::ChangeStamp stamp;
    std::unique_ptr<host::File> file;
  };
  std::optional<ReadAhead> read_ahead(const host::NameRecord& name, uint64_t limit,
                                      bool keep_open = false);
  // Opens the record as open() would for reading by taking `held`, the file
  // open since it was read ahead, when the name still reaches that file (by
  // `found`, its lookup just now); false, `held` left alone, when it does
  // not or the host cannot tell.
  bool adopt(FileRecord& record, std::unique_ptr<host::File>& held, const host::DirEntry& found);

  // --- Names ---------------------------------------------------------------
  bool remove(const host::NameRecord& name);
  // Deletes the file when find() with `attribute_mask` finds it, as remove()
  // does (a file gone needs no deleting); whether it was deleted.
  bool remove_if_found(const host::NameRecord& name, uint8_t attribute_mask);
  // One attempt without any message (the exit sequence, after an Abort).
  bool remove_quietly(const host::NameRecord& name);
  // Gives the file its name with the extension "B" + the two characters as
  // a second name where the file system links files (the file keeps its own
  // name until a new file replaces it), else renames it; no message. Never
  // replaces an existing file.
  bool rename_to_backup(const host::NameRecord& name, char second, char third);
  // Renames the file to its name with another extension; no message.
  bool rename_extension(const host::NameRecord& name, const Extension& extension);
  // The backup's second name, or a rename where that cannot be had; whether
  // it was a second name is noted in `linked`.
  bool back_up(const host::NameRecord& name, const Extension& extension, bool& linked);
  std::optional<host::DirEntry> find(const host::NameRecord& name, uint8_t attribute_mask);
  // A directory scan of the record's directory with its 11-character pattern.
  std::unique_ptr<host::Search> find_first(const host::NameRecord& name, uint8_t attribute_mask);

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

  // --- Directories ---------------------------------------------------------
  // Moves the drive's current directory to the path ("\" at its end),
  // creating missing directories one level at a time; `for_file` is named
  // when a directory cannot be created. False when a level was ignored.
  bool change_directory(std::string_view path, uint8_t drive, const host::NameRecord& for_file);

  // The directories of this name's relative path (the destination that
  // extraction writes below the base directory) are entered one level at a
  // time without following a symbolic link; null for none.
  void refuse_links_for(const host::NameRecord* name) { links_refused_for_ = name; }

  // Prints the message, the file name and a line end and asks until the
  // answer is r, i or a; a takes the error exit. Ignore marks the run failed.
  Recovery recover(std::string_view message, const host::NameRecord& name);

 private:
  class DirectoryVisit;

  static ArchivePosition position_of(const FileRecord& record);

  std::unique_ptr<host::File> open_in_directory(FileRecord& record, host::OpenMode mode);
  bool open_with_message(FileRecord& record, host::OpenMode mode, std::string_view message);
  // Deletes the file, asking whether to try again while that fails.
  bool remove_retrying(const host::NameRecord& name);
  // The record's file is `file`, open at its start.
  void take_open_file(FileRecord& record, std::unique_ptr<host::File> file);
  bool walk_and_create(std::string_view path, uint8_t drive, const host::NameRecord& for_file,
                       bool no_links);
  bool create_level(uint8_t drive, const std::string& level, const host::NameRecord& for_file,
                    bool no_links);
  bool make_backup();
  // The archive destination as a replacement beside the archive; false when
  // the directory takes none.
  bool create_replacement_archive();
  // A new file beside the named one that takes its name when it is closed,
  // kept as the archive destination's volume `volume`.
  std::unique_ptr<host::File> create_replacement(const host::NameRecord& name, uint32_t volume);
  // Puts every new volume in its place (see commit_archive).
  void place_new_volumes();
  // Takes the lock on a further volume of the archive as the run opens it
  // (held to the end of the run), unless it is held already; the first
  // volume holds the archive's lock.
  void lock_volume(const host::NameRecord& name, uint32_t volume);
  void hold_volume_lock(const Extension& extension, std::unique_ptr<host::FileLock> lock);
  // Enters one level (or a whole path), following links unless `no_links`.
  bool enter(uint8_t drive, const std::string& path, bool no_links);
  size_t read_file(FileRecord& record, uint8_t* buffer, size_t count);
  // The archive source, read as one file, has reached its end: when the
  // next volume's file exists, says so (once).
  void note_end_of_single_volume();
  size_t write_file(FileRecord& record, const uint8_t* buffer, size_t count);
  void truncate(FileRecord& record);
  [[noreturn]] void fatal(std::string_view message, const host::NameRecord& name);

  // Volumes (file_services_volumes.cc).
  void start_source_volumes();
  void start_destination_volumes();
  size_t read_volumes(uint8_t* buffer, size_t count);
  // Crosses volume ends until the source's position is inside a volume;
  // false when the archive ended (next volume missing).
  bool reach_source_data();
  bool cross_source_volume();
  size_t write_volumes(const uint8_t* buffer, size_t count);
  void start_next_destination_volume();
  void enter_destination_volume(uint32_t volume, const Extension& extension);
  void close_volume(FileRecord& record, bool truncate_here);
  std::optional<host::DosStamp> volume_stamp() const;
  // Whether the extension of a later volume would name volume 0 or 1 again
  // (after Z00 comes Z01).
  bool names_earlier_volume(const Extension& first, uint32_t volume,
                            const Extension& extension) const;
  // The volumes of this run beyond a truncated end are deleted.
  void discard_volumes_after_current();
  void rename_backup_volumes(host::NameRecord volume, host::NameRecord backup);

  host::Host& host_;
  Console& console_;
  ArchiveSettings& settings_;
  EntryChecksum& checksum_;
  bool& failure_mark_;
  std::unique_ptr<host::FileLock> archive_lock_;
  // Locks on the further volumes, by extension: the volumes read, and those
  // written (taken over from the new volumes once they hold the names).
  std::vector<std::pair<Extension, std::unique_ptr<host::FileLock>>> volume_locks_;
  // A new volume written beside the old one (the archive itself is volume 0):
  // its file while the commands have it closed, and the lock it holds.
  struct NewVolume {
    std::unique_ptr<host::File> file;
    std::unique_ptr<host::FileLock> lock;
    Extension extension{};
  };
  std::vector<NewVolume> new_volumes_;  // by volume, while a replacement is pending
  bool replacement_pending_ = false;
  std::optional<host::DosStamp> archive_stamp_given_;
  bool surplus_after_commit_ = false;  // the old volumes past the new end go after the commit
  // The backup made in this run is a second name of the archive, which
  // keeps its own until the new archive replaces it; by volume after the
  // first, whether its backup is such a name.
  bool backup_linked_ = false;
  std::vector<bool> backup_volume_linked_;
  // The old volumes past the new end whose backups are second names go once
  // the new volumes are in place, as if they had been renamed.
  void remove_linked_surplus();
  const host::NameRecord* links_refused_for_ = nullptr;
  FileRecord* current_source_;
  FileRecord* current_destination_;
  std::optional<uint64_t> entry_data_limit_;
  bool console_paging_ = false;
  bool console_display_stopped_ = false;

  // Volume state. A continuation header "belongs" to the entry whose header
  // was current when it was written: entries are numbered as their headers
  // arrive, so that a return into a volume (the add family fixing an entry's
  // header, or writing its data again) knows whether that volume's
  // continuation header is still to be updated.
  format::HeaderBytes entry_header_{};
  uint32_t entry_number_ = 0;
  std::optional<uint32_t> latest_entry_stamp_;  // date in the high half (-l)
  bool continuation_pending_ = false;
  uint32_t last_destination_volume_ = 0;  // the furthest volume written in this run
  std::vector<uint32_t> header_owner_;    // by volume: the entry its header copies
  Extension first_source_extension_{};
  Extension first_destination_extension_{};
  // The source's last volume: its next is missing, or (a backup made in this
  // run) it is the backup's last.
  std::optional<uint32_t> source_last_volume_;
  // -hr: the first volume found after a missing one, and the missing ones
  // already named.
  bool find_volume_after_missing(host::NameRecord& name, uint32_t& volume);
  std::vector<Extension> missing_volumes_named_;
  bool volumes_follow_checked_ = false;
};

}  // namespace zop::services
