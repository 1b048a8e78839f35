// The DOS view of the names of host directories, kept for the directories
// used last so that a scan that opens each file it finds does not read the
// directory again for every lookup. A kept view is used while the
// directory's modification and change times are those it was read at (and
// it was not read within moments of a change); the host's own changes are
// put into it as they are made.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/dos_names.h"

namespace zop::host {

struct FcbLess {
  bool operator()(const FcbName& a, const FcbName& b) const;
};

// The names of one directory, grouped by what they stand for.
struct DirectoryView {
  // The host names of each DOS form; the visible one is chosen by spelling_of.
  std::map<FcbName, std::set<std::string>, FcbLess> by_form;
  // The host names without a DOS form.
  std::set<std::string> without_form;
  // The host names by their code page 437 spelling with a-z upper-cased, for
  // the components of a typed path.
  std::map<std::string, std::set<std::string>> by_component;
  // Whether the directory held any of the host's hidden entries.
  bool hidden_seen = false;

  // With aliases on (-hd): the DOS alias of each host name without a DOS
  // form (or whose DOS form stands for another), and the host name of each
  // alias.
  bool aliased = false;
  std::map<std::string, FcbName> alias_of;
  std::map<FcbName, std::string, FcbLess> by_alias;

  void add(const std::string& host_name);
  void erase(const std::string& host_name);
  // Gives every name without a DOS form its alias: the one it had before
  // (`earlier`) while no real name took it, else the lowest free tail, in
  // byte order of the names; `earlier` learns the new ones.
  void give_aliases(std::map<std::string, FcbName>& earlier);
};

// Among host names that stand for one name, the lower-case spelling ZOP
// creates wins, else the first in byte order.
std::string chosen_spelling(const std::set<std::string>& spellings, const std::string& lower_case);

// A directory changed this recently may change again without its times
// moving on (they advance in coarse steps), so a view read then is read
// again at its next use, unless the clock shows that its times have moved
// on since (see settled() in the source).
inline constexpr time_t kSettledSeconds = 1;

class DirectoryIndex {
 public:
  explicit DirectoryIndex(time_t settle_seconds = kSettledSeconds)
      : settle_seconds_(settle_seconds) {}

  // The view of the directory open as `directory_fd`; empty when it cannot
  // be read.
  const DirectoryView& view(int directory_fd);

  // The host entry a DOS file name stands for.
  std::optional<std::string> spelling(int directory_fd, const FcbName& name);
  // The same, given the directory's status taken for the operation (null:
  // it could not be read).
  std::optional<std::string> spelling(int directory_fd, const struct stat* status,
                                      const FcbName& name);
  // The host entry a component of a typed path stands for: any host name
  // whose code page 437 spelling, a-z upper-cased, is the component's.
  std::optional<std::string> component(int directory_fd, const std::string& component);

  // From now on names without a DOS form have DOS aliases (-hd), the same
  // ones for the rest of the run.
  void enable_aliases() { aliases_ = true; }

  // The host's own changes to a directory, made just after a lookup in it:
  // the kept view takes them and the directory's new times.
  void added(int directory_fd, const std::string& host_name) {
    note_change(directory_fd, host_name, true);
  }
  void removed(int directory_fd, const std::string& host_name) {
    note_change(directory_fd, host_name, false);
  }
  // A change of the host's hidden entries there (which no view shows).
  void hidden_changed(int directory_fd) { note_change(directory_fd, std::string(), false); }

  // How many times a directory has been listed (for tests).
  size_t reads() const { return reads_; }

 private:
  struct Kept {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified = {};
    struct timespec changed = {};
    bool settled = false;       // not changed just before it was read
    bool changed_here = false;  // changed by this process since it was read
    DirectoryView view;
  };
  static constexpr size_t kDirectoriesKept = 8;

  // The kept view of the directory, read anew when it changed since.
  Kept& kept(int directory_fd, const struct stat* status);
  const DirectoryView& view(int directory_fd, const struct stat* status);
  // The kept entry of a directory whatever its times, moved to the front.
  Kept* find_kept(const struct stat& status);
  // Whether the directory's times are those the kept view last saw.
  static bool times_kept(const Kept& entry, const struct stat& status);
  // Whether the directory's kept view is still its current one.
  bool current_view_kept(const struct stat& status);
  void note_change(int directory_fd, const std::string& host_name, bool added);

  time_t settle_seconds_;
  bool aliases_ = false;
  // The aliases given in this run, by directory (device and inode).
  std::map<std::pair<dev_t, ino_t>, std::map<std::string, FcbName>> aliases_given_;
  std::list<Kept> kept_;  // the most recently used first
  Kept unreadable_;       // an empty view for a directory that cannot be read
  size_t reads_ = 0;
};

}  // namespace zop::host
