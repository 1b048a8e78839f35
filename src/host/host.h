// The host layer: the DOS view of the Linux system that the program works in.
// Nothing outside host/ calls the operating system; everything goes through
// this interface, so tests can put an in-memory or fault-injecting host in
// its place.
//
// Conventions of the interface:
// - Drives: 0 is the default drive, 1 is A:, 2 is B:, 3 is C: (the same as
//   drive 0: the host file system). Another letter X exists only when the
//   environment variable ZOP_DRIVE_X names a host directory.
// - DOS paths are code page 437 text with "\" separators; a leading "\" is
//   from the drive's root, otherwise relative to the drive's current
//   directory. Names are 8.3 DOS names ("README.TXT"); lookups are
//   case-insensitive; new files and directories are created in lower case.
// - Failures are reported as false / nullptr / an empty optional; the file
//   services above turn them into messages and the Retry, Ignore or Abort
//   question.
// - Positions and sizes are 64-bit here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/dos_names.h"

namespace zop::host {

// DOS attribute bits.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolumeLabel = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;
// The search attribute of a lookup that sees every file, whatever its
// read-only, hidden and system bits.
inline constexpr uint8_t kSeeEverything = kAttrReadOnly | kAttrHidden | kAttrSystem;

struct DosStamp {
  uint16_t time = 0;  // bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
  uint16_t date = 0;  // bits 15-9 year - 1980, 8-5 month, 4-0 day
};

// Which file a name reaches or a descriptor holds (its device and inode
// number); all zero where the host cannot tell.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known() const { return device != 0 || inode != 0; }
  bool operator==(const FileIdentity&) const = default;
};

// One directory entry as find-first and find-next deliver it.
struct DirEntry {
  char name[11];  // 8 name and 3 extension characters, blank padded, upper case
  uint8_t attribute = 0;
  DosStamp stamp;
  uint64_t size = 0;
  FileIdentity identity;  // the file the name reaches
};

// An advisory lock on a file, held until the object is destroyed (or the
// process ends: the system releases the locks of a process that dies).
class FileLock {
 public:
  virtual ~FileLock() = default;
};

enum class LockMode {
  kShared,     // readers: any number at once, no writer
  kExclusive,  // one writer and nobody else
};

// What a file's change shows: its size, and its modification and change
// times in nanoseconds. Two equal stamps taken before and after reading a
// file say that nothing wrote to it in between.
struct ChangeStamp {
  uint64_t size = 0;
  int64_t modified = 0;
  int64_t changed = 0;
  bool operator==(const ChangeStamp&) const = default;
};

class File {
 public:
  // A file created with CreateMode::kReplacement that is destroyed without a
  // successful close is discarded: the name it was to replace is untouched.
  virtual ~File() = default;
  // Transfers at an explicit position; the count moved is returned (a short
  // read at the end of the file is not an error; a short write is).
  virtual size_t read_at(uint64_t position, uint8_t* buffer, size_t count) = 0;
  virtual size_t write_at(uint64_t position, const uint8_t* buffer, size_t count) = 0;
  virtual std::optional<uint64_t> size() = 0;
  // Sets the file's size (truncates or extends).
  virtual bool set_size(uint64_t size) = 0;
  // Flushes the file's data to the disk.
  virtual bool sync() = 0;
  // Stamps the file with a DOS date and time (applied at close).
  virtual void set_stamp(DosStamp stamp) = 0;
  // Applies the stamp set now, the file staying open (a later write gives it
  // the present time again until the close applies the stamp once more);
  // false when that failed.
  virtual bool apply_stamp_now() = 0;
  // Closes the file; false when the close (or a pending write) failed. A
  // replacement (CreateMode::kReplacement) is put in place of its name now,
  // in one atomic rename, after its data and then the directory were
  // flushed to the disk whenever it replaces a file.
  virtual bool close() = 0;
  // The file's present change stamp; nullopt when it cannot be read.
  virtual std::optional<ChangeStamp> change_stamp() = 0;
  // Which file this is; unknown where the host cannot tell.
  virtual FileIdentity identity() { return {}; }
  // A replacement is created holding an exclusive lock; this keeps that lock
  // past the close that puts it in place, for as long as the object lives
  // (so that a run that replaced its archive still holds it). Null for
  // other files.
  virtual std::unique_ptr<FileLock> keep_lock() { return nullptr; }
};

enum class OpenMode {
  kRead,       // existing file, reading
  kReadWrite,  // existing file, reading and writing in place
};

enum class CreateMode {
  kTruncate,   // create, or empty an existing file
  kExclusive,  // create only if no file of that name exists (a probe)
  kWorkFile,   // owner-only permissions, never through a symbolic link;
               // a stale regular file of that name is emptied and reused
  kRunFile,    // a work file of this run alone: owner-only, reached by its
               // name in this directory (open, find, remove) for the rest of
               // the run, but never shared with another run and never seen
               // by one; kept somewhere the user may write, beside the
               // directory when it is not writable
  // As kRunFile, for a file that stays small: held in the system's memory
  // where it can be, taking no room on the disk and no place in the directory.
  kRunFileInMemory,
  kReplacement,  // a new file that takes the place of the name (an existing
                 // file, or a symbolic link itself, never written through)
                 // only when it is closed; until then the name is untouched
                 // and no directory listing shows the new file
};

// A host entry that a search passes over although the pattern takes it (by
// its DOS name, or the name cut to 8 and 3 characters where it has none).
struct PassedOver {
  enum class Reason {
    kNoDosName,  // no valid 8.3 form
    kClash,      // its DOS name stands for another host name already
    kFifo,
    kSocket,
    kDevice,
    kBrokenLink,  // a symbolic link that points nowhere
  };
  std::string host_name;  // as the host spells it (UTF-8 or any bytes)
  Reason reason = Reason::kNoDosName;
  bool directory = false;  // a directory (only where the search admits them)
  std::string taken_by{};  // kClash: the host name the DOS name stands for
  // A directory's tree below it: files and directories, links not followed.
  uint64_t files_inside = 0;
  uint64_t directories_inside = 0;
  bool operator==(const PassedOver&) const = default;
};

// A find-first / find-next enumeration. The entries come sorted by DOS name.
class Search {
 public:
  virtual ~Search() = default;
  // The next entry, or nullopt at the end.
  virtual std::optional<DirEntry> next() = 0;
  // The host entries of the searched directory that the search passed over,
  // sorted by host name, for the notices that name them: files and (when the
  // search admits directories) directories without a usable DOS name, and
  // FIFOs, sockets, devices and links to nothing.
  virtual std::vector<PassedOver> passed_over() const = 0;
  // With aliases on: the host names of the entries found under an alias,
  // each with its alias and whether it is a directory.
  struct Aliased {
    std::string host_name;
    FcbName alias;
    bool directory = false;
  };
  virtual std::vector<Aliased> aliases() const { return {}; }
};

class Host {
 public:
  virtual ~Host() = default;

  // From now on a host name without a DOS form has a DOS alias, as
  // long-name file systems give them ("LONGFI~1.TXT"), under which it is
  // found, listed, opened and entered like any other name (-hd). The same
  // alias for the rest of the run; none clashes with a real name.
  virtual void enable_aliases() {}

  // --- Drives and directories -------------------------------------------
  virtual bool drive_exists(int drive) = 0;
  // The drive's current directory in DOS form, beginning and ending with "\"
  // (the root is "\"); nullopt when the drive is missing or the form is
  // longer than `max_length` characters. Each component is the host name in
  // code page 437 with a-z upper-cased; it need not be a valid 8.3 name (a
  // path to be stored must be checked); a host name holding "\" has no DOS
  // form, and the whole form is nullopt then.
  virtual std::optional<std::string> current_directory(int drive, size_t max_length) = 0;
  // Changes the drive's current directory (relative or from the root).
  // Components are looked up case-insensitively and may name host
  // directories of any name; "." and ".." are understood; nothing changes
  // when a step fails.
  virtual bool change_directory(int drive, const std::string& dos_path) = 0;
  // The drive's current directory as an opaque text of any length (host names
  // that need not have a DOS form), for returning to it with
  // restore_directory after an operation that moved elsewhere; nullopt when
  // the drive is missing.
  virtual std::optional<std::string> save_directory(int drive) {
    return current_directory(drive, std::string::npos);
  }
  virtual bool restore_directory(int drive, const std::string& saved) {
    return change_directory(drive, saved);
  }
  // Changes the drive's current directory to a path below it ("SUB\DEEP"),
  // one level at a time from the open directory of the level before, never
  // following a symbolic link and never resolving a level by name again:
  // what another process renames or links on the way cannot lead outside.
  // No "." or ".."; nothing changes when a step fails.
  virtual bool change_directory_below(int drive, const std::string& dos_path) = 0;
  // Creates one directory in the drive's current directory.
  virtual bool make_directory(int drive, const std::string& dos_name) = 0;

  // --- Files in the drive's current directory ----------------------------
  // `dos_name` is an 8.3 name ("NAME.EXT", "NAME"); a name DOS would refuse
  // fails like a missing file.
  virtual std::unique_ptr<File> open(int drive, const std::string& dos_name, OpenMode mode) = 0;
  virtual std::unique_ptr<File> create(int drive, const std::string& dos_name, CreateMode mode,
                                       uint8_t attribute) = 0;
  // Deleting a read-only file fails.
  virtual bool remove(int drive, const std::string& dos_name) = 0;
  // Deletes the file that find() with `attribute_mask` would find: removed,
  // missing (nothing to delete), or failed as remove() fails.
  enum class Removal { kRemoved, kMissing, kFailed };
  virtual Removal remove_found(int drive, const std::string& dos_name, uint8_t attribute_mask) {
    if (!find(drive, dos_name, attribute_mask)) return Removal::kMissing;
    return remove(drive, dos_name) ? Removal::kRemoved : Removal::kFailed;
  }
  // Never replaces an existing file.
  virtual bool rename(int drive, const std::string& from, const std::string& to) = 0;
  // Gives the file a second name (a hard link), never replacing an existing
  // file; false also where the file system has no such links, and where the
  // file's host name is not spelled as a new file of its DOS name would be.
  virtual bool link(int drive, const std::string& from, const std::string& to) {
    (void)drive, (void)from, (void)to;
    return false;
  }
  // A single lookup (name may hold no wildcards); `attribute_mask` as for find.
  virtual std::optional<DirEntry> find(int drive, const std::string& dos_name,
                                       uint8_t attribute_mask) = 0;
  // find-first over the drive's current directory: the 11-character pattern
  // with "?" wildcards (the DOS search rules), the search attribute mask
  // (hidden, system, label and directory bits admit those entries). Regular
  // files and links to regular files only; no devices, FIFOs or sockets;
  // symbolically linked directories are not reported as directories.
  virtual std::unique_ptr<Search> find_first(int drive, const char pattern[11],
                                             uint8_t attribute_mask) = 0;
  // Whether the named entry of the current directory (or a directory on the
  // way to it) is a symbolic link; extraction replaces such links instead of
  // writing through them.
  virtual bool is_link(int drive, const std::string& dos_name) = 0;
  virtual bool remove_link(int drive, const std::string& dos_name) = 0;
  // An advisory lock on the named file of the current directory, taken
  // without waiting. The lock is on the file that the name reaches once it
  // is held: a file renamed over the name while the lock was being taken is
  // locked in its turn. With `create`, a missing file is created empty
  // first. `busy` when another process holds a lock that conflicts.
  struct LockResult {
    std::unique_ptr<FileLock> lock;  // null when busy or the file is missing
    bool busy = false;
    bool created = false;  // the file was created for the lock
  };
  virtual LockResult lock(int drive, const std::string& dos_name, LockMode mode, bool create) = 0;

  // --- Console -------------------------------------------------------------
  // Text output: bytes above 0x7F are code page 437 and reach the terminal
  // as UTF-8. Raw output (file contents shown by S) is written as it is.
  virtual void write_text(const char* data, size_t count) = 0;
  virtual void write_raw(const uint8_t* data, size_t count) = 0;
  virtual void flush() = 0;
  // One line of input without its line end, converted to code page 437;
  // nullopt when standard input has ended (or a break interrupted it).
  virtual std::optional<std::string> read_line() = 0;
  // One key (one byte from a pipe; non-canonical mode on a terminal);
  // nullopt at end of input.
  virtual std::optional<char> read_key(bool echo) = 0;
  // Discards typed-ahead keys (only when standard input is a terminal).
  virtual void discard_typeahead() = 0;

  // --- Environment, time, signals -------------------------------------------
  // The variable's value converted to code page 437; nullopt when unset.
  virtual std::optional<std::string> environment(const std::string& name) = 0;
  virtual DosStamp now() = 0;
  // Ctrl-Break (SIGINT, SIGTERM, SIGHUP) is only recorded by the handler.
  virtual bool break_pending() = 0;
  virtual void clear_break() = 0;
  virtual void ignore_breaks() = 0;
  // The processors this process may run on; 1 where that is not known.
  virtual unsigned processor_count() { return 1; }
};

// Code page 437 <-> UTF-8; bytes that are not valid UTF-8 are taken as they are.
std::string cp437_to_utf8(const std::string& text);
std::string utf8_to_cp437(const std::string& text);

// The host of the running process (POSIX), created once by main().
std::unique_ptr<Host> make_posix_host();

}  // namespace zop::host
