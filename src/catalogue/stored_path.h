// The path an archive entry gets: only valid DOS 8.3 components, no "." and
// no "..". Inner ".." steps are resolved ("SUB\..\X\" is "X\"); ".." steps
// that would climb above the path's start are left out of what is stored
// (the caller tells the user once per run); "." steps are dropped. Anything
// else that a DOS reader could not take back is refused.
#pragma once

#include <string>
#include <string_view>

namespace zop::catalogue {

struct StoredPath {
  bool valid = true;              // false: the path cannot be stored
  std::string path;               // upper case, ending in "\" unless empty
  bool left_out_parents = false;  // leading ".." steps were left out
};

// `path` as the scan built it: components separated by "\", a leading "\"
// for the root, ending in "\" (or empty).
StoredPath stored_path_of(std::string_view path);

}  // namespace zop::catalogue
