/*
 * Turns host file names into the blank-padded 11-byte DOS directory form and back, and makes up
 * aliases for names that lack one. The exact route goes through code page 437 and a round-trip
 * check into the 8.3 parser, which also upper-cases. Where that yields nothing, a caller can take
 * the cut-down approximation, or build an alias in two steps: the stem, then the numbered name.
 */
#include "host/dos_names.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace zop::host {
namespace {

// Printable ASCII characters DOS refuses in a name; the blank pads names and
// "?" and "*" are the wildcards.
constexpr std::string_view kForbidden = " \"*+,./:;<=>?[\\]|";
constexpr char kDelete = 0x7F;

FcbName blank_name() {
  FcbName name;
  name.fill(' ');
  return name;
}

}  // namespace

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The byte is compared unsigned, so code page 437 characters from 0x80 up pass even where char is
// signed.
bool is_name_character(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return byte > 0x20 && c != kDelete && kForbidden.find(c) == std::string_view::npos;
}

std::optional<FcbName> parse_dos_name(std::string_view name) {
  // The split is at the first dot, so a second one lands in the extension and is refused there as
  // a forbidden character: "A.B.C" gives the extension "B.C", short enough but not valid.
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > kBaseLength || extension.size() > kExtensionLength) {
    return std::nullopt;
  }
  // "README." is refused, so it never shares a form with "README".
  if (dot != std::string_view::npos && extension.empty()) return std::nullopt;
  const auto valid = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), is_name_character);
  };
  if (!valid(base) || !valid(extension)) return std::nullopt;
  FcbName out = blank_name();
  const std::string upper_base = upper_ascii(base);
  const std::string upper_extension = upper_ascii(extension);
  std::copy(upper_base.begin(), upper_base.end(), out.begin());
  std::copy(upper_extension.begin(), upper_extension.end(), out.begin() + kBaseLength);
  return out;
}

std::string dos_name_text(const FcbName& name) {
  size_t base_end = kBaseLength;
  while (base_end > 0 && name[base_end - 1] == ' ') --base_end;
  size_t extension_end = kFcbLength;
  while (extension_end > kBaseLength && name[extension_end - 1] == ' ') --extension_end;
  std::string out;
  out.reserve(kFcbLength + 1);
  out.append(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(base_end));
  if (extension_end > kBaseLength) {
    out += '.';
    out.append(name.begin() + kBaseLength,
               name.begin() + static_cast<std::ptrdiff_t>(extension_end));
  }
  return out;
}

// Only the pattern is upper-cased; the name must be upper case already, as parse_dos_name leaves
// it.
bool matches_pattern(const char pattern[kFcbLength], const FcbName& name) {
  const std::string upper = upper_ascii(std::string_view(pattern, kFcbLength));
  for (size_t i = 0; i < kFcbLength; ++i) {
    if (upper[i] == '*') {
      // The star covers the rest of its field: skip to the extension.
      if (i >= kBaseLength) return true;
      // The loop's increment then lands on index 8, the first extension character: in "A*" the
      // star at index 1 skips the name's characters 1 to 7.
      i = kBaseLength - 1;
      continue;
    }
    if (upper[i] != '?' && upper[i] != name[i]) return false;
  }
  return true;
}

std::optional<FcbName> dos_form_of_host_name(const std::string& host_name) {
  const std::string dos = utf8_to_cp437(host_name);
  if (cp437_to_utf8(dos) != host_name) return std::nullopt;
  return parse_dos_name(dos);
}

FcbName approximate_dos_form(const std::string& host_name) {
  const std::string dos = upper_ascii(utf8_to_cp437(host_name));
  // The last dot counts here, unlike in parse_dos_name, and nothing is validated: "a.tar.gz"
  // becomes "A.TAR" and "GZ".
  const size_t dot = dos.rfind('.');
  const std::string base = dos.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : dos.substr(dot + 1);
  FcbName out = blank_name();
  std::copy_n(base.begin(), std::min(base.size(), kBaseLength), out.begin());
  std::copy_n(extension.begin(), std::min(extension.size(), kExtensionLength),
              out.begin() + kBaseLength);
  return out;
}

AliasStem alias_stem(const std::string& host_name) {
  std::string name = upper_ascii(host_name);
  std::erase(name, ' ');
  // For a name of dots alone the position is npos and everything is erased; the base then falls
  // back to "_".
  name.erase(0, name.find_first_not_of('.'));
  // Works on UTF-8 bytes, so a letter of two bytes leaves two underscores.
  const auto dos_character = [](char c) {
    return static_cast<uint8_t>(c) < 0x80 && is_name_character(c) ? c : '_';
  };
  const size_t dot = name.rfind('.');
  AliasStem stem;
  for (char c : name.substr(0, dot)) {
    if (c != '.') stem.base += dos_character(c);
  }
  if (dot != std::string::npos) {
    for (char c : name.substr(dot + 1, kExtensionLength)) stem.extension += dos_character(c);
  }
  if (stem.base.empty()) stem.base = "_";
  return stem;
}

FcbName alias_name(const AliasStem& stem, unsigned number) {
  const std::string tail = "~" + std::to_string(number);
  // The tail takes its room from the base: LONGFILE with number 10 has the tail "~10", keeps 5
  // characters and gives "LONGF~10".
  const std::string base = stem.base.substr(0, kBaseLength - std::min(tail.size(), kBaseLength));
  FcbName out = blank_name();
  const std::string text = base + tail;
  std::copy_n(text.begin(), std::min(text.size(), kBaseLength), out.begin());
  std::copy(stem.extension.begin(), stem.extension.end(), out.begin() + kBaseLength);
  return out;
}

std::string host_spelling(const FcbName& name) {
  std::string text = dos_name_text(name);
  bool ascii = true;
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  }
  // Code page 437 is ASCII below 0x80.
  return ascii ? text : cp437_to_utf8(text);
}

}  // namespace zop::host
