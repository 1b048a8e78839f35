// A host that wraps another and fails on demand: a chosen operation fails on
// its Nth call from now, once or from then on; a full disk takes only K more
// bytes until space is freed; files can report sizes larger than they are.
// Everything else is passed through to the wrapped host.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"

namespace zop::fixtures {

enum class Operation {
  kOpen,
  kCreate,
  kRead,   // File::read_at
  kWrite,  // File::write_at
  kClose,  // File::close
  kRemove,
  kRename,
  kMakeDirectory,
  kChangeDirectory,
  kSetSize,  // File::set_size
  kLock,     // Host::lock: another process holds the lock
};
inline constexpr size_t kOperationCount = 11;

class FaultyHost : public host::Host {
 public:
  explicit FaultyHost(host::Host& inner) : inner_(inner) {}

  // --- Faults --------------------------------------------------------------
  // The `nth` call of `operation` from now (1 = the next) fails; with
  // `persistent`, every later call fails too until clear_faults(). A failed
  // open or create returns no file, a failed read or write moves only the
  // bytes set by set_partial_transfer, a failed close leaves the file open
  // (a retried close can succeed), the others return false. The wrapped host
  // is not called for a failed operation, except for a partial transfer.
  void fail(Operation operation, int nth = 1, bool persistent = false);
  void set_partial_transfer(size_t bytes) { partial_transfer_ = bytes; }
  // Every open (kOpen), read (kRead) or write (kWrite) of files of this DOS
  // name fails from now until clear_faults(), however often they are tried.
  void fail_file(Operation operation, const std::string& dos_name);
  void clear_faults();
  // From now, writes (over all files) take only `bytes` more bytes; a write
  // that does not fit moves what still fits. free_space() lifts the limit.
  void fill_disk(uint64_t bytes);
  void free_space() { space_left_.reset(); }
  // Files of this DOS name (in any directory) report `size` through find,
  // find-first and File::size; reads past their real data return zeros.
  void fake_size(const std::string& dos_name, uint64_t size);

  // A crash of the machine just before the `nth` change from now (a write,
  // a size change, a create, a remove, a rename, or a close, which puts a
  // replacement in place): `crash` is called (a MemoryHost's crash() drops
  // what was not flushed), and from then on every operation fails, so that
  // nothing the program does afterwards reaches the disk.
  void crash_before_change(int nth, std::function<void()> crash);
  bool crashed() const { return crashed_; }
  int changes() const { return changes_; }
  // Called before every read of a file opened through this host, with the
  // file's DOS name and the count of reads of that opened file so far
  // (1 = the first): another process may change the file there.
  void on_read(std::function<void(const std::string& dos_name, int reads)> hook) {
    read_hook_ = std::move(hook);
  }

  // Calls of an operation so far, and the failures injected so far.
  int calls(Operation operation) const { return calls_[index(operation)]; }
  int failures() const { return failures_; }

  // --- Host ---------------------------------------------------------------------
  bool drive_exists(int drive) override { return inner_.drive_exists(drive); }
  std::optional<std::string> current_directory(int drive, size_t max_length) override {
    return inner_.current_directory(drive, max_length);
  }
  bool change_directory(int drive, const std::string& dos_path) override;
  std::optional<std::string> save_directory(int drive) override {
    return inner_.save_directory(drive);
  }
  bool restore_directory(int drive, const std::string& saved) override {
    return inner_.restore_directory(drive, saved);
  }
  bool make_directory(int drive, const std::string& dos_name) override;
  std::unique_ptr<host::File> open(int drive, const std::string& dos_name,
                                   host::OpenMode mode) override;
  std::unique_ptr<host::File> create(int drive, const std::string& dos_name, host::CreateMode mode,
                                     uint8_t attribute) override;
  bool remove(int drive, const std::string& dos_name) override;
  bool rename(int drive, const std::string& from, const std::string& to) override;
  // A second name counts as a rename: its faults are those of kRename.
  bool link(int drive, const std::string& from, const std::string& to) override;
  std::optional<host::DirEntry> find(int drive, const std::string& dos_name,
                                     uint8_t attribute_mask) override;
  void enable_aliases() override { inner_.enable_aliases(); }
  std::unique_ptr<host::Search> find_first(int drive, const char pattern[11],
                                           uint8_t attribute_mask) override;
  bool change_directory_below(int drive, const std::string& dos_path) override;
  bool is_link(int drive, const std::string& dos_name) override {
    return inner_.is_link(drive, dos_name);
  }
  bool remove_link(int drive, const std::string& dos_name) override {
    return inner_.remove_link(drive, dos_name);
  }
  LockResult lock(int drive, const std::string& dos_name, host::LockMode mode,
                  bool create) override;
  void write_text(const char* data, size_t count) override { inner_.write_text(data, count); }
  void write_raw(const uint8_t* data, size_t count) override { inner_.write_raw(data, count); }
  void flush() override { inner_.flush(); }
  std::optional<std::string> read_line() override { return inner_.read_line(); }
  std::optional<char> read_key(bool echo) override { return inner_.read_key(echo); }
  void discard_typeahead() override { inner_.discard_typeahead(); }
  std::optional<std::string> environment(const std::string& name) override {
    return inner_.environment(name);
  }
  host::DosStamp now() override { return inner_.now(); }
  bool break_pending() override { return inner_.break_pending(); }
  void clear_break() override { inner_.clear_break(); }
  void ignore_breaks() override { inner_.ignore_breaks(); }

 private:
  class FaultyFile;
  struct Fault {
    int at_call = 0;  // 0: none armed
    bool persistent = false;
  };

  static size_t index(Operation operation) { return static_cast<size_t>(operation); }
  // Counts a call; true when it is to fail.
  bool next_fails(Operation operation);
  // Counts a call on the file and checks its name: true when either fails
  // it (both are asked, so a call that its name fails still counts).
  bool call_fails(Operation operation, const std::string& dos_name);
  // Counts a change; true when the machine has crashed (now or before).
  bool change_crashes();
  // How many of `count` bytes the disk still takes (and takes them).
  size_t take_space(size_t count);
  std::optional<uint64_t> fake_size_of(const std::string& dos_name) const;

  host::Host& inner_;
  std::array<int, kOperationCount> calls_ = {};
  std::array<Fault, kOperationCount> faults_ = {};
  int failures_ = 0;
  size_t partial_transfer_ = 0;
  std::optional<uint64_t> space_left_;
  std::map<std::string, uint64_t> fake_sizes_;  // by 11-character name
  // Whether the operation fails for files of this DOS name (counted as a failure).
  bool file_fails(Operation operation, const std::string& dos_name);
  std::map<std::string, std::array<bool, kOperationCount>> failing_files_;  // by 11-character name
  int crash_at_change_ = 0;                                                 // 0: none armed
  int changes_ = 0;
  bool crashed_ = false;
  std::function<void()> crash_;
  std::function<void(const std::string&, int)> read_hook_;
};

}  // namespace zop::fixtures
