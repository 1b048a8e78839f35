/*
 * Recognises files by directory and name, after bringing both into one comparable form. The
 * constructor resolves the archive's and the work files' directories and stores each name with a
 * kind that says how freely its extension may vary. A lookup then compares a found file with these
 * records until one fits. The caller must resolve the scanned directory with full_directory too,
 * since directories are compared as plain text.
 */
#include "catalogue/own_files.h"

#include <cctype>

#include "host/drives.h"

namespace zop::catalogue {

namespace {

using host::kBaseLength;

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::optional<FullDirectory> full_directory(host::Host& host, uint8_t drive,
                                            std::string_view path) {
  FullDirectory full;
  // Only the stored number is changed, so the default drive and the host drive compare equal; the
  // host is still asked about the drive as given.
  full.drive = drive == host::kDefaultDrive ? host::kHostDrive : drive;
  std::string whole;
  if (path.empty() || path.front() != '\\') {
    std::optional<std::string> current = host.current_directory(drive, std::string::npos);
    if (!current) return std::nullopt;
    whole = *current;
  }
  // No separator is put in between, so the current directory must already end in a backslash when
  // a relative path follows.
  whole += path;
  std::vector<std::string> levels;
  size_t start = 0;
  while (start < whole.size()) {
    size_t end = whole.find('\\', start);
    if (end == std::string::npos) end = whole.size();
    std::string level = whole.substr(start, end - start);
    // At the root there is nothing to drop, so ".." stays there. From "\A\B\", the path "..\C\"
    // gives the levels A and C.
    if (level == "..") {
      if (!levels.empty()) levels.pop_back();
    } else if (!level.empty() && level != ".") {
      levels.push_back(level);
    }
    start = end + 1;
  }
  // The closing backslash makes the root come out as "\" and gives each directory a single
  // spelling, however many separators or dots the path had.
  std::string resolved(1, '\\');
  for (const std::string& level : levels) resolved.append(level).push_back('\\');
  full.path = std::move(resolved);
  return full;
}

OwnFiles::OwnFiles(const Context& context) {
  const services::ArchiveSettings& settings = context.archive_settings;
  const host::NameRecord& archive = context.files.archive_destination.name;
  add(context.host, archive, archive.path_text(), Kind::kExact);
  // The archive is recorded again under each further kind that applies, because a record carries
  // just one extension rule.
  if (settings.backup_archive) add(context.host, archive, archive.path_text(), Kind::kBackup);
  if (settings.multi_volume) add(context.host, archive, archive.path_text(), Kind::kVolume);
  for (size_t i = 0; i < services::kWorkFileCount; ++i) {
    const host::NameRecord name =
        context.work_files.name_of(static_cast<services::WorkFileKind>(i));
    add(context.host, name, name.path_text(), Kind::kExact);
  }
}

void OwnFiles::add(host::Host& host, const host::NameRecord& record, std::string_view path,
                   Kind kind) {
  std::optional<FullDirectory> directory = full_directory(host, record.drive, path);
  // A file whose directory cannot be determined gets no record.
  if (!directory) return;
  const auto name = record.directory_name();
  files_.push_back({*directory, std::string(name.begin(), name.end()), kind});
}

// Expects all 11 characters in name, as the extension is indexed without a length check. The first
// 8 must be equal for every kind; only the extension rule differs.
bool OwnFiles::matches(const OwnFile& own, std::string_view name) {
  if (name.substr(0, kBaseLength) != std::string_view(own.name).substr(0, kBaseLength)) {
    return false;
  }
  const std::string_view extension = name.substr(kBaseLength);
  switch (own.kind) {
    case Kind::kExact:
      return extension == std::string_view(own.name).substr(kBaseLength);
    case Kind::kBackup:  // BAK, then BK1, BK2, ...
      return extension == "BAK" || (extension[0] == 'B' && extension[1] == 'K');
    case Kind::kVolume:  // Z01 ... Z99, Z00 and the backup volumes B01, ...
      // For an archive with the extension ZOP, Z01 and B12 match, while ZIP fails for want of
      // digits.
      return (extension[0] == own.name[kBaseLength] || extension[0] == 'B') &&
             is_digit(extension[1]) && is_digit(extension[2]);
  }
  return false;
}

bool OwnFiles::contains(const FullDirectory& directory, const char name[host::kFcbLength]) const {
  // The length is given explicitly, so the name needs no terminating zero.
  const std::string_view found(name, host::kFcbLength);
  for (const OwnFile& own : files_) {
    if (own.directory == directory && matches(own, found)) return true;
  }
  return false;
}

}  // namespace zop::catalogue
