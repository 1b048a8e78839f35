// A host that keeps its drives, directories and files in memory, reads the
// console input from a script and captures the output: the program's view of
// DOS without a real file system. Names are DOS names only (upper case in
// the directories, sorted as find-first delivers them); the behaviour the
// file services rely on is the POSIX host's: lookups ignore case, a name DOS
// refuses fails like a missing file, rename never replaces, a read-only file
// can neither be deleted nor opened for writing, directories are found only
// with the directory bit and hidden or system files only with theirs.
//
// Paths given to the set-up and inspection calls are DOS paths from the
// drive's root ("\SUB\FILE.TXT"; the leading "\" may be left out).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace zop::fixtures {

class MemoryHost : public host::Host {
 public:
  // Drive C: (also drive 0) exists with an empty root as its current directory.
  MemoryHost();
  ~MemoryHost() override;

  // --- Setting up ------------------------------------------------------------
  // Adds an empty drive ('A' ... 'Z').
  void add_drive(char letter);
  // Adds a file, creating the directories on its way.
  void add_file(int drive, const std::string& path, const std::string& contents,
                uint8_t attribute = host::kAttrArchive, host::DosStamp stamp = {});
  void add_directory(int drive, const std::string& path);
  // Adds a symbolic link (to a file) for the extraction's link checks.
  void add_link(int drive, const std::string& path);
  // A host name without a DOS form in the directory, reported by scans of it.
  void add_passed_over(int drive, const std::string& directory, const std::string& host_name);
  void set_environment(const std::string& name, const std::string& value);
  void set_now(host::DosStamp stamp) { now_ = stamp; }
  // The bytes standard input delivers (code page 437; lines end in LF or CR LF).
  void set_input(const std::string& bytes);
  // Keys typed ahead of the next question: read before the rest of the input,
  // and dropped by discard_typeahead when the input is a terminal.
  void type_ahead(const std::string& keys) { typeahead_ += keys; }
  void set_input_is_terminal(bool terminal) { terminal_ = terminal; }
  // Ctrl-Break: now, or once the input script has been read to its end.
  void signal_break() { break_ = true; }
  void break_at_end_of_input() { break_at_end_ = true; }

  // Changes a file's bytes in place, as another process writing to it would:
  // files open on it see the change.
  void overwrite(int drive, const std::string& path, const std::string& contents);
  // A crash of the machine: every file keeps only the bytes it had when it
  // was last flushed to the disk (File::sync, or the close that put a
  // replacement over an existing file; files set up by add_file count as
  // flushed). Names stay as they are: creating, renaming and deleting reach
  // the disk at once.
  void crash();

  // --- Inspecting --------------------------------------------------------------
  bool exists(int drive, const std::string& path) const;
  std::optional<std::string> contents(int drive, const std::string& path) const;
  std::optional<uint8_t> attribute(int drive, const std::string& path) const;
  std::optional<host::DosStamp> stamp(int drive, const std::string& path) const;
  // The DOS names of a directory ("NAME.EXT"), in find order.
  std::vector<std::string> names(int drive, const std::string& directory) const;
  // Every byte written to the console, text and raw, as the program wrote it.
  const std::string& output() const { return output_; }
  void clear_output() { output_.clear(); }
  // The input not yet read.
  std::string unread_input() const { return typeahead_ + input_.substr(input_at_); }
  // Files opened or created and not yet closed.
  int open_files() const { return open_files_; }
  bool breaks_ignored() const { return breaks_ignored_; }

  // --- Host ------------------------------------------------------------------------
  bool drive_exists(int drive) override;
  std::optional<std::string> current_directory(int drive, size_t max_length) override;
  bool change_directory(int drive, const std::string& dos_path) override;
  bool change_directory_below(int drive, const std::string& dos_path) override;
  bool make_directory(int drive, const std::string& dos_name) override;
  std::unique_ptr<host::File> open(int drive, const std::string& dos_name,
                                   host::OpenMode mode) override;
  std::unique_ptr<host::File> create(int drive, const std::string& dos_name, host::CreateMode mode,
                                     uint8_t attribute) override;
  bool remove(int drive, const std::string& dos_name) override;
  bool rename(int drive, const std::string& from, const std::string& to) override;
  // Both names share the file's data, as hard links do.
  bool link(int drive, const std::string& from, const std::string& to) override;
  std::optional<host::DirEntry> find(int drive, const std::string& dos_name,
                                     uint8_t attribute_mask) override;
  std::unique_ptr<host::Search> find_first(int drive, const char pattern[11],
                                           uint8_t attribute_mask) override;
  bool is_link(int drive, const std::string& dos_name) override;
  bool remove_link(int drive, const std::string& dos_name) override;
  LockResult lock(int drive, const std::string& dos_name, host::LockMode mode,
                  bool create) override;
  void write_text(const char* data, size_t count) override;
  void write_raw(const uint8_t* data, size_t count) override;
  void flush() override {}
  std::optional<std::string> read_line() override;
  std::optional<char> read_key(bool echo) override;
  void discard_typeahead() override;
  std::optional<std::string> environment(const std::string& name) override;
  host::DosStamp now() override { return now_; }
  bool break_pending() override { return break_ && !breaks_ignored_; }
  void clear_break() override { break_ = false; }
  void ignore_breaks() override { breaks_ignored_ = true; }

  struct FileData {
    std::string bytes;
    uint8_t attribute = host::kAttrArchive;
    host::DosStamp stamp;
    std::string synced;    // the bytes as last flushed to the disk
    uint64_t version = 0;  // counts the changes (the change stamp's times)
  };
  struct Node {
    bool directory = false;
    bool link = false;
    std::shared_ptr<FileData> file;                         // for a file
    std::map<std::string, std::unique_ptr<Node>> children;  // by 11-character name
    std::vector<std::string> passed_over;                   // host names without a DOS form
  };

 private:
  struct Drive {
    std::unique_ptr<Node> root;
    std::vector<std::string> current;  // 11-character names from the root
  };
  class MemoryFile;

  Drive* drive_of(int drive);
  const Drive* drive_of(int drive) const;
  Node* current_node(int drive);
  // The node a DOS path from the root names (nullptr when missing); with
  // `create`, missing directories on the way are made.
  Node* node_at(int drive, const std::string& path, bool create_parents = false);
  const Node* find_node(int drive, const std::string& path) const;
  Node* entry(int drive, const std::string& dos_name);
  // The next input byte; nullopt at the end or while a break is pending.
  std::optional<char> next_input();
  // A replacement: its data goes into the directory's entry `key` when it is closed.
  std::unique_ptr<host::File> create_replacement(Node& directory, const std::string& key,
                                                 uint8_t attribute);

  std::map<int, Drive> drives_;
  std::map<std::string, std::string> environment_;
  host::DosStamp now_;
  std::string output_;
  std::string input_;
  size_t input_at_ = 0;
  std::string typeahead_;
  bool terminal_ = false;
  bool break_ = false;
  bool break_at_end_ = false;
  bool breaks_ignored_ = false;
  int open_files_ = 0;
};

}  // namespace zop::fixtures
