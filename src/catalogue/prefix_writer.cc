/*
 * Tracks what a reader of the new archive will hold as its current path, and gives out prefix
 * bytes when the next entry needs something else. New, skipped and carried files share the last
 * drive and last written path, so calls must follow the order of the archive.
 */
#include "catalogue/prefix_writer.h"

#include "format/archive_format.h"

namespace zop::catalogue {

void PrefixWriter::consider(uint8_t drive, std::string_view path) {
  last_drive_ = drive;
  // Stays false until a prefix is written: after A, a skipped B and A again, A is written a second
  // time.
  if (path != last_path_written_) path_unbroken_ = false;
}

std::string PrefixWriter::prefix_bytes(uint8_t drive, std::string_view path) {
  std::string bytes = full_path_mode_ ? format::drive_prefix(drive) : std::string();
  bytes += path;
  last_path_written_ = path;
  path_unbroken_ = true;
  return bytes;
}

NewEntryPrefix PrefixWriter::prefix_for_new_entry(uint8_t drive, std::string_view path) {
  // Both comparisons must come before consider, which overwrites the last drive and may clear
  // path_unbroken_.
  bool drive_changed = full_path_mode_ && drive != last_drive_;
  bool path_current = path_unbroken_ && path == last_path_written_;
  consider(drive, path);
  // A drive prefix clears the reader's current path, so the path follows it.
  if (!path.empty() && (drive_changed || !path_current)) return {prefix_bytes(drive, path), true};
  // The path is empty here, so only the drive is written and the remembered path becomes empty
  // too.
  if (drive_changed) return {prefix_bytes(drive, {}), true};
  return {{}, !path.empty()};
}

std::string PrefixWriter::prefix_for_carried_entry(bool has_current_path, uint8_t entry_drive,
                                                   std::string_view entry_path,
                                                   bool removing_path) {
  bool drive_changed = full_path_mode_ && entry_drive != last_drive_;
  last_drive_ = entry_drive;
  if (!has_current_path || removing_path) return {};
  if (drive_changed || entry_path != last_path_written_)
    return prefix_bytes(entry_drive, entry_path);
  return {};
}

}  // namespace zop::catalogue
