// The name record: how the program names every file it touches. A drive
// number, an 8-character name and a 3-character extension (blank padded,
// upper case, "*" and "?" as wildcards) and a reference to a directory path
// buffer, which several records may share (the work files share the work
// directory).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/dos_names.h"

namespace zop::host {

// A directory path: up to 66 characters, upper case, ending with "\" when not
// empty; a leading "\" means from the root of the drive.
class PathBuffer {
 public:
  static constexpr size_t kCapacity = 66;

  std::string_view text() const { return {text_.data(), length_}; }
  uint16_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  // Replaces the contents; false (and nothing changed) when the text does not fit.
  bool assign(std::string_view text);
  void clear() { length_ = 0; }

 private:
  std::array<char, kCapacity> text_{};
  uint16_t length_ = 0;
};

struct NameRecord {
  uint8_t drive = 0;  // 0 the default drive, 1 A:, 2 B:, ...
  std::array<char, kBaseLength> name = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::array<char, kExtensionLength> extension = {' ', ' ', ' '};
  PathBuffer* path = nullptr;  // not owned; null means no directory path

  // Sets name and extension from a text such as "ZOPNAMES.LST" (no path, no
  // drive; the caller gives a valid 8.3 name).
  void set_name(std::string_view dos_name);
  // Sets name and extension from the 11 bytes of a directory entry or header.
  void set_directory_name(const char* eleven);
  void set_extension(std::string_view extension_text);
  // The 11 name and extension bytes.
  FcbName directory_name() const;
  // "NAME.EXT" or "NAME" for the host calls: trailing blanks dropped.
  std::string dos_name() const;
  std::string_view path_text() const { return path ? path->text() : std::string_view(); }
};

// The drive letter of a drive number: 1 is "A".
inline char drive_letter(uint8_t drive) { return static_cast<char>(0x40 + drive); }

}  // namespace zop::host
