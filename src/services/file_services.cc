/*
 * Opens, reads, writes, renames and deletes files through the host, and turns a failure into the
 * question Retry, Ignore or Abort. The host takes a drive and a bare name, so a DirectoryVisit
 * stands around such a call and makes the record's directory the current one. Updating an archive
 * goes in a fixed order: lock it, open it for reading, then open it for writing by way of a
 * backup, a replacement beside it, or in place. While a replacement is pending, close() only sets
 * finished volumes aside in new_volumes_, and commit_archive() gives them their names.
 */
#include "services/file_services.h"

#include <algorithm>
#include <string>

#include "host/directory_guard.h"
#include "services/program_exit.h"

namespace zop::services {

namespace {

using host::kSeeEverything;
constexpr std::string_view kCreatingNotice = "  - Creating...";
constexpr std::string_view kCantChangeDirectory = "\r\nCan't change directory ";
// Backup extensions: "BAK", then "BK1", "BK2", ... counting the last
// character up through the character codes, until this one.
constexpr char kLastBackupCharacter = '~';

}  // namespace

// Enters a record's directory for one host operation and returns to the
// directory the drive had, whatever the outcome.
class FileServices::DirectoryVisit {
 public:
  DirectoryVisit(FileServices& services, const host::NameRecord& name) {
    std::string_view path = name.path_text();
    // A name without a path is looked up in the drive's current directory, so nothing is entered
    // and no guard is needed.
    if (path.empty()) return;
    // A break or an Abort during the walk leaves this constructor; the guard,
    // made already, still takes the drive back, or the exit sequence would
    // look for the work files in the directory the walk reached.
    guard_.emplace(services.host_, name.drive);
    services.change_directory(path, name.drive, name);
  }

 private:
  std::optional<host::DirectoryGuard> guard_;
};

FileServices::FileServices(host::Host& host, Console& console, ArchiveSettings& settings,
                           EntryChecksum& checksum, bool& failure_mark)
    : host_(host),
      console_(console),
      settings_(settings),
      checksum_(checksum),
      failure_mark_(failure_mark),
      current_source_(&archive_source),
      current_destination_(&archive_destination) {}

// open_as_source() and create() move these pointers and leave them there. This puts both back on
// the archive records for the methods that go by the current file, such as close_with_date().
void FileServices::reset_current_files() {
  current_source_ = &archive_source;
  current_destination_ = &archive_destination;
}

// The message is printed once, the question until the answer is one of the three. The end of input
// counts as Abort, and so does assume_yes, for which ask() returns "a" without reading a key;
// neither can keep this loop running. Ignore sets the failure mark here, so callers need not.
Recovery FileServices::recover(std::string_view message, const host::NameRecord& name) {
  console_.text(message);
  console_.file_name(name);
  console_.line_end();
  for (;;) {
    Answer answer = console_.ask(kRetryQuestion, AtEndOfInput::kAbort);
    if (answer.empty) continue;
    switch (answer.key) {
      case 'r':
        return Recovery::kRetry;
      case 'i':
        failure_mark_ = true;
        return Recovery::kIgnore;
      case 'a':
        error_exit();
      default:
        break;
    }
  }
}

// --- Directories -------------------------------------------------------------

bool FileServices::change_directory(std::string_view path, uint8_t drive,
                                    const host::NameRecord& for_file) {
  if (path.empty()) return true;
  std::string whole(path);
  // "\DIR\" becomes "\DIR"; a lone "\" is the root and keeps its backslash.
  if (whole.size() > 1 && whole.back() == '\\') whole.pop_back();
  // Compared by address, not by content: a copy of the record with the same name does not count.
  // Callers have to pass the record itself through, as DirectoryVisit does.
  const bool no_links = &for_file == links_refused_for_;
  // The whole path is tried in one step first; the walk, with its messages and new directories,
  // starts only when that fails.
  if (enter(drive, whole, no_links)) return true;
  return walk_and_create(whole, drive, for_file, no_links);
}

bool FileServices::enter(uint8_t drive, const std::string& path, bool no_links) {
  if (no_links && path.front() != '\\') return host_.change_directory_below(drive, path);
  return host_.change_directory(drive, path);
}

// Takes "\A\B" as the root, then "A", then "B", each entered from the directory reached before. If
// "B" cannot be entered on drive C, the notice names "C:\A\B", the path up to and including that
// level. A level given up by Ignore makes the result false.
bool FileServices::walk_and_create(std::string_view path, uint8_t drive,
                                   const host::NameRecord& for_file, bool no_links) {
  std::string shown_prefix;
  if (drive != 0) shown_prefix = {host::drive_letter(drive), ':'};
  bool reached = true;
  size_t start = 0;
  if (path.front() == '\\') {
    host_.change_directory(drive, "\\");
    start = 1;
  }
  while (start < path.size()) {
    // The last level has no backslash after it; find() then gives npos, which min() cuts to the
    // path's length, and the loop ends after this round.
    size_t end = std::min(path.find('\\', start), path.size());
    std::string level(path.substr(start, end - start));
    if (!enter(drive, level, no_links)) {
      console_.text(kCantChangeDirectory);
      console_.outside_text(shown_prefix + std::string(path.substr(0, end)));
      console_.text(kCreatingNotice);
      if (!create_level(drive, level, for_file, no_links)) reached = false;
    }
    start = end + 1;
  }
  console_.line_end();
  return reached;
}

bool FileServices::create_level(uint8_t drive, const std::string& level,
                                const host::NameRecord& for_file, bool no_links) {
  for (;;) {
    // The directory may exist already (a retry after a failed change into
    // it): one change after the attempt to make it, whatever that gave.
    host_.make_directory(drive, level);
    if (enter(drive, level, no_links)) return true;
    if (recover(kCantCreateDirectory, for_file) == Recovery::kIgnore) return false;
    console_.text(kCreatingNotice);
  }
}

// --- Opening and closing -----------------------------------------------------

std::unique_ptr<host::File> FileServices::open_in_directory(FileRecord& record,
                                                            host::OpenMode mode) {
  // The visit has to outlive the open() call: the result is made first, and only then does the
  // destructor take the drive back.
  DirectoryVisit visit(*this, record.name);
  return host_.open(record.name.drive, record.name.dos_name(), mode);
}

void FileServices::take_open_file(FileRecord& record, std::unique_ptr<host::File> file) {
  record.size_on_disk = file->size();
  // A size the host cannot tell leaves size_on_disk unset, while size counts from 0.
  record.size = record.size_on_disk.value_or(0);
  record.file = std::move(file);
  record.position = 0;
  record.open = true;
}

// Gives up what the record had open before the first attempt, so after an Ignore (false) the
// record is closed rather than still on its former file.
bool FileServices::open_with_message(FileRecord& record, host::OpenMode mode,
                                     std::string_view message) {
  console_.check_break();
  close_quietly(record);
  for (;;) {
    std::unique_ptr<host::File> file = open_in_directory(record, mode);
    if (file) {
      take_open_file(record, std::move(file));
      return true;
    }
    if (recover(message, record.name) == Recovery::kIgnore) return false;
  }
}

bool FileServices::open(FileRecord& record, host::OpenMode mode) {
  // The new archive being written beside the old one is opened again as it is.
  if (&record == &archive_destination && replacement_pending_ &&
      record.volume < new_volumes_.size() && new_volumes_[record.volume].file) {
    // close() set this file aside; the move takes it out again, so the slot is empty until the
    // next close(). Reading or writing starts over at position 0.
    take_open_file(record, std::move(new_volumes_[record.volume].file));
    return true;
  }
  // The archive opens at its first volume, wherever an earlier walk ended.
  if (&record == &archive_source && record.volume != 0) {
    record.name.extension = first_source_extension_;
  }
  bool opened = open_with_message(record, mode, kCantOpenSource);
  if (&record == &archive_source) start_source_volumes();
  return opened;
}

bool FileServices::open_as_source(FileRecord& record) {
  current_source_ = &record;
  return open(record);
}

bool FileServices::create(FileRecord& record, uint8_t attribute, host::CreateMode mode) {
  console_.check_break();
  close_quietly(record);
  current_destination_ = &record;
  record.position = 0;
  record.size = 0;
  record.size_on_disk.reset();
  // A device record is open without a file. write() therefore looks at the device before it looks
  // at record.file, and close() takes the missing file as success.
  if (record.device != DeviceMode::kNone) {
    record.name.set_name(record.device == DeviceMode::kConsole ? "CON" : "NUL");
    if (record.device == DeviceMode::kConsole) console_.line_end();
    // The answer that stopped the display held for the previous file only.
    console_display_stopped_ = false;
    record.open = true;
    return true;
  }
  for (;;) {
    std::unique_ptr<host::File> file;
    {
      // The block ends the visit before recover() asks, so the drive is back in its own directory
      // during the question, and a retry enters the path anew.
      DirectoryVisit visit(*this, record.name);
      file = host_.create(record.name.drive, record.name.dos_name(), mode, attribute);
    }
    if (file) {
      record.file = std::move(file);
      record.size_on_disk = 0;
      record.open = true;
      if (&record == &archive_source) start_source_volumes();
      return true;
    }
    if (recover(kCantOpenDestination, record.name) == Recovery::kIgnore) return false;
  }
}

// Closing a record that is not open succeeds, so a second close does no harm. False comes only
// from a failure answered Ignore, and then the record is closed all the same.
bool FileServices::close(FileRecord& record) {
  if (!record.open) return true;
  record.open = false;
  if (!record.file) return true;
  if (&record == &archive_destination && replacement_pending_) {
    // The index is the volume number; growing the vector may leave empty slots before it, which
    // place_new_volumes() passes over.
    if (new_volumes_.size() <= record.volume) new_volumes_.resize(record.volume + 1);
    new_volumes_[record.volume].file = std::move(record.file);  // the commit puts it in place
    return true;
  }
  bool closed = true;
  while (!record.file->close()) {
    if (recover(kCantClose, record.name) == Recovery::kIgnore) {
      closed = false;
      break;
    }
  }
  record.file.reset();
  return closed;
}

void FileServices::close_quietly(FileRecord& record) {
  // A new archive not yet committed is dropped unclosed: the old one stays.
  if (&record == &archive_destination && replacement_pending_) {
    // All volumes set aside go, not just the open one: using close_quietly() on
    // archive_destination before commit_archive() gives up the whole replacement.
    replacement_pending_ = false;
    new_volumes_.clear();
    record.file.reset();
    record.open = false;
    return;
  }
  // The result of the close is not looked at and no question is asked; the record is about to be
  // used for something else.
  if (record.file) record.file->close();
  record.file.reset();
  record.open = false;
}

bool FileServices::date_open_archive(std::optional<host::DosStamp> wanted) {
  FileRecord& record = archive_destination;
  if (settings_.multi_volume || replacement_pending_ || !record.open || !record.file) return false;
  // A write of no bytes cuts the file at the record's position, so whatever a longer old archive
  // had behind it goes before the stamp is given.
  write(record, nullptr, 0);
  if (!record.file) return false;
  const host::DosStamp stamp = wanted.value_or(host_.now());
  record.file->set_stamp(stamp);
  if (!record.file->apply_stamp_now()) return false;
  archive_stamp_given_ = stamp;
  return true;
}

// Cuts the current destination at its position, stamps it (with the host's present time when no
// stamp is wanted) and closes it. With a pending replacement the close sets the file aside, stamp
// included, for the commit.
bool FileServices::close_with_date(std::optional<host::DosStamp> wanted) {
  FileRecord& record = *current_destination_;
  write(record, nullptr, 0);
  if (record.file) {
    const host::DosStamp stamp = wanted.value_or(host_.now());
    record.file->set_stamp(stamp);
    if (&record == &archive_destination) archive_stamp_given_ = stamp;
  }
  return close(record);
}

// Uses the file the record has open, or opens it for this one job and closes it again without
// marking the record open. When it cannot be opened, nothing changes; no question is asked about
// the size or the stamp.
void FileServices::cut_archive_back(uint64_t size, host::DosStamp stamp) {
  FileRecord& record = archive_destination;
  std::unique_ptr<host::File> reopened;
  host::File* file = record.file.get();
  if (file == nullptr) {
    reopened = open_in_directory(record, host::OpenMode::kReadWrite);
    file = reopened.get();
  }
  if (file == nullptr) return;
  file->set_size(size);
  record.size = record.position = size;
  // The outcome of set_size() is not checked, so the size on disk counts as unknown; the next
  // truncate() then sets it instead of skipping the step.
  record.size_on_disk.reset();
  file->set_stamp(stamp);
  file->apply_stamp_now();
  if (reopened) reopened->close();
}

// --- Names ---------------------------------------------------------------------

bool FileServices::remove(const host::NameRecord& name) {
  console_.check_break();
  return remove_retrying(name);
}

bool FileServices::remove_if_found(const host::NameRecord& name, uint8_t attribute_mask) {
  console_.check_break();
  host::Host::Removal removal;
  {
    DirectoryVisit visit(*this, name);
    removal = host_.remove_found(name.drive, name.dos_name(), attribute_mask);
  }
  // Every outcome but a failure settles the matter without a question, and only an actual removal
  // gives true. After a failure, Retry goes on with the plain removal, which takes no attribute
  // mask.
  if (removal != host::Host::Removal::kFailed) return removal == host::Host::Removal::kRemoved;
  if (recover(kCantDelete, name) == Recovery::kIgnore) return false;
  return remove_retrying(name);
}

bool FileServices::remove_retrying(const host::NameRecord& name) {
  for (;;) {
    bool removed;
    {
      DirectoryVisit visit(*this, name);
      removed = host_.remove(name.drive, name.dos_name());
    }
    if (removed) return true;
    if (recover(kCantDelete, name) == Recovery::kIgnore) return false;
  }
}

// Copies a whole file into memory. One that does not open, has no change stamp, is larger than
// `limit` or ends early gives nullopt, and recover() is not asked about it. An empty file gives an
// empty copy.
std::optional<FileServices::ReadAhead> FileServices::read_ahead(const host::NameRecord& name,
                                                                uint64_t limit, bool keep_open) {
  std::unique_ptr<host::File> file;
  {
    DirectoryVisit visit(*this, name);
    file = host_.open(name.drive, name.dos_name(), host::OpenMode::kRead);
  }
  if (!file) return std::nullopt;
  // Taken before the first byte is read: it sets the size of the buffer, and a change made during
  // the reading is not hidden in it.
  const std::optional<host::ChangeStamp> stamp = file->change_stamp();
  if (!stamp || stamp->size > limit) return std::nullopt;
  ReadAhead copy{std::vector<uint8_t>(static_cast<size_t>(stamp->size)), *stamp, nullptr};
  size_t done = 0;
  while (done < copy.bytes.size()) {
    const size_t got = file->read_at(done, copy.bytes.data() + done, copy.bytes.size() - done);
    if (got == 0) return std::nullopt;
    done += got;
  }
  if (keep_open) copy.file = std::move(file);
  return copy;
}

bool FileServices::adopt(FileRecord& record, std::unique_ptr<host::File>& held,
                         const host::DirEntry& found) {
  // An unknown identity never matches. The test comes before anything is closed, so on false both
  // the record and `held` are as they were.
  if (!held || !found.identity.known() || held->identity() != found.identity) return false;
  console_.check_break();
  close_quietly(record);
  take_open_file(record, std::move(held));
  return true;
}

bool FileServices::remove_quietly(const host::NameRecord& name) {
  DirectoryVisit visit(*this, name);
  return host_.remove(name.drive, name.dos_name());
}

bool FileServices::rename_to_backup(const host::NameRecord& name, char second, char third) {
  bool linked = false;
  return back_up(name, {'B', second, third}, linked);
}

// A link is tried first, since it leaves the file reachable under its old name too, with no moment
// at which that name is gone. Where no link can be made, the rename takes the old name away.
// `linked` tells the caller which of the two states it has.
bool FileServices::back_up(const host::NameRecord& name, const Extension& extension, bool& linked) {
  host::NameRecord renamed = name;
  renamed.extension = extension;
  DirectoryVisit visit(*this, name);
  linked = host_.link(name.drive, name.dos_name(), renamed.dos_name());
  return linked || host_.rename(name.drive, name.dos_name(), renamed.dos_name());
}

bool FileServices::rename_extension(const host::NameRecord& name, const Extension& extension) {
  host::NameRecord renamed = name;
  renamed.extension = extension;
  DirectoryVisit visit(*this, name);
  return host_.rename(name.drive, name.dos_name(), renamed.dos_name());
}

std::optional<host::DirEntry> FileServices::find(const host::NameRecord& name,
                                                 uint8_t attribute_mask) {
  console_.check_break();
  DirectoryVisit visit(*this, name);
  return host_.find(name.drive, name.dos_name(), attribute_mask);
}

std::unique_ptr<host::Search> FileServices::find_first(const host::NameRecord& name,
                                                       uint8_t attribute_mask) {
  console_.check_break();
  DirectoryVisit visit(*this, name);
  auto pattern = name.directory_name();
  return host_.find_first(name.drive, pattern.data(), attribute_mask);
}

// --- Transfers -------------------------------------------------------------------

size_t FileServices::read(FileRecord& record, uint8_t* buffer, size_t count) {
  console_.check_break();
  // The limit is a budget for reads from the archive: with 100 left, reads of 64 bytes get 64,
  // then 36, then 0, whatever the file still holds.
  if (&record == &archive_source && entry_data_limit_) {
    count = static_cast<size_t>(std::min<uint64_t>(count, *entry_data_limit_));
    *entry_data_limit_ -= count;
  }
  if (&record == &archive_source && settings_.multi_volume) return read_volumes(buffer, count);
  return read_file(record, buffer, count);
}

size_t FileServices::read_file(FileRecord& record, uint8_t* buffer, size_t count) {
  if (!record.file) return 0;
  size_t done = 0;
  while (done < count) {
    size_t got = record.file->read_at(record.position, buffer + done, count - done);
    record.position += got;
    done += got;
    if (done == count) break;
    // A short read is the end of the file if the position has reached its size, otherwise a
    // failure to ask about. An unknown size counts as 0 and so ends the reading without a
    // question.
    if (record.position >= record.file->size().value_or(0)) {  // the end of the file
      if (&record == &archive_source) note_end_of_single_volume();
      break;
    }
    // Retry goes on from the advanced position and keeps the bytes already in the buffer.
    if (recover(kCantRead, record.name) == Recovery::kIgnore) break;
  }
  return done;
}

// For callers that cannot use part of a record: the end of the file and an ignored read failure
// both take the error exit, so on return the buffer holds all `count` bytes.
void FileServices::read_exactly(uint8_t* buffer, size_t count) {
  if (read(buffer, count) == count) return;
  console_.text(kCantReadRecord);
  console_.file_name(current_source_->name);
  console_.line_end();
  error_exit();
}

size_t FileServices::write(FileRecord& record, const uint8_t* buffer, size_t count) {
  console_.check_break();
  if (&record == &archive_destination) archive_write_count += static_cast<uint32_t>(count);
  switch (record.device) {
    case DeviceMode::kNull:
      return count;
    case DeviceMode::kConsole:
      // The full count is returned even when the display has been stopped, so the caller works
      // through the rest of the entry as usual; nothing more is shown until create() starts the
      // next file.
      if (!console_paging_) {
        host_.write_raw(buffer, count);
      } else if (!console_display_stopped_ && !console_.paged_write(buffer, count)) {
        console_display_stopped_ = true;
      }
      return count;
    case DeviceMode::kNone:
      break;
  }
  if (!record.file) return 0;
  const bool volumes = &record == &archive_destination && settings_.multi_volume;
  // Here 0 is the normal result of a cut, not a sign of failure. With volumes, the ones after the
  // current volume belong to the old archive and go as well.
  if (count == 0) {
    truncate(record);
    if (volumes) discard_volumes_after_current();
    return 0;
  }
  if (volumes) return write_volumes(buffer, count);
  return write_file(record, buffer, count);
}

void FileServices::truncate(FileRecord& record) {
  if (!record.file) return;
  // The archive's size is set after each entry and again as it is dated: a
  // file of that size already is left alone.
  const bool known = &record == &archive_destination && !settings_.multi_volume;
  // An unset size_on_disk equals no position, so an unknown size leads to the set_size() below.
  if (known && record.size_on_disk == record.position) {
    record.size = record.position;
    return;
  }
  record.size_on_disk = record.position;
  while (!record.file->set_size(record.position)) {
    if (recover(kCantWrite, record.name) == Recovery::kIgnore) {
      record.size_on_disk.reset();
      break;
    }
  }
  record.size = record.position;
}

void FileServices::fatal(std::string_view message, const host::NameRecord& name) {
  console_.message_and_file_name(message, name);
  error_exit();
}

size_t FileServices::write_file(FileRecord& record, const uint8_t* buffer, size_t count) {
  if (!record.file) return 0;
  // Lengths and positions of the format would wrap past 32 bits.
  if ((&record == &archive_destination || &record == &archive_source) &&
      record.position + count > kLargestArchiveFile) {
    // Checked before the first byte goes out, so a refused write leaves the file as it was.
    fatal(kArchiveTooLarge, record.name);
  }
  size_t done = 0;
  while (done < count) {
    size_t put = record.file->write_at(record.position, buffer + done, count - done);
    record.position += put;
    done += put;
    if (done == count) break;
    if (recover(kCantWrite, record.name) == Recovery::kIgnore) {
      // As if the write had succeeded: what follows lands where it belongs,
      // so the loss stays within these bytes (an entry's data, not the
      // layout of everything after it).
      record.position += count - done;
      done = count;
      record.size_on_disk.reset();
    }
  }
  // Writing inside the file does not shrink it: 20 bytes written at 100 in a file of 500 move the
  // position to 120 and leave the size at 500.
  record.size = std::max(record.size, record.position);
  if (record.size_on_disk) record.size_on_disk = std::max(*record.size_on_disk, record.position);
  return done;
}

size_t FileServices::write_with_checksum(const uint8_t* buffer, size_t count) {
  size_t written = write(buffer, count);
  // The checksum runs over all `count` bytes, whatever was written. That fits write_file(), which
  // counts bytes lost to an Ignore as written.
  if (checksum_on_write) checksum_.update(buffer, count);
  return written;
}

// --- The archive -----------------------------------------------------------------

ArchivePosition FileServices::position_of(const FileRecord& record) {
  // The extension is kept beside the volume number so that a return to another volume can name its
  // file without counting up from the first.
  ArchivePosition position;
  position.volume_ = record.volume;
  position.extension_ = record.name.extension;
  position.offset_ = record.position;
  return position;
}

ArchivePosition FileServices::archive_start() const {
  ArchivePosition position;
  position.extension_ = first_source_extension_;
  return position;
}

ArchivePosition FileServices::archive_read_position() const { return position_of(archive_source); }

// A saved position in another volume closes the open one and opens that.
void FileServices::set_archive_read_position(ArchivePosition position) {
  FileRecord& record = archive_source;
  if (settings_.multi_volume && position.volume_ != record.volume) {
    close(record);
    record.name.extension = position.extension_;
    // Locked before it is opened, and after the extension is set, because lock_volume() tells
    // volumes apart by their extension.
    lock_volume(record.name, position.volume_);
    // Not open(): that would put the first volume's extension back into the record, whose volume
    // number is still the old one here.
    open_with_message(record, host::OpenMode::kRead, kCantOpenSource);
    record.volume = position.volume_;
  }
  record.position = position.offset_;
}

ArchivePosition FileServices::archive_write_position() const {
  return position_of(archive_destination);
}

void FileServices::set_archive_write_position(ArchivePosition position) {
  FileRecord& record = archive_destination;
  // Advanced past a full volume: on after the next one's continuation header.
  while (settings_.multi_volume && position.offset_ > settings_.volume_size) {
    // With volumes of 1000 bytes, offset 1500 becomes 500 plus the header size in the next volume.
    // An offset of exactly 1000 stays, as the end of its volume. The loop needs volumes larger
    // than the header, or the offset would never come down.
    position.offset_ += format::kHeaderSize - settings_.volume_size;
    ++position.volume_;
    position.extension_ = next_volume_extension(position.extension_);
  }
  if (settings_.multi_volume && position.volume_ != record.volume) {
    close_volume(record, false);
    enter_destination_volume(position.volume_, position.extension_);
  }
  record.position = position.offset_;
}

bool FileServices::archive_at_end() {
  // After an ignored failure to open there is no file; calling that the end lets loops over the
  // entries stop.
  if (!archive_source.file) return true;
  if (settings_.multi_volume) return !reach_source_data();
  if (archive_source.position < archive_source.file->size().value_or(0)) return false;
  note_end_of_single_volume();
  return true;
}

void FileServices::note_end_of_single_volume() {
  if (settings_.multi_volume || volumes_follow_checked_) return;
  // Both read_file() and archive_at_end() come here, possibly many times at the same end; the flag
  // is set before the search so that the notice is not repeated.
  volumes_follow_checked_ = true;
  host::NameRecord next = archive_source.name;
  next.extension = next_volume_extension(next.extension);
  if (!find(next, kSeeEverything)) return;
  console_.text(kVolumesFollow);
  console_.outside_text(next.dos_name());
  console_.text(kVolumesFollowEnd);
  console_.line_end();
  failure_mark_ = true;
}

void FileServices::open_archive_for_update() {
  archive_lock_mode = host::LockMode::kExclusive;
  // The lock comes before the look at the directory, so the entry found is that of an archive
  // already held. Locking may itself create a missing file, which find() then reports;
  // created_for_lock keeps it from being taken for an old archive.
  const bool created_for_lock = lock_archive(true);
  std::optional<host::DirEntry> existing = find(archive_source.name, kSeeEverything);
  if (existing && !created_for_lock) {
    archive_stamp_before_run = existing->stamp;
    open_as_source(archive_source);
    open_archive_for_writing();
    console_.archive_notice("\r\nUpdating", archive_destination.name);
  } else {
    create(archive_source);
    archive_created = true;
    // create() moves the current destination but not the current source, so the source is set
    // here.
    current_source_ = &archive_source;
    open_archive_for_writing();
    console_.archive_notice("\r\nCreating", archive_destination.name);
  }
}

// Chooses how the old archive survives while the new one is written. With a backup, the source
// moves to the backup's name and the destination keeps the archive's own; without one, the new
// archive grows in a replacement file, and the old one stays readable until the commit. Writing in
// place is what remains.
void FileServices::open_archive_for_writing() {
  if (archive_destination.volume != 0) {
    archive_destination.name.extension = first_destination_extension_;
  }
  // A first volume longer than a volume would be overtaken in place: the
  // old archive is read from a backup while the new volumes are written.
  if (settings_.multi_volume) {
    host::NameRecord first = archive_source.name;
    first.extension = first_source_extension_;
    std::optional<host::DirEntry> existing = find(first, kSeeEverything);
    if (existing && existing->size > settings_.volume_size) settings_.backup_archive = true;
  }
  if (settings_.backup_archive && make_backup()) {
    open_as_source(archive_source);
    // The archive, still under its own name as well, is replaced by the new
    // one when that is complete; it is never written through.
    if (!backup_linked_ || !create_replacement_archive()) {
      // The archive's name and the backup are still one file here. Without this removal, create()
      // could empty or overwrite the very bytes that are to be read from the backup.
      if (backup_linked_) remove_quietly(archive_destination.name);
      create(archive_destination);
    }
  } else if (archive_source.size > 0 && create_replacement_archive()) {
    current_destination_ = &archive_destination;
  } else {
    // Reached when the source has no bytes to protect or no replacement could be created beside
    // it; the archive is then written in place.
    open_with_message(archive_destination, host::OpenMode::kReadWrite, kCantOpenDestination);
    current_destination_ = &archive_destination;
  }
  start_destination_volumes();
}

bool FileServices::make_backup() {
  close_quietly(archive_source);
  for (;;) {
    char second = 'A';
    char third = 'K';
    for (;;) {
      if (back_up(archive_source.name, {'B', second, third}, backup_linked_)) {
        host::NameRecord archive = archive_source.name;
        archive_source.name.extension = {'B', second, third};
        // The record now names the backup's first volume. A number left over from an earlier walk
        // would make open() put the extension from before the backup back.
        archive_source.volume = 0;
        backup_archive = archive_source.name;
        if (settings_.multi_volume) rename_backup_volumes(archive, archive_source.name);
        return true;
      }
      if (third == kLastBackupCharacter) break;
      // Tries BAK, BK1, BK2 and so on to BK9, then BK: and the following character codes up to
      // BK~. Any failure moves on to the next name, not only one that is taken; after the last,
      // Retry begins again at BAK.
      third = (second == 'A') ? '1' : static_cast<char>(third + 1);
      second = 'K';
    }
    // No backup name could be used: Ignore rewrites the archive in place.
    if (recover(kCantMakeBackup, archive_source.name) == Recovery::kIgnore) {
      open_as_source(archive_source);
      return false;
    }
  }
}

// --- One writer per archive; rewrites beside the old archive -----------------

bool FileServices::lock_archive(bool create) {
  // The result says whether this call created the file, not whether the lock is held; with a lock
  // already in hand nothing was created.
  if (archive_lock_) return false;
  const host::NameRecord& name = archive_source.name;
  for (;;) {
    host::Host::LockResult result;
    {
      DirectoryVisit visit(*this, name);
      result = host_.lock(name.drive, name.dos_name(), archive_lock_mode, create);
    }
    if (result.lock) {
      archive_lock_ = std::move(result.lock);
      return result.created;
    }
    if (!result.busy) return false;  // missing: opening it reports that
    // Another run holds it: the archive cannot be opened now.
    if (recover(kCantOpenSource, name) == Recovery::kIgnore) return false;
  }
}

std::unique_ptr<host::File> FileServices::create_replacement(const host::NameRecord& name,
                                                             uint32_t volume) {
  std::unique_ptr<host::File> file;
  {
    DirectoryVisit visit(*this, name);
    file = host_.create(name.drive, name.dos_name(), host::CreateMode::kReplacement,
                        host::kAttrArchive);
  }
  if (!file) return nullptr;
  if (new_volumes_.size() <= volume) new_volumes_.resize(volume + 1);
  // The slot keeps the lock and the extension from the beginning. Its file stays null while the
  // record is writing it, until close() moves it in.
  new_volumes_[volume] = NewVolume{nullptr, file->keep_lock(), name.extension};
  return file;
}

bool FileServices::create_replacement_archive() {
  FileRecord& record = archive_destination;
  close_quietly(record);
  new_volumes_.clear();
  std::unique_ptr<host::File> file = create_replacement(record.name, 0);
  if (!file) return false;
  record.file = std::move(file);
  record.position = 0;
  record.size = 0;
  record.size_on_disk = 0;
  record.open = true;
  // Set only once the record has its file: from here on close() sets files aside, and
  // close_quietly() on this record drops the replacement.
  replacement_pending_ = true;
  surplus_after_commit_ = false;
  return true;
}

void FileServices::commit_archive() {
  if (!replacement_pending_) return;
  FileRecord& record = archive_destination;
  // Has to run while replacement_pending_ is still set. With the flag down, close() would close
  // the file directly, and place_new_volumes() would find no file in its slot.
  if (record.file) close(record);
  record.open = false;
  replacement_pending_ = false;
  place_new_volumes();
  new_volumes_.clear();
  if (surplus_after_commit_) {
    surplus_after_commit_ = false;
    // Old volumes beyond the new last one are deleted only after the new ones have been put in
    // place.
    delete_surplus_volumes();
  }
  remove_linked_surplus();
}

void FileServices::remove_linked_surplus() {
  host::NameRecord name = archive_destination.name;
  // Entry volume - 1 belongs to that volume, since the first volume, number 0, is not in this
  // list. If the new archive ends at volume 2 and the list has 4 entries, volumes 3 and 4 are
  // looked at through entries 2 and 3.
  for (uint32_t volume = archive_destination.volume + 1; volume <= backup_volume_linked_.size();
       ++volume) {
    name.extension = next_volume_extension(name.extension);
    // Only a linked volume still has its old name beside the backup's; a renamed one gave it up
    // already.
    if (backup_volume_linked_[volume - 1] && find(name, kSeeEverything)) remove(name);
  }
}

void FileServices::remove_created_empty_archive() {
  if (!archive_created || archive_destination.volume != 0) return;
  const host::NameRecord& name = archive_destination.name;
  std::optional<host::DirEntry> found = find(name, kSeeEverything);
  // The size is read from the directory again, so an archive that has received bytes is kept even
  // though this run created it.
  if (found && found->size == 0) remove_quietly(name);
}

void FileServices::place_new_volumes() {
  host::NameRecord name = archive_destination.name;
  // Every volume is on the disk before the first one takes its name: a
  // failure up to here leaves the old archive whole.
  for (NewVolume& volume : new_volumes_) {
    name.extension = volume.extension;
    while (volume.file && !volume.file->sync()) {
      if (recover(kCantClose, name) == Recovery::kIgnore) return;
    }
  }
  for (size_t index = 0; index < new_volumes_.size(); ++index) {
    NewVolume& volume = new_volumes_[index];
    if (!volume.file) continue;
    name.extension = volume.extension;
    while (!volume.file->close()) {
      // The volumes not yet in place stay as they were.
      if (recover(kCantClose, name) == Recovery::kIgnore) return;
    }
    // The new file holds the name now; its lock takes over from the old one's.
    if (index == 0) {
      // The old lock is let go by this assignment, when the new one is already held, so the
      // archive is locked throughout.
      if (volume.lock) archive_lock_ = std::move(volume.lock);
    } else {
      hold_volume_lock(volume.extension, std::move(volume.lock));
    }
  }
}

// Keeps one lock for each extension: a new lock replaces the one held for the same volume, which
// is thereby released. A null lock changes nothing, so the old one goes on holding.
void FileServices::hold_volume_lock(const Extension& extension,
                                    std::unique_ptr<host::FileLock> lock) {
  if (!lock) return;
  for (auto& [held, old_lock] : volume_locks_) {
    if (held == extension) {
      old_lock = std::move(lock);
      return;
    }
  }
  volume_locks_.emplace_back(extension, std::move(lock));
}

void FileServices::lock_volume(const host::NameRecord& name, uint32_t volume) {
  // The first volume is covered by archive_lock_, which lock_archive() takes.
  if (volume == 0) return;
  for (const auto& [held, lock] : volume_locks_) {
    if (held == name.extension) return;
  }
  for (;;) {
    host::Host::LockResult result;
    {
      DirectoryVisit visit(*this, name);
      result = host_.lock(name.drive, name.dos_name(), archive_lock_mode, false);
    }
    if (result.lock) {
      volume_locks_.emplace_back(name.extension, std::move(result.lock));
      return;
    }
    if (!result.busy) return;  // missing: opening it reports that
    // Another run holds it: the volume cannot be opened now.
    if (recover(kCantOpenSource, name) == Recovery::kIgnore) return;
  }
}

}  // namespace zop::services
