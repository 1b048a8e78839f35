// Paths and names from an archive are outside input: they decide where the
// extract commands write, so they are checked before anything is created.
//
// A path component or a name may hold letters, digits, the bytes 0x80 to
// 0xFF and the characters ! # $ % & ' ( ) - @ ^ _ ` { } ~; a dot only as the
// separator of an 8.3 form, blanks only as the padding of the 11-byte name
// field. Anything else ("." and "..", control bytes, "/", ":", "*", "?" and
// the other characters DOS forbids) makes the entry unsafe: it is reported
// and skipped, and nothing is created for it.
//
// A path that begins with "\" is taken from the root of its drive only in
// full-path mode (-hf, the user's request for full directory information);
// otherwise it lies below the base directory, as if the "\" were absent.
// Below the base directory no symbolic link is ever followed: a link on the
// way makes the entry unsafe, a link at the destination name is replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/archive_format.h"
#include "host/host.h"

namespace zop::commands {

bool is_safe_name_character(uint8_t byte);
// "NAME.EXT" or "NAME": 1 to 8 safe characters, optionally a dot and 1 to 3.
bool is_safe_component(std::string_view component);
// The 11-byte name field: 1 to 8 safe characters and blanks after them, then
// 0 to 3 safe characters and blanks after them.
bool is_safe_entry_name(const format::EntryName& name);

struct SafeDestination {
  std::string path;        // "" or "SUB\DEEP\"; "\DOC\" only in full-path mode
  bool below_base = true;  // false for a path from the root (full-path mode)
};

// The directory an entry with this archive path and name may be written to,
// or nothing when either is unsafe.
std::optional<SafeDestination> safe_destination(std::string_view archive_path,
                                                const format::EntryName& name, bool full_path_mode);

// Whether a directory on the way from the drive's current directory along
// `path` ("SUB\DEEP\") is a symbolic link. Directories not yet there are not
// links.
bool way_has_link(host::Host& host, uint8_t drive, std::string_view path);

// When the destination `dos_name` in `path` (whose way holds no link) is a
// symbolic link, removes the link itself, so that the file is created in its
// place instead of being written through it. False when a link is there and
// could not be removed.
bool replace_destination_link(host::Host& host, uint8_t drive, std::string_view path,
                              const std::string& dos_name);

}  // namespace zop::commands
