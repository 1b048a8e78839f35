/*
 * Converts between dotted DOS names and blank-padded, fixed-width name and extension fields, and
 * fills the bounded path buffer. Both name setters overwrite the two fields completely and leave
 * the drive and path alone. Case and characters pass through unchecked, so callers supply them
 * ready for use.
 */
#include "host/name_record.h"

#include <algorithm>

namespace zop::host {

bool PathBuffer::assign(std::string_view text) {
  if (text.size() > kCapacity) return false;
  std::copy(text.begin(), text.end(), text_.begin());
  length_ = static_cast<uint16_t>(text.size());
  return true;
}

void NameRecord::set_name(std::string_view dos_name) {
  name.fill(' ');
  extension.fill(' ');
  size_t dot = dos_name.find('.');
  // Without a dot, find gives npos and the minimum takes the whole text. "READ.ME" gives base
  // "READ", stored with four blanks after it; a base past eight characters is cut.
  std::string_view base = dos_name.substr(0, std::min(dot, dos_name.size()));
  for (size_t i = 0; i < base.size() && i < kBaseLength; ++i) name[i] = base[i];
  if (dot != std::string_view::npos) set_extension(dos_name.substr(dot + 1));
}

void NameRecord::set_extension(std::string_view extension_text) {
  extension.fill(' ');
  for (size_t i = 0; i < extension_text.size() && i < kExtensionLength; ++i) {
    extension[i] = extension_text[i];
  }
}

void NameRecord::set_directory_name(const char* eleven) {
  std::copy(eleven, eleven + kBaseLength, name.begin());
  std::copy(eleven + kBaseLength, eleven + kFcbLength, extension.begin());
}

FcbName NameRecord::directory_name() const {
  FcbName result;
  std::copy(name.begin(), name.end(), result.begin());
  std::copy(extension.begin(), extension.end(), result.begin() + kBaseLength);
  return result;
}

std::string NameRecord::dos_name() const {
  auto trimmed = [](const char* begin, const char* end) {
    while (end > begin && end[-1] == ' ') --end;
    return std::string(begin, end);
  };
  std::string result = trimmed(name.data(), name.data() + kBaseLength);
  std::string ext = trimmed(extension.data(), extension.data() + kExtensionLength);
  // A blank extension adds no dot.
  if (!ext.empty()) result += "." + ext;
  return result;
}

}  // namespace zop::host
