/*
 * Turns the path and name stored in an archive entry into a destination directory, and deals with
 * symbolic links at that destination. Names are checked first, then the path is rebuilt one
 * component at a time, so one rejected part yields no destination at all. The link functions check
 * no characters themselves and ask the host about the real disk. Removing a link relies on the way
 * to it having been checked for links beforehand.
 */
#include "commands/destination_safety.h"

#include <algorithm>

#include "host/directory_guard.h"

namespace zop::commands {

namespace {

constexpr std::string_view kSafeSigns = "!#$%&'()-@^_`{}~";
constexpr uint8_t kFirstHighByte = 0x80;
constexpr char kSeparator = '\\';
constexpr char kDot = '.';

bool all_safe(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return is_safe_name_character(static_cast<uint8_t>(c)); });
}

// A part of the name field: `size` bytes, safe characters first, then blanks
// only; at least `minimum` characters.
bool is_safe_field(const uint8_t* field, size_t size, size_t minimum) {
  // The first blank ends the characters, so "AB CD" stops at 2 and fails below because "C" follows
  // a blank.
  size_t used = 0;
  while (used < size && field[used] != format::kBlank) ++used;
  if (used < minimum) return false;
  std::string_view characters(reinterpret_cast<const char*>(field), used);
  return all_safe(characters) &&
         std::all_of(field + used, field + size, [](uint8_t b) { return b == format::kBlank; });
}

// The path without its trailing "\" (the form host calls take).
std::string_view without_separator(std::string_view path) {
  if (!path.empty() && path.back() == kSeparator) path.remove_suffix(1);
  return path;
}

// Runs `action` with the drive's current directory moved to `path` (which
// holds no link), and moves back.
template <typename Action>
bool in_directory(host::Host& host, uint8_t drive, std::string_view path, Action action) {
  if (path.empty()) return action();
  host::DirectoryGuard guard(host, drive);
  // The guard has to exist before the directory changes, since it holds the place to return to.
  // False here means the action never ran.
  if (!guard.saved() || !host.change_directory(drive, std::string(without_separator(path)))) {
    return false;
  }
  return action();
}

}  // namespace

bool is_safe_name_character(uint8_t byte) {
  if (byte >= kFirstHighByte) return true;
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return true;
  if (byte >= '0' && byte <= '9') return true;
  return kSafeSigns.find(static_cast<char>(byte)) != std::string_view::npos;
}

bool is_safe_component(std::string_view component) {
  size_t dot = component.find(kDot);
  std::string_view base = component.substr(0, dot);
  // An empty base rejects "." and "..", whose first dot is at position 0.
  if (base.empty() || base.size() > host::kBaseLength || !all_safe(base)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view extension = component.substr(dot + 1);
  // The split is at the first dot, so "A.B.C" leaves "B.C", which fails because a dot is not an
  // accepted character. "A." fails on its empty extension.
  return !extension.empty() && extension.size() <= host::kExtensionLength && all_safe(extension);
}

bool is_safe_entry_name(const format::EntryName& name) {
  return is_safe_field(name.data(), host::kBaseLength, 1) &&
         is_safe_field(name.data() + host::kBaseLength, host::kExtensionLength, 0);
}

std::optional<SafeDestination> safe_destination(std::string_view archive_path,
                                                const format::EntryName& name,
                                                bool full_path_mode) {
  if (!is_safe_entry_name(name)) return std::nullopt;
  SafeDestination destination;
  std::string_view rest = archive_path;
  if (!rest.empty() && rest.front() == kSeparator) {
    // Only one leading separator is dropped; a second one gives an empty component, which is
    // rejected. Without full-path mode "\DOC\" becomes "DOC\".
    rest.remove_prefix(1);
    if (full_path_mode) {
      destination.path = kSeparator;
      destination.below_base = false;
    }
  }
  while (!rest.empty()) {
    size_t end = rest.find(kSeparator);
    if (end == std::string_view::npos) return std::nullopt;  // a path ends with "\"
    std::string_view component = rest.substr(0, end);
    if (!is_safe_component(component)) return std::nullopt;
    destination.path.append(component);
    destination.path += kSeparator;
    rest.remove_prefix(end + 1);
  }
  return destination;
}

bool way_has_link(host::Host& host, uint8_t drive, std::string_view path) {
  std::string_view way = without_separator(path);
  return !way.empty() && host.is_link(drive, std::string(way));
}

bool replace_destination_link(host::Host& host, uint8_t drive, std::string_view path,
                              const std::string& dos_name) {
  // Plain joining works because the path is empty or ends with a separator.
  std::string whole = std::string(path) + dos_name;
  if (!host.is_link(drive, whole)) return true;
  return in_directory(host, drive, path, [&] { return host.remove_link(drive, dos_name); });
}

}  // namespace zop::commands
