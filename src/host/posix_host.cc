// The host of the running process on a POSIX system.
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "host/console.h"
#include "host/directory.h"
#include "host/directory_index.h"
#include "host/dos_names.h"
#include "host/dos_time.h"
#include "host/drives.h"
#include "host/host.h"
#include "host/listed_search.h"
#include "host/posix_file.h"
#include "host/run_files.h"
#include "host/signals.h"

namespace zop::host {
namespace {

constexpr mode_t kFileMode = 0666;          // less the umask
constexpr mode_t kReadOnlyFileMode = 0444;  // less the umask
constexpr mode_t kWorkFileMode = 0600;      // owner only
constexpr mode_t kDirectoryMode = 0777;     // less the umask
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
// No host name can contain "/", so saved paths need no escaping.
constexpr char kSavedSeparator = '/';

// Gives the raw host bytes, which Drives needs to open its roots; environment() converts them to
// code page 437 for the program.
std::optional<std::string> host_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Keeps an open descriptor only when it is a regular file (the open itself
// never blocks, so a FIFO or a device is refused without waiting), and makes
// its transfers blocking again. `flags` are those it was opened with (of
// which F_SETFL changes only the status flags).
std::unique_ptr<File> regular_file(int fd, int flags) {
  if (fd < 0) return nullptr;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd, status);
}

// Every file's passes make and free the same large tables again. Memory
// freed is kept for the next file instead of going back to the system and
// being faulted in anew (which, with several threads, also stops every
// thread for the unmapping): blocks of any size below 32 MiB come from the
// heap, and the heap is not trimmed below 256 MiB of free space.
void keep_freed_memory() {
  constexpr int kLargestHeapBlock = 32 << 20;
  constexpr int kFreeKept = 256 << 20;
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  ::mallopt(M_TRIM_THRESHOLD, kFreeKept);
}

// Empties a file and hands it on.
std::unique_ptr<File> emptied(std::unique_ptr<File> file) {
  // Passes a failed open through as nullptr; if emptying fails, the file is closed by its
  // destructor.
  if (file && !file->set_size(0)) return nullptr;
  return file;
}

// The status of a drive's directory, taken once for the lookups of one
// operation (the run's own files and the names of the directory).
class DirectoryStatus {
 public:
  explicit DirectoryStatus(int fd) : known_(::fstat(fd, &status_) == 0) {}
  const struct stat* status() const { return known_ ? &status_ : nullptr; }

 private:
  struct stat status_ {};
  bool known_;
};

// Looks at the mode bit itself, since unlink asks for write permission on the directory and not on
// the file.
bool owner_may_write(const EntryInfo& info) { return (info.status.st_mode & S_IWUSR) != 0; }

class PosixHost : public Host {
 public:
  PosixHost() : drives_(host_variable), console_(STDIN_FILENO, STDOUT_FILENO) {
    install_break_handlers();
    keep_freed_memory();
  }

  bool drive_exists(int drive) override { return drives_.find(drive) != nullptr; }

  std::optional<std::string> current_directory(int drive, size_t max_length) override {
    const Drive* d = drives_.find(drive);
    if (d == nullptr) return std::nullopt;
    // The text starts with one backslash and gains one after each name, so "home" and "zop" give
    // "\HOME\ZOP\", 10 characters that all count against max_length.
    std::string form = "\\";
    for (const std::string& component : d->components()) {
      const std::string dos = upper_ascii(utf8_to_cp437(component));
      // A backslash inside a host name would read as a separator and turn one component into two.
      if (dos.find('\\') != std::string::npos) return std::nullopt;
      form += dos + "\\";
    }
    if (form.size() > max_length) return std::nullopt;
    return form;
  }

  bool change_directory(int drive, const std::string& dos_path) override {
    Drive* d = drives_.find(drive);
    if (d == nullptr) return false;
    // A drive letter in front must name this drive.
    if (dos_path.size() >= 2 && dos_path[1] == ':') {
      // Clearing bit 0x20 upper-cases the letter: "c" becomes "C", which is drive 3.
      const int named = (dos_path[0] & ~0x20) - 'A' + 1;
      // Comparing the drive objects lets "C:" pass for drive 0 as well as for drive 3.
      if (drives_.find(named) != d) return false;
      return d->change_directory(dos_path.substr(2), index_);
    }
    return d->change_directory(dos_path, index_);
  }

  std::optional<std::string> save_directory(int drive) override {
    Drive* d = drives_.find(drive);
    if (d == nullptr) return std::nullopt;
    d->remember_current();
    std::string saved;
    for (const std::string& component : d->components()) saved += kSavedSeparator + component;
    return saved;
  }

  bool restore_directory(int drive, const std::string& saved) override {
    Drive* d = drives_.find(drive);
    if (d == nullptr) return false;
    std::vector<std::string> components;
    size_t start = 0;
    while (start < saved.size()) {
      size_t end = saved.find(kSavedSeparator, start);
      if (end == std::string::npos) end = saved.size();
      // Skips the empty piece before the leading separator. An empty text therefore yields no
      // components and leads back to the root.
      if (end > start) components.push_back(saved.substr(start, end - start));
      start = end + 1;
    }
    return d->change_to_components(std::move(components));
  }

  bool change_directory_below(int drive, const std::string& dos_path) override {
    Drive* d = drives_.find(drive);
    return d != nullptr && d->change_directory_below(dos_path, index_);
  }

  bool make_directory(int drive, const std::string& dos_name) override {
    const Drive* d = drives_.find(drive);
    const std::optional<FcbName> name = parse_dos_name(dos_name);
    // The lookup finds an entry of any spelling: an existing "Games" refuses GAMES, whereas
    // mkdirat would refuse only the exact name "games".
    if (d == nullptr || !name || index_.spelling(d->fd(), *name)) return false;
    const std::string fresh = host_spelling(*name);
    if (::mkdirat(d->fd(), fresh.c_str(), kDirectoryMode) != 0) return false;
    // Must come right after the change, as it has altered the directory's times and the kept view
    // has to take both the name and the new times.
    index_.added(d->fd(), fresh);
    return true;
  }

  std::unique_ptr<File> open(int drive, const std::string& dos_name, OpenMode mode) override {
    const Drive* d = drives_.find(drive);
    const std::optional<FcbName> name = parse_dos_name(dos_name);
    if (d == nullptr || !name) return nullptr;
    const int access = mode == OpenMode::kRead ? O_RDONLY : O_RDWR;
    const std::string run_name = host_spelling(*name);
    const DirectoryStatus directory(d->fd());
    if (run_files_.holds(directory.status(), run_name)) {
      if (std::unique_ptr<File> held = run_files_.open_held(d->fd(), run_name)) return held;
      return regular_file(run_files_.open(d->fd(), run_name, access | kOpenFlags),
                          access | kOpenFlags);
    }
    const std::optional<std::string> spelling = index_.spelling(d->fd(), directory.status(), *name);
    if (!spelling) return nullptr;
    return regular_file(::openat(d->fd(), spelling->c_str(), access | kOpenFlags),
                        access | kOpenFlags);
  }

  std::unique_ptr<File> create(int drive, const std::string& dos_name, CreateMode mode,
                               uint8_t attribute) override {
    const Drive* d = drives_.find(drive);
    const std::optional<FcbName> name = parse_dos_name(dos_name);
    if (d == nullptr || !name) return nullptr;
    const int dir = d->fd();
    const std::optional<std::string> existing = index_.spelling(dir, *name);
    const std::string fresh = host_spelling(*name);
    switch (mode) {
      case CreateMode::kExclusive:
        if (existing) return nullptr;
        return create_new(dir, fresh, file_mode(attribute));
      case CreateMode::kWorkFile:
        if (!existing) return create_new(dir, fresh, kWorkFileMode);
        return reuse_work_file(dir, *existing);
      case CreateMode::kTruncate:
        if (!existing) return create_new(dir, fresh, file_mode(attribute));
        return emptied(regular_file(::openat(dir, existing->c_str(), O_RDWR | kOpenFlags),
                                    O_RDWR | kOpenFlags));
      case CreateMode::kRunFileInMemory: {
        std::unique_ptr<File> file =
            run_files_.create_held(dir, fresh, index_.view(dir).hidden_seen);
        index_.hidden_changed(dir);
        return file;
      }
      case CreateMode::kRunFile: {
        // A current listing without hidden entries spares the search for
        // stale ones.
        std::unique_ptr<File> file =
            regular_file(run_files_.create(dir, fresh, index_.view(dir).hidden_seen), O_RDWR);
        // The run's hidden area may have been made there.
        index_.hidden_changed(dir);
        return file;
      }
      case CreateMode::kReplacement:
        return create_replacement(dir, existing.value_or(fresh), existing.has_value(), attribute);
    }
    return nullptr;
  }

  bool remove(int drive, const std::string& dos_name) override {
    const Drive* d = drives_.find(drive);
    const std::optional<FcbName> name = parse_dos_name(dos_name);
    if (d == nullptr || !name) return false;
    const DirectoryStatus directory(d->fd());
    if (run_files_.holds(directory.status(), host_spelling(*name))) {
      return run_files_.remove(d->fd(), host_spelling(*name));
    }
    const std::optional<std::string> spelling = index_.spelling(d->fd(), directory.status(), *name);
    if (!spelling) return false;
    const std::optional<EntryInfo> info = inspect(d->fd(), *spelling);
    if (!info || info->kind != EntryKind::kFile || !owner_may_write(*info)) return false;
    if (::unlinkat(d->fd(), spelling->c_str(), 0) != 0) return false;
    index_.removed(d->fd(), *spelling);
    return true;
  }

  // The lookup of find() and the deletion of remove() over one status of the
  // directory.
  Removal remove_found(int drive, const std::string& dos_name, uint8_t attribute_mask) override {
    const Drive* d = drives_.find(drive);
    const std::optional<FcbName> name = parse_dos_name(dos_name);
    if (d == nullptr || !name) return Removal::kMissing;
    const DirectoryStatus directory(d->fd());
    if (run_files_.holds(directory.status(), host_spelling(*name))) {
      return Host::remove_found(drive, dos_name, attribute_mask);
    }
    const std::optional<std::string> spelling = index_.spelling(d->fd(), directory.status(), *name);
    if (!spelling) return Removal::kMissing;
    const std::optional<EntryInfo> info = inspect(d->fd(), *spelling);
    if (!info || !admitted(info->kind, attribute_mask)) return Removal::kMissing;
    if (info->kind != EntryKind::kFile || !owner_may_write(*info)) return Removal::kFailed;
    if (::unlinkat(d->fd(), spelling->c_str(), 0) != 0) return Removal::kFailed;
    index_.removed(d->fd(), *spelling);
    return Removal::kRemoved;
  }

  // A rename or link of an existing file to a free name: the directory, the
  // file's host name, its spelling as a new file would have it, and the new
  // name's host spelling.
  struct NameChange {
    int dir = -1;
    std::string source;
    std::string source_as_new;
    std::string target;
  };
  std::optional<NameChange> name_change(int drive, const std::string& from, const std::string& to) {
    const Drive* d = drives_.find(drive);
    const std::optional<FcbName> from_name = parse_dos_name(from);
    const std::optional<FcbName> to_name = parse_dos_name(to);
    if (d == nullptr || !from_name || !to_name) return std::nullopt;
    const int dir = d->fd();
    const std::optional<std::string> source = index_.spelling(dir, *from_name);
    if (!source || index_.spelling(dir, *to_name)) return std::nullopt;
    return NameChange{dir, *source, host_spelling(*from_name), host_spelling(*to_name)};
  }

  bool rename(int drive, const std::string& from, const std::string& to) override {
    const std::optional<NameChange> change = name_change(drive, from, to);
    if (!change) return false;
    const int dir = change->dir;
    const char* source = change->source.c_str();
    const char* target = change->target.c_str();
    if (::renameat2(dir, source, dir, target, RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) return false;
      // The file system cannot rename without replacing: a new link never
      // replaces either.
      if (::linkat(dir, source, dir, target, 0) != 0) return false;
      index_.added(dir, change->target);
      if (::unlinkat(dir, source, 0) != 0) return false;
    }
    index_.added(dir, change->target);
    index_.removed(dir, change->source);
    return true;
  }

  bool link(int drive, const std::string& from, const std::string& to) override {
    const std::optional<NameChange> change = name_change(drive, from, to);
    // A file that a new one is to replace under its name keeps that name's
    // spelling: only a name spelled as new files are is linked.
    if (!change || change->source != change->source_as_new) return false;
    const std::optional<EntryInfo> info = inspect(change->dir, change->source);
    if (!info || info->kind != EntryKind::kFile || info->is_link) return false;
    if (::linkat(change->dir, change->source.c_str(), change->dir, change->target.c_str(), 0) !=
        0) {
      return false;
    }
    index_.added(change->dir, change->target);
    return true;
  }

  std::optional<DirEntry> find(int drive, const std::string& dos_name,
                               uint8_t attribute_mask) override {
    const Drive* d = drives_.find(drive);
    const std::optional<FcbName> name = parse_dos_name(dos_name);
    if (d == nullptr || !name) return std::nullopt;
    const DirectoryStatus directory(d->fd());
    if (const std::optional<struct stat> status =
            run_files_.status(directory.status(), host_spelling(*name))) {
      EntryInfo info;
      info.kind = EntryKind::kFile;
      info.status = *status;
      return make_dir_entry(*name, info);
    }
    const std::optional<std::string> spelling = index_.spelling(d->fd(), directory.status(), *name);
    if (!spelling) return std::nullopt;
    const std::optional<EntryInfo> info = inspect(d->fd(), *spelling);
    if (!info || !admitted(info->kind, attribute_mask)) return std::nullopt;
    return make_dir_entry(*name, *info);
  }

  std::unique_ptr<Search> find_first(int drive, const char pattern[11],
                                     uint8_t attribute_mask) override {
    const Drive* d = drives_.find(drive);
    if (d == nullptr) return nullptr;
    const int dir = d->fd();
    const DirectoryView& view = index_.view(dir);
    std::vector<DirEntry> entries;
    std::vector<PassedOver> passed_over;
    std::vector<Search::Aliased> aliases;
    // A name the pattern takes: the entry of its DOS name (`visible`), or one
    // passed over, for having no DOS name, for one that stands for
    // `taken_by`, or for its kind.
    const auto take = [&](const std::string& host_name, const FcbName& form, bool visible,
                          const std::string& taken_by) {
      if (!matches_pattern(pattern, form)) return;
      const std::optional<EntryInfo> info = inspect(dir, host_name);
      if (!info) return;
      if (info->kind == EntryKind::kOther) {
        if (const std::optional<PassedOver::Reason> reason = reason_not_a_file(*info)) {
          passed_over.push_back({.host_name = host_name, .reason = *reason});
        }
        return;
      }
      if (!admitted(info->kind, attribute_mask)) return;
      if (visible) {
        entries.push_back(make_dir_entry(form, *info));
        return;
      }
      PassedOver passed{
          .host_name = host_name,
          .reason = taken_by.empty() ? PassedOver::Reason::kNoDosName : PassedOver::Reason::kClash,
          .directory = info->kind == EntryKind::kDirectory,
          .taken_by = taken_by};
      if (passed.directory) count_tree(dir, host_name, passed);
      passed_over.push_back(std::move(passed));
    };
    // A name under its alias (-hd): an entry, and the alias it has.
    const auto take_aliased = [&](const std::string& host_name, const FcbName& alias) {
      const size_t before = entries.size();
      take(host_name, alias, true, "");
      if (entries.size() > before) {
        aliases.push_back({host_name, alias, (entries.back().attribute & kAttrDirectory) != 0});
      }
    };
    for (const auto& [form, spellings] : view.by_form) {
      const std::string chosen = chosen_spelling(spellings, host_spelling(form));
      take(chosen, form, true, "");
      for (const std::string& other : spellings) {
        if (other == chosen) continue;
        if (const auto alias = view.alias_of.find(other); alias != view.alias_of.end()) {
          take_aliased(other, alias->second);
        } else {
          take(other, form, false, chosen);
        }
      }
    }
    for (const std::string& host_name : view.without_form) {
      if (const auto alias = view.alias_of.find(host_name); alias != view.alias_of.end()) {
        take_aliased(host_name, alias->second);
      } else {
        take(host_name, approximate_dos_form(host_name), false, "");
      }
    }
    // Entries under an alias take their places in the order of DOS names.
    const FcbLess less;
    const auto fcb = [](const DirEntry& entry) {
      FcbName name;
      std::copy(entry.name, entry.name + kFcbLength, name.begin());
      return name;
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const DirEntry& a, const DirEntry& b) { return less(fcb(a), fcb(b)); });
    std::sort(passed_over.begin(), passed_over.end(),
              [](const PassedOver& a, const PassedOver& b) { return a.host_name < b.host_name; });
    return std::make_unique<ListedSearch>(std::move(entries), std::move(passed_over),
                                          std::move(aliases));
  }

  void enable_aliases() override { index_.enable_aliases(); }

  bool is_link(int drive, const std::string& dos_path) override {
    // True also when a directory on the way is a link: for "SUB\FILE.TXT" a linked SUB is enough.
    // The walk hands over an open descriptor, which has to be closed here.
    const std::optional<std::pair<int, std::string>> found = walk_to_entry(drive, dos_path, true);
    if (!found) return false;
    ::close(found->first);
    return true;
  }

  bool remove_link(int drive, const std::string& dos_path) override {
    // This walk goes to the last component and fails at a linked directory before it, so only the
    // link named by the whole path can be removed.
    const std::optional<std::pair<int, std::string>> found = walk_to_entry(drive, dos_path, false);
    if (!found) return false;
    const std::optional<EntryInfo> info = inspect(found->first, found->second);
    // Checking is_link first keeps ordinary files from being deleted; unlinkat removes the link
    // itself and leaves its target alone.
    const bool removed =
        info && info->is_link && ::unlinkat(found->first, found->second.c_str(), 0) == 0;
    // Done before the descriptor is closed, since the index needs the open directory to find its
    // view.
    if (removed) index_.removed(found->first, found->second);
    ::close(found->first);
    return removed;
  }

  LockResult lock(int drive, const std::string& dos_name, LockMode mode, bool create) override {
    const Drive* d = drives_.find(drive);
    const std::optional<FcbName> name = parse_dos_name(dos_name);
    if (d == nullptr || !name) return {};
    const std::optional<std::string> existing = index_.spelling(d->fd(), *name);
    const std::string spelling = existing.value_or(host_spelling(*name));
    LockResult result = lock_file(d->fd(), spelling, mode, create && !existing);
    if (result.created) index_.added(d->fd(), spelling);
    return result;
  }

  void write_text(const char* data, size_t count) override { console_.write_text(data, count); }
  void write_raw(const uint8_t* data, size_t count) override { console_.write_raw(data, count); }
  void flush() override { console_.flush(); }
  std::optional<std::string> read_line() override { return console_.read_line(); }
  std::optional<char> read_key(bool echo) override { return console_.read_key(echo); }
  void discard_typeahead() override { console_.discard_typeahead(); }

  std::optional<std::string> environment(const std::string& name) override {
    const std::optional<std::string> value = host_variable(name);
    if (!value) return std::nullopt;
    return utf8_to_cp437(*value);
  }

  DosStamp now() override { return dos_stamp_of(std::time(nullptr)); }
  bool break_pending() override { return !breaks_ignored_ && break_recorded(); }
  void clear_break() override { clear_recorded_break(); }
  void ignore_breaks() override { breaks_ignored_ = true; }
  unsigned processor_count() override {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }

 private:
  static mode_t file_mode(uint8_t attribute) {
    // The read-only bit alone affects the mode; hidden, system and archive are not stored.
    return (attribute & kAttrReadOnly) != 0 ? kReadOnlyFileMode : kFileMode;
  }

  // A new file: never through a planted link, never over another file.
  std::unique_ptr<File> create_new(int dir, const std::string& host_name, mode_t mode) {
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags;
    std::unique_ptr<File> file = regular_file(::openat(dir, host_name.c_str(), flags, mode), flags);
    if (file) index_.added(dir, host_name);
    return file;
  }

  // A new file beside `target`, with the permissions of the file it
  // replaces (else those of its attribute); the name learns of it once it
  // is in place.
  std::unique_ptr<File> create_replacement(int dir, const std::string& target, bool replaces,
                                           uint8_t attribute) {
    mode_t mode = file_mode(attribute);
    struct stat old;
    if (replaces && ::fstatat(dir, target.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode)) {
      // A read-only file is refused, as writing it in place would be.
      if ((old.st_mode & S_IWUSR) == 0) return nullptr;
      mode = old.st_mode & 07777;
    }
    return ReplacementFile::create(dir, target, mode, replaces, [this, target](int directory) {
      // Also over a file of that name: the
      // view takes the directory's new times.
      index_.added(directory, target);
    });
  }

  // A stale work file is reused only when it is a regular file of ours with
  // no other name; a symbolic link of that name is never followed.
  static std::unique_ptr<File> reuse_work_file(int dir, const std::string& host_name) {
    const int fd = ::openat(dir, host_name.c_str(), O_RDWR | O_NOFOLLOW | kOpenFlags);
    if (fd < 0) return nullptr;
    struct stat status;
    if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid() || status.st_nlink != 1 ||
        ::fchmod(fd, kWorkFileMode) != 0) {
      ::close(fd);
      return nullptr;
    }
    return emptied(regular_file(fd, O_RDWR | O_NOFOLLOW | kOpenFlags));
  }

  // Walks a "\" separated path from the drive's current directory. With
  // `stop_at_link`, yields the first component that is a symbolic link (its
  // directory and host name); without, the last component.
  std::optional<std::pair<int, std::string>> walk_to_entry(int drive, const std::string& dos_path,
                                                           bool stop_at_link) {
    const Drive* d = drives_.find(drive);
    if (d == nullptr || dos_path.empty()) return std::nullopt;
    // A descriptor of its own, so that the loop can close each directory it leaves without
    // touching the drive's.
    int fd = ::openat(d->fd(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    while (fd >= 0) {
      const size_t end = dos_path.find('\\', start);
      const std::string part = dos_path.substr(start, end - start);
      // A trailing backslash does not start another component: in "SUB\" the part "SUB" is already
      // the last.
      const bool last = end == std::string::npos || end + 1 == dos_path.size();
      // The entry itself is the one open and create would take; the
      // directories on the way are those change_directory would enter.
      const std::optional<FcbName> file_name = last ? parse_dos_name(part) : std::nullopt;
      // A last part that is no valid 8.3 name is looked up as a path component instead, so a
      // directory with a longer name can still be found.
      const std::optional<std::string> name =
          file_name ? index_.spelling(fd, *file_name) : index_.component(fd, part);
      const std::optional<EntryInfo> info = name ? inspect(fd, *name) : std::nullopt;
      if (!info) break;
      if ((stop_at_link && info->is_link) || (!stop_at_link && last)) {
        // The descriptor passes to the caller, who must close it; the other ways out close it
        // here.
        return std::make_pair(fd, *name);
      }
      if (last) break;
      // O_NOFOLLOW makes the step fail at a symbolic link, so the walk never continues inside a
      // link's target.
      const int next = ::openat(fd, name->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      ::close(fd);
      fd = next;
      start = end + 1;
    }
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }

  Drives drives_;
  DirectoryIndex index_;
  RunFiles run_files_;
  Console console_;
  bool breaks_ignored_ = false;
};

}  // namespace

std::unique_ptr<Host> make_posix_host() { return std::make_unique<PosixHost>(); }

}  // namespace zop::host
