/*
 * Rebuilds a path from its components, using a vector as a stack so that ".." takes back the last
 * one, and reports through flags what could not be kept.
 */
#include "catalogue/stored_path.h"

#include <vector>

#include "format/archive_format.h"
#include "host/dos_names.h"

namespace zop::catalogue {

StoredPath stored_path_of(std::string_view path) {
  StoredPath stored;
  bool from_root = !path.empty() && path.front() == '\\';
  if (from_root) path.remove_prefix(1);
  std::vector<std::string> components;
  while (!path.empty()) {
    size_t end = path.find('\\');
    std::string_view component = path.substr(0, end);
    path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // For "A\..\..\B\" the first ".." pops A, the second finds nothing and sets the flag, and
      // the result is "B\".
      if (!components.empty()) {
        components.pop_back();
      } else if (!from_root) {
        stored.left_out_parents = true;  // the root's parent is the root itself
      }
      continue;
    }
    std::optional<host::FcbName> form = host::parse_dos_name(component);
    if (!form) {
      stored.valid = false;
      return stored;
    }
    components.push_back(host::upper_ascii(host::dos_name_text(*form)));
  }
  if (from_root) stored.path.push_back('\\');
  for (const std::string& component : components) {
    stored.path += component;
    stored.path += '\\';
  }
  // Measured after the steps are resolved, so a long input may still fit.
  if (stored.path.size() > format::kMaxPathSize) stored.valid = false;
  return stored;
}

}  // namespace zop::catalogue
