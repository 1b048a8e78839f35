#include "host/directory_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "host/hidden_names.h"
#include "host/host.h"

namespace zop::host {
namespace {

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Whether every later change must move the directory's times. Changes take
// their times from the system's coarse clock, in steps of the file system's
// resolution, a power of ten of nanoseconds that the change time itself
// bounds (by its trailing zeros). Once the coarse clock is more than one
// such step past the change time, a later change gets a later time. A time
// of whole seconds, or a modification time after the change time, leaves
// the rule of whole seconds.
bool settled(const struct stat& status, time_t settle_seconds) {
  struct timespec now;
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  const time_t latest = std::max(status.st_mtim.tv_sec, status.st_ctim.tv_sec);
  if (now.tv_sec - latest > settle_seconds) return true;
  const int64_t changed = nanoseconds(status.st_ctim);
  if (status.st_ctim.tv_nsec == 0 || nanoseconds(status.st_mtim) > changed) return false;
  int64_t step = 1;
  while (status.st_ctim.tv_nsec % (step * 10) == 0) step *= 10;
  struct timespec coarse;
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &coarse) != 0) return false;
  return nanoseconds(coarse) - changed > step;
}

std::string component_key(const std::string& host_name) {
  return upper_ascii(utf8_to_cp437(host_name));
}

std::string component_spelling(const std::string& key) { return cp437_to_utf8(lower_ascii(key)); }

// Among the host names of a component the lower-case spelling, where the
// directory holds it, is always the one chosen: it is looked up on its own,
// without listing the directory (a path named from the root would otherwise
// have every directory on the way listed, /tmp and all). Only a directory
// that could be listed yields it, as from a listing.
std::optional<std::string> lower_case_entry(int directory_fd, const std::string& key) {
  const std::string spelling = component_spelling(key);
  if (spelling.empty() || spelling == "." || spelling == ".." ||
      spelling.find_first_of(std::string_view("/\0", 2)) != std::string::npos ||
      is_hidden_name(spelling) || component_key(spelling) != key) {
    return std::nullopt;
  }
  struct stat entry;
  if (::fstatat(directory_fd, spelling.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  const int listing = ::openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return std::nullopt;
  ::close(listing);
  return spelling;
}

bool read_view(int directory_fd, DirectoryView& view) {
  // Opening "." gives a separate read position, and closedir() then closes this descriptor, not
  // the caller's.
  const int fd = ::openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* directory = ::fdopendir(fd);
  if (directory == nullptr) {
    ::close(fd);
    return false;
  }
  while (const struct dirent* entry = ::readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    view.add(entry->d_name);
  }
  ::closedir(directory);
  return true;
}

}  // namespace

bool FcbLess::operator()(const FcbName& a, const FcbName& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // char may be signed, which would sort code page bytes from 0x80 up before ASCII.
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

void DirectoryView::add(const std::string& host_name) {
  if (is_hidden_name(host_name)) {  // the host's own, seen by nobody
    hidden_seen = true;
    return;
  }
  if (const std::optional<FcbName> form = dos_form_of_host_name(host_name)) {
    by_form[*form].insert(host_name);
  } else {
    without_form.insert(host_name);
  }
  by_component[component_key(host_name)].insert(host_name);
}

void DirectoryView::give_aliases(std::map<std::string, FcbName>& earlier) {
  aliased = true;
  alias_of.clear();
  by_alias.clear();
  const auto taken = [&](const FcbName& name) {
    return by_form.count(name) != 0 || by_alias.count(name) != 0;
  };
  // The names without a DOS form, and the second spellings of a DOS name.
  std::set<std::string> unnamed = without_form;
  for (const auto& [form, spellings] : by_form) {
    const std::string chosen = chosen_spelling(spellings, host_spelling(form));
    for (const std::string& other : spellings) {
      if (other != chosen) unnamed.insert(other);
    }
  }
  std::vector<std::string> fresh;
  for (const std::string& host_name : unnamed) {
    const auto before = earlier.find(host_name);
    if (before != earlier.end() && !taken(before->second)) {
      alias_of[host_name] = before->second;
      by_alias[before->second] = host_name;
    } else {
      fresh.push_back(host_name);
    }
  }
  for (const std::string& host_name : fresh) {
    const AliasStem stem = alias_stem(host_name);
    for (unsigned number = 1; number < 1000000; ++number) {
      const FcbName alias = alias_name(stem, number);
      if (taken(alias)) continue;
      alias_of[host_name] = alias;
      by_alias[alias] = host_name;
      earlier[host_name] = alias;
      break;
    }
  }
}

void DirectoryView::erase(const std::string& host_name) {
  const auto erase_from = [&](auto& map, const auto& key) {
    const auto found = map.find(key);
    if (found == map.end()) return;
    found->second.erase(host_name);
    if (found->second.empty()) map.erase(found);
  };
  if (const std::optional<FcbName> form = dos_form_of_host_name(host_name)) {
    erase_from(by_form, *form);
  } else {
    without_form.erase(host_name);
  }
  if (const auto alias = alias_of.find(host_name); alias != alias_of.end()) {
    by_alias.erase(alias->second);
    alias_of.erase(alias);
  }
  erase_from(by_component, component_key(host_name));
}

std::string chosen_spelling(const std::set<std::string>& spellings, const std::string& lower_case) {
  return spellings.count(lower_case) != 0 ? lower_case : *spellings.begin();
}

DirectoryIndex::Kept* DirectoryIndex::find_kept(const struct stat& status) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->device == status.st_dev && it->inode == status.st_ino) {
      // Moving the hit to the front keeps the order of use, and lets kept() drop a stale entry
      // with pop_front().
      kept_.splice(kept_.begin(), kept_, it);
      return &kept_.front();
    }
  }
  return nullptr;
}

bool DirectoryIndex::times_kept(const Kept& entry, const struct stat& status) {
  return same_time(entry.modified, status.st_mtim) && same_time(entry.changed, status.st_ctim);
}

bool DirectoryIndex::current_view_kept(const struct stat& status) {
  const Kept* entry = find_kept(status);
  return entry != nullptr && entry->settled && times_kept(*entry, status);
}

DirectoryIndex::Kept& DirectoryIndex::kept(int directory_fd, const struct stat* known) {
  unreadable_ = {};
  if (known == nullptr) return unreadable_;
  const struct stat& status = *known;
  // A view not settled when read whose directory only this process changed
  // since is read once more and then taken as settled, as a settled view
  // is kept across this process's own changes; else a directory changed
  // here faster than its times move on would be read again at every use.
  bool changed_only_here = false;
  if (Kept* entry = find_kept(status)) {
    const bool unchanged = times_kept(*entry, status);
    if (entry->settled && unchanged) return *entry;
    changed_only_here = unchanged && entry->changed_here;
    kept_.pop_front();
  }
  Kept fresh = {status.st_dev,
                status.st_ino,
                status.st_mtim,
                status.st_ctim,
                changed_only_here || settled(status, settle_seconds_),
                false,
                {}};
  ++reads_;
  if (!read_view(directory_fd, fresh.view)) return unreadable_;
  if (kept_.size() == kDirectoriesKept) kept_.pop_back();
  kept_.push_front(std::move(fresh));
  return kept_.front();
}

const DirectoryView& DirectoryIndex::view(int directory_fd) {
  struct stat status;
  return view(directory_fd, ::fstat(directory_fd, &status) == 0 ? &status : nullptr);
}

const DirectoryView& DirectoryIndex::view(int directory_fd, const struct stat* status) {
  Kept& entry = kept(directory_fd, status);
  if (aliases_ && !entry.view.aliased && &entry != &unreadable_) {
    entry.view.give_aliases(aliases_given_[{entry.device, entry.inode}]);
  }
  return entry.view;
}

std::optional<std::string> DirectoryIndex::spelling(int directory_fd, const FcbName& name) {
  struct stat status;
  return spelling(directory_fd, ::fstat(directory_fd, &status) == 0 ? &status : nullptr, name);
}

std::optional<std::string> DirectoryIndex::spelling(int directory_fd, const struct stat* status,
                                                    const FcbName& name) {
  const DirectoryView& names = view(directory_fd, status);
  const auto found = names.by_form.find(name);
  if (found != names.by_form.end()) return chosen_spelling(found->second, host_spelling(name));
  const auto alias = names.by_alias.find(name);
  if (alias != names.by_alias.end()) return alias->second;
  return std::nullopt;
}

std::optional<std::string> DirectoryIndex::component(int directory_fd,
                                                     const std::string& component) {
  const std::string key = upper_ascii(component);
  struct stat status;
  const struct stat* known = ::fstat(directory_fd, &status) == 0 ? &status : nullptr;
  if (known != nullptr && !current_view_kept(status)) {
    if (std::optional<std::string> found = lower_case_entry(directory_fd, key)) return found;
  }
  const DirectoryView& names = view(directory_fd, known);
  const auto found = names.by_component.find(key);
  if (found != names.by_component.end()) {
    return chosen_spelling(found->second, component_spelling(key));
  }
  if (const std::optional<FcbName> form = parse_dos_name(key)) {
    const auto alias = names.by_alias.find(*form);
    if (alias != names.by_alias.end()) return alias->second;
  }
  return std::nullopt;
}

void DirectoryIndex::note_change(int directory_fd, const std::string& host_name, bool added) {
  struct stat status;
  if (::fstat(directory_fd, &status) != 0) return;
  Kept* entry = find_kept(status);
  if (entry == nullptr) return;
  entry->changed_here = true;
  if (!host_name.empty() && added) entry->view.add(host_name);
  if (!host_name.empty() && !added) entry->view.erase(host_name);
  entry->modified = status.st_mtim;
  entry->changed = status.st_ctim;
}

}  // namespace zop::host
