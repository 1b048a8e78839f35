// The name parser: one word of the command text (or a list file line) into a
// name record and its path buffer. "/" is read as "\".
#pragma once

#include <string_view>

#include "host/name_record.h"

namespace zop::host {

struct NameParse {
  bool path_changed = false;   // the path text or length differs from before
  bool drive_changed = false;  // only reported in full-path mode (-hf)
  bool path_too_long = false;  // the path does not fit the path buffer: nothing changed
};

// The target's path buffer must be set. The drive is "X:" at the start; the
// path is everything up to the last "\"; the name part after it gives the
// base (up to 11 characters, running on into the extension) and the
// extension after the last ".". An empty name part leaves "*.*"; a name
// without "." has a blank extension; an empty base leaves the name "*".
NameParse parse_name(std::string_view word, NameRecord& target, bool full_drive_info);

// Upper case as the program folds it: only "a" to "z".
inline char fold_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace zop::host
