/*
 * Splits a word into drive, path and name and stores them in the record, path and name in upper
 * case. Slashes are turned first, so that one search for the last separator finds where the path
 * ends. The target is written only once the path is known to fit, which leaves it whole on
 * failure.
 */
#include "host/name_parser.h"

#include <algorithm>
#include <string>

namespace zop::host {

NameParse parse_name(std::string_view word, NameRecord& target, bool full_drive_info) {
  NameParse result;
  std::string text(word);
  std::replace(text.begin(), text.end(), '/', '\\');
  std::string_view rest = text;

  uint8_t drive = 0;
  if (rest.size() >= 2 && rest[1] == ':') {
    // The low five bits number the letter in either case: "C" (0x43) and "c" (0x63) both give 3.
    drive = static_cast<uint8_t>(rest[0] & 0x1F);
    rest.remove_prefix(2);
  }

  size_t last_separator = rest.rfind('\\');
  std::string_view path = last_separator == std::string_view::npos
                              ? std::string_view()
                              : rest.substr(0, last_separator + 1);
  if (path.size() > PathBuffer::kCapacity) {
    result.path_too_long = true;
    return result;
  }

  if (full_drive_info && drive != target.drive) result.drive_changed = true;
  target.drive = drive;

  PathBuffer& buffer = *target.path;
  result.path_changed = buffer.text() != path;
  std::string upper_path(path);
  std::transform(upper_path.begin(), upper_path.end(), upper_path.begin(), fold_upper);
  buffer.assign(upper_path);

  std::array<char, kFcbLength> field;
  field.fill(' ');
  field[0] = '*';
  field[kBaseLength] = '*';

  std::string_view name_part = rest.substr(path.size());
  if (!name_part.empty()) {
    // Only the last dot divides: "A.B.C" has the base "A.B" and the extension "C".
    size_t dot = name_part.rfind('.');
    std::string_view base =
        name_part.substr(0, dot == std::string_view::npos ? name_part.size() : dot);
    std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name_part.substr(dot + 1);
    size_t written = std::min(base.size(), kFcbLength);
    for (size_t i = 0; i < written; ++i) field[i] = fold_upper(base[i]);
    if (written < kFcbLength) {
      // Clears the preset "*", so that "README" gets a blank extension.
      field[kBaseLength] = ' ';
      size_t room = std::min(kExtensionLength, kFcbLength - written);
      for (size_t i = 0; i < room && i < extension.size(); ++i) {
        field[kBaseLength + i] = fold_upper(extension[i]);
      }
    }
  }
  target.set_directory_name(field.data());
  return result;
}

}  // namespace zop::host
