// DOS 8.3 names as the host layer sees them: validation, the 11-character
// directory form, the DOS search rules and the DOS form of a host name.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zop::host {

inline constexpr size_t kBaseLength = 8;
inline constexpr size_t kExtensionLength = 3;
inline constexpr size_t kFcbLength = kBaseLength + kExtensionLength;

// 8 name and 3 extension characters, blank padded.
using FcbName = std::array<char, kFcbLength>;

// a-z to A-Z (and back); other bytes, code page 437 letters included, stay.
std::string upper_ascii(std::string_view text);
std::string lower_ascii(std::string_view text);

// A character DOS accepts in a name (code page 437 byte).
bool is_name_character(char c);

// "NAME.EXT" or "NAME" (code page 437, either case) in directory form; nullopt
// unless it is a valid 8.3 name: 1-8 name characters, optionally "." and
// 1-3 extension characters, no forbidden character, no wildcard.
std::optional<FcbName> parse_dos_name(std::string_view name);

// The directory form back as text: "README.TXT", "MAKEFILE".
std::string dos_name_text(const FcbName& name);

// The DOS search rules: "?" matches any one character (a padding blank too),
// "*" the rest of its field; other pattern characters match themselves,
// a-z the same as A-Z.
bool matches_pattern(const char pattern[kFcbLength], const FcbName& name);

// The DOS form of a host (UTF-8) name: its code page 437 spelling with a-z
// upper-cased, when that is a valid 8.3 name that converts back to exactly
// the host name; nullopt otherwise.
std::optional<FcbName> dos_form_of_host_name(const std::string& host_name);

// A best-effort directory form of any host name (the part before the last
// dot and the part after it, cut to 8 and 3 characters), so that an entry
// without a DOS form can still be tested against a search pattern.
FcbName approximate_dos_form(const std::string& host_name);

// DOS aliases of long host names, as long-name file systems give them: the
// name's first characters and a numeric tail ("LONGFI~1.TXT", "LONGFI~2.TXT",
// ..., "LONGF~10.TXT"), the first three characters after its last dot as the
// extension. Blanks and leading dots are dropped, other characters that a DOS
// name cannot hold become "_".
struct AliasStem {
  std::string base;       // upper case, never empty
  std::string extension;  // at most 3 characters
};
AliasStem alias_stem(const std::string& host_name);
// The alias of a stem with the tail `number` (1 and up).
FcbName alias_name(const AliasStem& stem, unsigned number);

// The host spelling ZOP creates for a DOS name: lower case, UTF-8.
std::string host_spelling(const FcbName& name);

}  // namespace zop::host
