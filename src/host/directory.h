// Host directory entries seen the DOS way: what kind of entry a host name
// is, and its directory entry.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "host/dos_names.h"
#include "host/host.h"

namespace zop::host {

enum class EntryKind {
  kFile,       // a regular file or a symbolic link to one
  kDirectory,  // a directory that is not a symbolic link
  kOther,      // FIFOs, sockets, devices, links to directories, dangling links
};

struct EntryInfo {
  EntryKind kind = EntryKind::kOther;
  bool is_link = false;
  struct stat status = {};  // of the link's target for a link
};

std::optional<EntryInfo> inspect(int directory_fd, const std::string& host_name);

// Whether find-first and find-next deliver an entry of this kind under the
// search attribute mask (directories only with the directory bit).
bool admitted(EntryKind kind, uint8_t attribute_mask);

// The DOS attribute of an entry: archive for every file, read-only when the
// owner may not write, the directory bit for directories.
uint8_t dos_attribute(const EntryInfo& info);

DirEntry make_dir_entry(const FcbName& name, const EntryInfo& info);

// Why an entry of kind kOther is no file: nullopt for a link to a directory
// (which a scan does not enter, and does not report).
std::optional<PassedOver::Reason> reason_not_a_file(const EntryInfo& info);

// Counts the files and directories below the directory `host_name` of
// `directory_fd` into `directory`, following no link, to a depth of 64.
void count_tree(int directory_fd, const std::string& host_name, PassedOver& directory);

}  // namespace zop::host
