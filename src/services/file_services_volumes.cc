// The volumes of a multi-volume archive (-v), inside the read and write
// services of the archive records.
//
// Writing fills each volume up to volume_size bytes, its continuation header
// included, and goes on in the next: the full volume is closed with the
// archive's date rule (-k, -l), the next one is created (or an existing file
// of that name is written over from its start) and begins with a copy of the
// current entry's header with flag 0x10. That copy's entry_size is set to the
// volume's length when the volume fills up, or by update_continuation_header
// when its entry ends inside it; until then the update is pending.
//
// Reading follows the volumes one after the other whatever their sizes: at a
// volume's end the next is opened and its first 28 bytes are passed over. A
// missing next volume ends the archive there.
#include <algorithm>

#include "services/file_services.h"

namespace zop::services {

namespace {

using host::kSeeEverything;
// Two decimal digits of volume names come round after a hundred.
constexpr uint32_t kVolumeNamesInTurn = 100;
constexpr std::string_view kVolumeMissing = "\r\nMissing volume ";
constexpr std::string_view kReadingOnIn = "passed over: reading on in ";

// The bytes of a volume's start that a reader crossing into it skips; a
// shorter volume holds no more than (part of) its header.
uint64_t header_skip(uint64_t volume_size) {
  return std::min<uint64_t>(format::kHeaderSize, volume_size);
}

}  // namespace

void FileServices::start_source_volumes() {
  archive_source.volume = 0;
  first_source_extension_ = archive_source.name.extension;
  source_last_volume_.reset();
  // A backup made in this run has exactly the volumes renamed to it.
  if (backup_archive && archive_source.name.extension == backup_archive->extension) {
    source_last_volume_ = static_cast<uint32_t>(backup_volumes.size());
  }
}

void FileServices::start_destination_volumes() {
  archive_destination.volume = 0;
  first_destination_extension_ = archive_destination.name.extension;
  last_destination_volume_ = 0;
  header_owner_.assign(1, 0);
  continuation_pending_ = false;
}

bool FileServices::names_earlier_volume(const Extension& first, uint32_t volume,
                                        const Extension& extension) const {
  return volume > 1 && (extension == first || extension == next_volume_extension(first));
}

bool FileServices::next_volume_name(host::NameRecord& name, std::string_view message_when_missing) {
  name.extension = next_volume_extension(name.extension);
  if (find(name, kSeeEverything)) return true;
  if (!settings_.volume_prompt) return false;
  console_.message_and_file_name(message_when_missing, name);
  console_.ask(kPressEnter, AtEndOfInput::kEmpty);
  return find(name, kSeeEverything).has_value();
}

void FileServices::set_current_entry_header(const format::HeaderBytes& header) {
  entry_header_ = header;
  ++entry_number_;
  format::EntryHeader decoded = format::decode_header(header.data());
  uint32_t stamp = (static_cast<uint32_t>(decoded.date) << 16) | decoded.time;
  if (!latest_entry_stamp_ || stamp > *latest_entry_stamp_) latest_entry_stamp_ = stamp;
}

// The rule of the rewritten archive's date: -k the date before the run, -l
// the latest entry's so far, else the present time.
std::optional<host::DosStamp> FileServices::volume_stamp() const {
  if (settings_.keep_archive_date) return archive_stamp_before_run;
  if (settings_.latest_archive_date && latest_entry_stamp_) {
    return host::DosStamp{static_cast<uint16_t>(*latest_entry_stamp_),
                          static_cast<uint16_t>(*latest_entry_stamp_ >> 16)};
  }
  return std::nullopt;
}

// --- Reading ---------------------------------------------------------------------

size_t FileServices::read_volumes(uint8_t* buffer, size_t count) {
  FileRecord& record = archive_source;
  size_t done = 0;
  while (done < count && reach_source_data()) {
    size_t piece =
        static_cast<size_t>(std::min<uint64_t>(count - done, record.size - record.position));
    size_t got = read_file(record, buffer + done, piece);
    done += got;
    if (got < piece) break;
  }
  return done;
}

bool FileServices::reach_source_data() {
  FileRecord& record = archive_source;
  while (record.position >= record.size) {
    if (!cross_source_volume()) return false;
  }
  return record.file != nullptr;
}

bool FileServices::cross_source_volume() {
  FileRecord& record = archive_source;
  if (source_last_volume_ && record.volume >= *source_last_volume_) return false;
  const uint64_t carry = record.position - record.size;  // an advanced position's excess
  const Extension here = record.name.extension;
  close(record);
  uint32_t volume = record.volume + 1;
  bool found = next_volume_name(record.name, kCantFindNextVolume) &&
               !names_earlier_volume(first_source_extension_, volume, record.name.extension);
  if (!found && settings_.skip_missing_volumes)
    found = find_volume_after_missing(record.name, volume);
  if (!found) {
    // The archive ends here. The data of an entry being read ends too, so
    // that the decoder sees a broken stream; a limit not in force stays off,
    // or the look-ahead of the archive walk would cut the header after it.
    record.name.extension = here;
    open_with_message(record, host::OpenMode::kRead, kCantOpenSource);
    record.position = record.size;
    source_last_volume_ = record.volume;
    if (entry_data_limit_) entry_data_limit_ = 0;
    return false;
  }
  lock_volume(record.name, volume);
  open_with_message(record, host::OpenMode::kRead, kCantOpenSource);
  record.volume = volume;
  record.position = header_skip(record.size) + carry;
  return true;
}

// Names from the missing volume on are tried in turn, as far as the names go
// before they come round to the first volume's again.
bool FileServices::find_volume_after_missing(host::NameRecord& name, uint32_t& volume) {
  const Extension missing = name.extension;
  for (uint32_t tries = 0; tries < kVolumeNamesInTurn; ++tries) {
    name.extension = next_volume_extension(name.extension);
    ++volume;
    if (names_earlier_volume(first_source_extension_, volume, name.extension)) return false;
    if (!find(name, kSeeEverything)) continue;
    if (std::find(missing_volumes_named_.begin(), missing_volumes_named_.end(), missing) ==
        missing_volumes_named_.end()) {
      missing_volumes_named_.push_back(missing);
      host::NameRecord gone = name;
      gone.extension = missing;
      console_.message_then_file_name(kVolumeMissing, gone);
      console_.message_then_file_name(kReadingOnIn, name);
      console_.line_end();
      failure_mark_ = true;
    }
    return true;
  }
  return false;
}

// --- Writing ---------------------------------------------------------------------

size_t FileServices::write_volumes(const uint8_t* buffer, size_t count) {
  FileRecord& record = archive_destination;
  size_t done = 0;
  for (;;) {
    const uint64_t room =
        settings_.volume_size > record.position ? settings_.volume_size - record.position : 0;
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(count - done, room));
    if (piece > 0) {
      const size_t put = write_file(record, buffer + done, piece);
      done += put;
      if (put < piece) return done;
    }
    if (done == count) return done;
    start_next_destination_volume();
    if (!record.file) return done;
  }
}

void FileServices::update_continuation_header() {
  if (!continuation_pending_) return;
  continuation_pending_ = false;
  FileRecord& record = archive_destination;
  if (!record.file) return;
  const uint64_t end = record.position;
  const uint32_t length = static_cast<uint32_t>(end);
  const uint8_t field[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                            static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
  record.position = format::kEntrySizeOffset;
  write_file(record, field, sizeof field);
  record.position = end;
}

void FileServices::close_volume(FileRecord& record, bool truncate_here) {
  if (truncate_here) truncate(record);
  // A volume written in place is on the disk when the writing leaves it (M
  // deletes a source once its entry is complete, wherever its bytes went);
  // the new volumes of a rewrite are flushed when they are put in place.
  if (!replacement_pending_ && record.file) record.file->sync();
  if (record.file) record.file->set_stamp(volume_stamp().value_or(host_.now()));
  close(record);
}

void FileServices::start_next_destination_volume() {
  FileRecord& record = archive_destination;
  update_continuation_header();
  close_volume(record, true);
  const uint32_t volume = record.volume + 1;
  if (volume <= last_destination_volume_) {
    // Written earlier in this run (the current entry is being written again):
    // its continuation header stays, the data goes on after it.
    enter_destination_volume(volume, next_volume_extension(record.name.extension));
    record.position = header_skip(record.size);
    return;
  }
  const bool exists = next_volume_name(record.name, kGoingToCreateNextVolume);
  if (names_earlier_volume(first_destination_extension_, volume, record.name.extension)) {
    fatal(kTooManyVolumes, record.name);
  }
  if (replacement_pending_) {
    // Beside the old volume of that name, like the first.
    for (;;) {
      record.file = create_replacement(record.name, volume);
      if (record.file) break;
      if (recover(kCantOpenDestination, record.name) == Recovery::kIgnore) break;
    }
    record.open = record.file != nullptr;
    record.position = 0;
    record.size = 0;
  } else if (exists) {
    lock_volume(record.name, volume);
    open_with_message(record, host::OpenMode::kReadWrite, kCantOpenDestination);
    record.size = 0;  // written over from its start; its size is set when it is closed
  } else {
    FileRecord* destination = current_destination_;
    create(record);
    current_destination_ = destination;
    lock_volume(record.name, volume);
  }
  record.volume = volume;
  last_destination_volume_ = volume;
  header_owner_.resize(volume + 1, 0);
  header_owner_[volume] = entry_number_;
  format::HeaderBytes copy = entry_header_;
  copy[format::kFlagsOffset] |= format::kFlagContinuation;
  write_file(record, copy.data(), copy.size());
  continuation_pending_ = true;
}

void FileServices::enter_destination_volume(uint32_t volume, const Extension& extension) {
  FileRecord& record = archive_destination;
  record.name.extension = extension;
  record.volume = volume;
  if (replacement_pending_) {
    open(record, host::OpenMode::kReadWrite);  // the new volume written in this run
  } else {
    open_with_message(record, host::OpenMode::kReadWrite, kCantOpenDestination);
  }
  continuation_pending_ =
      volume > 0 && volume < header_owner_.size() && header_owner_[volume] == entry_number_;
}

void FileServices::discard_volumes_after_current() {
  if (replacement_pending_) {
    // New volumes not yet in place go unplaced: the old ones stay.
    if (new_volumes_.size() > archive_destination.volume + 1) {
      new_volumes_.resize(archive_destination.volume + 1);
    }
    last_destination_volume_ = archive_destination.volume;
    return;
  }
  host::NameRecord name = archive_destination.name;
  for (uint32_t volume = archive_destination.volume; volume < last_destination_volume_; ++volume) {
    name.extension = next_volume_extension(name.extension);
    if (find(name, kSeeEverything)) remove(name);
  }
  last_destination_volume_ = archive_destination.volume;
}

void FileServices::delete_surplus_volumes() {
  if (!settings_.multi_volume || settings_.delete_backup_at_end) return;
  if (replacement_pending_) {
    surplus_after_commit_ = true;
    return;
  }
  host::NameRecord name = archive_destination.name;
  for (uint32_t volume = archive_destination.volume + 1;; ++volume) {
    name.extension = next_volume_extension(name.extension);
    if (names_earlier_volume(first_destination_extension_, volume, name.extension)) return;
    if (!find(name, kSeeEverything) || !remove(name)) return;
  }
}

// --- Backup and renaming in place ----------------------------------------------------

// The further volumes get the names a reader of the backup looks for: those
// of ARC.BAK are ARC.B01, ARC.B02, ...
void FileServices::rename_backup_volumes(host::NameRecord volume, host::NameRecord backup) {
  for (;;) {
    volume.extension = next_volume_extension(volume.extension);
    backup.extension = next_volume_extension(backup.extension);
    if (!find(volume, kSeeEverything)) return;
    // A backup whose chain stopped early would be read as a shorter archive.
    bool linked = false;
    while (!back_up(volume, backup.extension, linked)) {
      if (recover(kCantMakeBackup, volume) == Recovery::kIgnore) return;
    }
    backup_volumes.push_back(backup);
    backup_volume_linked_.push_back(linked);
  }
}

size_t FileServices::overwrite_archive(ArchivePosition at, const uint8_t* buffer, size_t count) {
  const bool volumes = settings_.multi_volume;
  FileRecord volume;
  volume.name = archive_source.name;
  volume.name.extension = at.extension_;
  uint64_t position = at.offset_;  // beyond the volume's end, the excess goes on in the next
  bool after_header = false;
  size_t done = 0;
  for (;;) {
    if (!open_with_message(volume, host::OpenMode::kReadWrite, kCantOpenDestination)) break;
    if (after_header) position += header_skip(volume.size);
    if (!volumes || position < volume.size) {
      const size_t piece =
          volumes ? static_cast<size_t>(std::min<uint64_t>(count - done, volume.size - position))
                  : count - done;
      volume.position = position;
      const size_t put = write_file(volume, buffer + done, piece);
      done += put;
      if (done == count || put < piece || !volumes) break;
      position = volume.size;
    }
    close(volume);
    position -= volume.size;
    if (!next_volume_name(volume.name, kCantFindNextVolume)) break;
    after_header = true;
  }
  close(volume);
  return done;
}

}  // namespace zop::services
