/*
 * Runs the catalogue side of a command: it selects entries into a list, writes the list to a work
 * file, meets the listed entries again and carries entries into the rewritten archive. Two
 * adapters feed the archive reader and the list reader from the file services, and direct copies
 * share the archive's read position with the walk. The list must be filled before
 * finish_selection, which writes it and restarts both readers. After that, matching and carrying
 * work on the entry last read, and finish_rewrite closes the files. Running totals of bytes walked
 * and carried decide whether a prefix still fits in place.
 */
#include "catalogue/catalogue.h"

#include <algorithm>
#include <utility>

#include "catalogue/archive_selection.h"
#include "catalogue/condition_table.h"
#include "services/program_exit.h"
#include "services/volume_names.h"

namespace zop::catalogue {

namespace {

using host::kSeeEverything;
constexpr size_t kCopyPieceSize = 65536;
constexpr std::string_view kWasGarbled = "was garbled";
constexpr std::string_view kWasUngarbled = "was ungarbled (if the password was correct)";

// Damage reports.
constexpr std::string_view kUnreadAfterLast =
    " bytes after the last entry were not read: the archive is damaged (-hr reads on past damage)";
constexpr std::string_view kLastEntryCut = "\r\nThe last entry lacks ";
constexpr std::string_view kBytesMissing =
    " bytes: the archive is cut short or damaged (-hr reads on past damage)";
constexpr std::string_view kSkipped = "\r\nSkipped ";
constexpr std::string_view kDamagedBytesAt = " damaged bytes at offset ";
constexpr std::string_view kMendedSize = "\r\nMended the size field of the entry at offset ";
constexpr std::string_view kRecovered = "\r\nRecovery: ";
constexpr std::string_view kEntriesRecovered = " entries recovered, ";
constexpr std::string_view kEntriesFailed = " failed, ";
constexpr std::string_view kBytesSkipped = " bytes skipped";

}  // namespace

// Builds the pattern as one field, with the extension starting at kBaseLength and no dot between
// the two parts. The path and drive are kept apart from it.
FileSpecification specification_of(const host::NameRecord& name, bool exclusion) {
  FileSpecification specification;
  specification.drive = name.drive;
  std::copy(name.name.begin(), name.name.end(), specification.pattern.begin());
  std::copy(name.extension.begin(), name.extension.end(),
            specification.pattern.begin() + host::kBaseLength);
  specification.kind = exclusion ? SpecificationKind::kExclusion : SpecificationKind::kInclusion;
  specification.path = name.path_text();
  return specification;
}

// The archive source of the pure reader over the file services.
class Catalogue::ArchiveAdapter : public ArchiveSource {
 public:
  explicit ArchiveAdapter(services::FileServices& files) : files_(files) {}

  ArchivePosition start() override { return files_.archive_start(); }
  ArchivePosition position() override { return files_.archive_read_position(); }
  // The position belongs to the file services, so copy_archive_bytes and carry_entry_over read
  // from wherever the last seek or read left it.
  void seek(const ArchivePosition& position) override {
    files_.set_archive_read_position(position);
  }
  bool at_end() override { return files_.archive_at_end(); }
  size_t peek(uint8_t* buffer, size_t count) override {
    ArchivePosition here = files_.archive_read_position();
    size_t got = read_quietly(buffer, count);
    files_.set_archive_read_position(here);
    return got;
  }
  // Only reads made through this method are counted. Bytes that copy_archive_bytes takes straight
  // from the file services do not enter the count.
  size_t read(uint8_t* buffer, size_t count) override {
    size_t got = read_quietly(buffer, count);
    bytes_read_ += got;
    return got;
  }

  // The bytes consumed by reads (not by peeks) since the count was taken.
  uint64_t take_bytes_read() { return std::exchange(bytes_read_, 0); }

 private:
  size_t read_quietly(uint8_t* buffer, size_t count) {
    return files_.read(files_.archive_source, buffer, count);
  }

  services::FileServices& files_;
  uint64_t bytes_read_ = 0;
};

// The list file's reading window over the file services.
class Catalogue::ListAdapter : public ListFileSource {
 public:
  ListAdapter(services::FileServices& files, services::FileRecord& record)
      : files_(files), record_(record) {}

  void seek(uint64_t offset) override { record_.position = offset; }
  size_t read(uint8_t* buffer, size_t count) override {
    return files_.read(record_, buffer, count);
  }

  // The whole file anew.
  void replace_contents(const std::string& bytes) {
    // Contents shorter than the old ones would leave old lines behind, so the write from position
    // 0 is followed by one of no bytes at the new end.
    record_.position = 0;
    files_.write(record_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    files_.write(record_, nullptr, 0);  // the file ends here
  }

  // One byte at `offset`, in place; the read position stays where it was.
  void write_byte(uint64_t offset, uint8_t byte) {
    // The list reader reads through the same record, so a position left after the mark would make
    // its next read start in the wrong place.
    uint64_t saved = record_.position;
    record_.position = offset;
    files_.write(record_, &byte, 1);
    record_.position = saved;
  }

 private:
  services::FileServices& files_;
  services::FileRecord& record_;
};

Catalogue::Catalogue(const Context& context)
    : context_(context), archive_(std::make_unique<ArchiveAdapter>(context.files)) {}

// Defaulted here because the adapters are complete types only in this file, and deleting them
// through their owning pointers needs that.
Catalogue::~Catalogue() = default;

// --- The archive walk ---------------------------------------------------------

void Catalogue::open_archive() {
  services::FileServices& files = context_.files;
  // The stamp is taken before the run writes anything, for rewritten_archive_stamp to give back
  // under -k. If the archive is not found, the stamp field keeps its value.
  if (auto found = files.find(files.archive_source.name, kSeeEverything)) {
    files.archive_stamp_before_run = found->stamp;
  }
  files.lock_archive();
  files.open_as_source(files.archive_source);
  restart();
}

// Makes a new reader from the settings as they are now and puts the position and both byte totals
// back to the start. Damage noted by the old reader is lost with it, so it has to be copied out
// beforehand.
void Catalogue::restart() {
  reader_.emplace(*archive_, context_.settings.full_drive_info);
  recovering_ = context_.settings.recover;
  if (recovering_) {
    // The search and its verifier are built once and outlive later restarts, so decoding settings
    // changed afterwards do not reach them. They work on a copy with solid turned off, while
    // entry_checks_out uses the decoding settings unchanged.
    if (!search_) {
      VerifierSettings verifying = decoding_;
      verifying.solid = false;
      verifier_ = std::make_unique<EntryVerifier>(std::move(verifying));
      search_ = std::make_unique<EntrySearch>(*verifier_);
    }
    reader_->set_recovery(search_.get());
  }
  header_position_ = next_position_ = context_.files.archive_start();
  context_.files.set_archive_read_position(header_position_);
  bytes_walked_ = bytes_carried_ = 0;
}

void Catalogue::report_truncated_header() {
  services::Console& console = context_.console;
  console.text(services::kCantReadRecord);
  console.file_name(context_.files.archive_source.name);
  console.line_end();
  services::error_exit();
}

EntryRead Catalogue::read_next_entry() {
  if (!reader_) restart();
  context_.files.clear_entry_data_limit();
  // Throws away the count left from earlier reads, so that the sum below covers only the prefixes
  // and header of this entry.
  archive_->take_bytes_read();
  switch (reader_->read_next_entry()) {
    case ReadResult::kEnd:
      return EntryRead::kEnd;
    case ReadResult::kTruncatedHeader:
      // The report ends in error_exit, so the run stops here and does not go on into the next
      // case.
      report_truncated_header();
    case ReadResult::kEntry:
      break;
  }
  header_position_ = reader_->header_position();
  // The entry size includes its header, which must therefore not be counted twice. With a 12-byte
  // prefix, a 28-byte header and an entry size of 128, 40 bytes were read and the total grows by
  // 40 - 28 + 128 = 140.
  next_position_ = reader_->next_position();
  // The prefixes and the header were read; the data follows.
  bytes_walked_ += archive_->take_bytes_read() - format::kHeaderSize + reader_->header().entry_size;
  return EntryRead::kEntry;
}

void Catalogue::report_damage(uint64_t recovered, uint64_t failed) {
  services::Console& console = context_.console;
  auto count = [&](uint64_t value) { console.text(std::to_string(value)); };
  if (damage_.unread_after_last > 0) {
    console.text("\r\n");
    count(damage_.unread_after_last);
    console.text(kUnreadAfterLast);
  }
  // An entry that goes on in a volume file not read (no -v, or a later
  // volume named directly) is no damage.
  if (damage_.missing_after_last > 0) {
    // The missing bytes are dropped from the damage if a file with the next volume's extension
    // exists. This has to happen before damage_.any() is asked below, or an ordinary volume set
    // would mark the run as failed.
    host::NameRecord next = context_.files.archive_source.name;
    next.extension = services::next_volume_extension(next.extension);
    if (context_.files.find(next, kSeeEverything)) damage_.missing_after_last = 0;
  }
  if (damage_.missing_after_last > 0) {
    console.text(kLastEntryCut);
    count(damage_.missing_after_last);
    console.text(kBytesMissing);
  }
  for (const Gap& gap : damage_.gaps) {
    console.text(kSkipped);
    count(gap.length);
    console.text(kDamagedBytesAt);
    count(gap.offset);
  }
  for (uint64_t offset : damage_.mended) {
    console.text(kMendedSize);
    count(offset);
  }
  if (recovering_) {
    console.text(kRecovered);
    count(recovered);
    console.text(kEntriesRecovered);
    count(failed);
    console.text(kEntriesFailed);
    // This is the sum of the gap lengths alone: gaps of 40 and 10 bytes give 50. Mended entries
    // add nothing to it.
    count(damage_.bytes_skipped());
    console.text(kBytesSkipped);
  }
  if (damage_.any() || recovering_) console.line_end();
  // Recovery that met no damage still prints its summary but leaves the failure flag alone. The
  // count of failed entries does not set the flag here either.
  if (damage_.any()) context_.failure = true;
}

bool Catalogue::entry_checks_out() {
  // Built at the first check from the decoding settings of that moment, and separate from the
  // verifier that the recovery search uses.
  if (!checker_) checker_ = std::make_unique<EntryVerifier>(decoding_);
  return reader_->current_entry_checks_out(*checker_);
}

// Uses the position saved by the last read_next_entry, or the archive's start right after a
// restart.
void Catalogue::rewind_to_header() { context_.files.set_archive_read_position(header_position_); }

const format::EntryHeader& Catalogue::header() const { return reader_->header(); }
std::string_view Catalogue::entry_path() const { return reader_->entry_path(); }
uint8_t Catalogue::entry_drive() const { return reader_->entry_drive(); }

ArchiveReader& Catalogue::reader() {
  if (!reader_) restart();
  return *reader_;
}

// --- Selection ----------------------------------------------------------------

SelectionList& Catalogue::list() {
  // The list is built at its first use and keeps the settings and mark pattern it finds then.
  // Anything that must influence it has to be set before the first call.
  if (!list_) {
    const CatalogueSettings& settings = context_.settings;
    SelectionListSettings list_settings;
    list_settings.skip_names = settings.skip_names;
    list_settings.take_names = settings.take_names;
    list_settings.keep_doubled_names = settings.keep_doubled_names;
    list_settings.marks = mark_pattern_;
    list_settings.capacity = settings.list_capacity;
    list_.emplace(list_settings);
  }
  return *list_;
}

void Catalogue::select_from_archive(const SelectionStyle& style) {
  open_archive();
  if (style.announce) {
    context_.console.archive_notice(kProcessingNotice, context_.files.archive_destination.name);
  }
  std::vector<FileSpecification> specifications;
  // Going through the names can still change the settings, so all specifications are collected
  // before the settings are read.
  while (context_.names.next()) {
    specifications.push_back(specification_of(context_.names.name(), context_.names.exclusion()));
  }
  // The settings after the last option apply to every specification.
  const CatalogueSettings& settings = context_.settings;
  ArchiveSelectionSettings selection;
  selection.search_attributes = settings.search_attributes;
  selection.recurse_base = settings.recurse_base;
  selection.recurse_specified = settings.recurse_specified;
  selection.full_drive_info = settings.full_drive_info;
  selection.extract_family = style.extract_family;
  // Must come before the call of list() below, which copies the pattern into the new list.
  mark_pattern_ = style.marks;
  // The reader made by open_archive may hold settings that later options have changed, so a new
  // one is made before the walk.
  restart();
  if (catalogue::select_from_archive(*reader_, specifications, selection, list()) ==
      WalkResult::kTruncatedHeader) {
    report_truncated_header();
  }
  // A full list ends the selection there: the entries after it are not
  // worked on, and the run does not end as if they were.
  if (list().full()) context_.failure = true;
  // An entry whose name the list file cannot hold is named, and counts as
  // not processed.
  for (const std::string& unlisted : list().unlisted()) {
    context_.console.text(kUnlistedEntry);
    context_.console.outside_text(unlisted);
    context_.console.line_end();
    context_.failure = true;
  }
  // finish_selection restarts the reader, which would discard the damage found by this walk.
  damage_ = reader_->damage();
  // Nothing came through the damage: say what was passed over first.
  if (recovering_ && list().empty()) report_damage(0, 0);
  finish_selection();
}

AddResult Catalogue::add_line(uint8_t drive, std::string_view path, const format::EntryName& name,
                              SpecificationKind kind) {
  return list().add_line(drive, path, name, kind);
}

void Catalogue::end_if_nothing_selected() {
  if (list().empty()) services::immediate_exit(std::string(kNothingToDo));
}

size_t Catalogue::line_count() const { return list_ ? list_->line_count() : 0; }

namespace {

// The key under which a line's entry is looked up: its path and its name.
std::string entry_key(std::string_view path, const format::EntryName& name) {
  // The zero byte keeps the two parts apart: path "AB" with name "C" gives a different key from
  // path "A" with name "BC".
  std::string key(path);
  key += '\0';
  key.append(name.begin(), name.end());
  return key;
}

}  // namespace

// Looks the entry up in an index from path and name to line numbers, then lets line_matches_entry
// decide on the drive. Lines that differ only in drive share a key, and the lowest matching line
// number is returned.
std::optional<size_t> Catalogue::find_line_of_entry() const {
  if (!list_) return std::nullopt;
  const std::vector<std::string>& lines = list_->lines();
  // The index is rebuilt only when the number of lines has changed. A line altered in place,
  // without a change in number, would not be noticed.
  if (indexed_lines_ != lines.size()) {
    lines_by_entry_.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
      const ListedFile file = parse_list_line(lines[i]);
      lines_by_entry_[entry_key(file.path, file.name)].push_back(i);
    }
    indexed_lines_ = lines.size();
  }
  const auto found = lines_by_entry_.find(entry_key(reader_->entry_path(), reader_->header().name));
  if (found == lines_by_entry_.end()) return std::nullopt;
  for (size_t i : found->second) {
    if (line_matches_entry(parse_list_line(lines[i]), *reader_, reader_->full_path_mode())) {
      return i;
    }
  }
  return std::nullopt;
}

// Marks are numbered from 1, and a line index or mark out of range throws. The change is kept
// beside the list and reaches the file in finish_selection, so a call after that has no effect on
// the written list.
void Catalogue::set_list_mark(size_t line_index, int mark, bool on) {
  const std::string& line = list().lines().at(line_index);
  auto [place, fresh] = mark_overrides_.try_emplace(line_index);
  // The first change to a line copies all its present marks, so that switching mark 2 leaves marks
  // 1 and 3 as they were.
  if (fresh) {
    std::copy_n(line.end() - static_cast<ptrdiff_t>(kLineTailSize), kMarkCount,
                place->second.begin());
  }
  place->second.at(static_cast<size_t>(mark - 1)) = on ? kMarkOn : kMarkOff;
}

// Writes all lines with their changed marks to a work file and opens it again for reading and
// writing, as mark_line later writes single bytes into it. Nothing is written when the list is
// empty, because the run ends first.
void Catalogue::finish_selection() {
  end_if_nothing_selected();
  services::FileServices& files = context_.files;
  std::string bytes;
  const std::vector<std::string>& lines = list_->lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (auto marks = mark_overrides_.find(i); marks != mark_overrides_.end()) {
      // The marks stand at the beginning of the line's tail, so only those characters are replaced
      // and the line keeps its length.
      std::copy(marks->second.begin(), marks->second.end(),
                line.end() - static_cast<ptrdiff_t>(kLineTailSize));
    }
    bytes += line;
  }
  services::FileRecord& record = context_.work_files.create(services::WorkFileKind::kListOutput);
  files.write(record, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  written_list_ = std::move(bytes);
  files.close(record);
  files.set_current_destination(files.archive_destination);
  files.open(record, host::OpenMode::kReadWrite);
  list_file_ = std::make_unique<ListAdapter>(files, record);
  restart_list();
  restart();
}

// --- The list file ------------------------------------------------------------

void Catalogue::note_host_name(uint8_t drive, std::string_view path, const format::EntryName& name,
                               std::string host_path) {
  std::string line = list().build_line(drive, path, name);
  // The tail holds the marks, which may change before the name is looked up. Cutting it off gives
  // a key that still fits the line in keep_host_names; a second note for the same line replaces
  // the first.
  line.resize(line.size() - kLineTailSize);
  host_names_[line] = std::move(host_path);
}

// Reads the whole list file back and puts each noted host path between the marks and the line end.
// Reading from the file keeps marks that mark_line wrote after the list was created.
void Catalogue::keep_host_names() {
  if (host_names_.empty() || !list_file_) return;
  std::string bytes;
  list_file_->seek(0);
  uint8_t buffer[4096];
  while (size_t got = list_file_->read(buffer, sizeof buffer)) {
    bytes.append(reinterpret_cast<const char*>(buffer), got);
  }
  std::string kept;
  size_t start = 0;
  while (start < bytes.size()) {
    // A last line without a newline is taken to the end of the data: with 10 bytes and no newline
    // found, min gives 9 and end becomes 10.
    const size_t end = std::min(bytes.find('\n', start), bytes.size() - 1) + 1;
    std::string line = bytes.substr(start, end - start);
    start = end;
    if (line.size() >= kLineTailSize && line.ends_with(kLineEnd)) {
      const auto host = host_names_.find(line.substr(0, line.size() - kLineTailSize));
      if (host != host_names_.end()) line.insert(line.size() - kLineEnd.size(), host->second);
    }
    kept += line;
  }
  list_file_->replace_contents(kept);
}

// One call spends one list line, since the inner loop is left only by returning. For lines B and D
// over entries A, B, C, D, the first call passes A and returns at B, and the second passes C and
// returns at D.
EntryRead Catalogue::next_selected_entry() {
  while (next_list_line()) {
    for (;;) {
      if (read_next_entry() == EntryRead::kEnd) return EntryRead::kEnd;
      if (list_line_matches_entry()) return EntryRead::kEntry;
    }
  }
  return EntryRead::kEnd;
}

// The parsed line stays in listed_ for list_line_matches_entry until the next line is taken.
// Before finish_selection there is no list reader and the answer is false.
bool Catalogue::next_list_line() {
  if (!list_reader_ || !list_reader_->next_line()) return false;
  listed_ = parse_list_line(list_reader_->line());
  return true;
}

uint8_t Catalogue::list_mark(int k) const {
  return list_reader_ ? list_reader_->mark(k) : kMarkOff;
}

bool Catalogue::list_line_matches_entry() const {
  return line_matches_entry(listed_, *reader_, reader_->full_path_mode());
}

void Catalogue::restart_list() {
  if (list_file_) list_reader_.emplace(*list_file_);
}

void Catalogue::mark_line(int k, uint8_t mark) {
  if (!list_reader_) return;
  // The list reader supplies the offset of the mark, and the byte is changed in the file without
  // moving the reader's position.
  list_file_->write_byte(list_reader_->mark_line(k), mark);
}

// --- Rewriting the archive ----------------------------------------------------

PrefixWriter& Catalogue::prefix_writer() {
  if (!prefix_writer_) prefix_writer_.emplace(context_.settings.full_drive_info);
  return *prefix_writer_;
}

// Copies in pieces from the current read position to the destination: 150000 bytes go as 65536,
// 65536 and 18928. A count of 0 writes nothing, which matters because an empty write would cut the
// archive.
void Catalogue::copy_archive_bytes(uint64_t count, bool garble) {
  services::FileServices& files = context_.files;
  if (copy_buffer_.empty()) copy_buffer_.resize(kCopyPieceSize);
  while (count > 0) {
    size_t piece = static_cast<size_t>(std::min<uint64_t>(count, copy_buffer_.size()));
    size_t got = files.read(files.archive_source, copy_buffer_.data(), piece);
    if (got < piece) report_truncated_header();
    // The garbler runs on from piece to piece, so the caller restarts it once per entry and the
    // pieces must stay in order.
    if (garble) context_.garbler.apply(copy_buffer_.data(), got);
    files.write(files.archive_destination, copy_buffer_.data(), got);
    count -= got;
  }
}

void Catalogue::carry_entry_over(CarryMode mode) {
  services::FileServices& files = context_.files;
  services::Console& console = context_.console;
  const format::EntryHeader header = reader_->header();
  // The header as it is written (G and R change its flags); a volume change
  // while the entry is copied starts the next volume with a copy of it.
  format::HeaderBytes written = format::encode_header(header);
  // Flipping the flag serves both directions: a plain entry becomes garbled and a garbled one
  // plain. The data is passed through the garbler to match.
  if (mode == CarryMode::kToggleGarble) written[format::kFlagsOffset] ^= format::kFlagGarbled;
  if (mode == CarryMode::kRemovePath) {
    written[format::kFlagsOffset] &= static_cast<uint8_t>(~format::kFlagCurrentPath);
  }
  files.set_current_entry_header(written);
  std::string prefix = carried_prefix(mode);
  // A write of no bytes would cut the archive at the write position.
  if (!prefix.empty()) {
    files.write(files.archive_destination, reinterpret_cast<const uint8_t*>(prefix.data()),
                prefix.size());
  }
  // The reader has moved past the header, and both ways of copying below begin at its first byte.
  rewind_to_header();
  // A mended size field is written anew: the header goes the long way.
  if (mode == CarryMode::kPlain && !entry_size_mended()) {
    copy_archive_bytes(header.entry_size, false);
  } else {
    const bool named = mode != CarryMode::kPlain;
    if (named) console.name_field(reinterpret_cast<const char*>(header.name.data()));
    format::HeaderBytes read_header;
    // Read only to move the source on to the data; the header that is written comes from the
    // reader's copy with its changes.
    if (files.read(files.archive_source, read_header.data(), read_header.size()) <
        read_header.size()) {
      report_truncated_header();
    }
    bool garble = mode == CarryMode::kToggleGarble;
    if (garble) {
      // The test looks at the flags as they were read, before the toggle, so a set flag means the
      // entry is being ungarbled.
      console.text((header.flags & format::kFlagGarbled) != 0 ? kWasUngarbled : kWasGarbled);
      context_.garbler.restart();
    }
    files.write(files.archive_destination, written.data(), written.size());
    copy_archive_bytes(header.data_size(), garble);
    if (named) console.line_end();
  }
  bytes_carried_ += prefix.size() + header.entry_size;
  finish_carried_entry_volumes();
  note_written_entry(header.date, header.time);
}

std::string Catalogue::carried_prefix(CarryMode mode) {
  std::string prefix =
      prefix_writer().prefix_for_carried_entry(reader_->header().has_current_path(), entry_drive(),
                                               entry_path(), mode == CarryMode::kRemovePath);
  // In full-path mode every path prefix is written after a drive prefix. An
  // archive written without full-path mode has none, so rewriting it in
  // place could write more than was read and overwrite the entries still to
  // come. The reader's drive is unchanged there (a changed drive had its own
  // prefix), so the redundant drive prefix is left out where it does not fit.
  bool in_place = !context_.files.backup_archive;
  // What is left for this prefix is everything walked, less what was carried and this entry
  // itself. With 500 bytes walked, 380 carried and an entry of 100, a prefix may take 20 bytes.
  // Entries that were passed over without being carried add to the room.
  uint64_t room = bytes_walked_ - bytes_carried_ - reader_->header().entry_size;
  // The length is tested before the second byte is looked at, so a prefix too short to hold a
  // drive prefix is left whole.
  if (in_place && prefix.size() > room && prefix.size() >= format::kDrivePrefixSize &&
      static_cast<uint8_t>(prefix[1]) == format::kDriveColon) {
    prefix.erase(0, format::kDrivePrefixSize);
  }
  return prefix;
}

void Catalogue::finish_carried_entry_volumes() { context_.files.update_continuation_header(); }

void Catalogue::note_written_entry(uint16_t date, uint16_t time) {
  uint32_t stamp = stamp_of(date, time);
  // Keeps the highest stamp whatever the order of the entries, and stays empty until one has been
  // noted.
  if (!latest_stamp_ || stamp > *latest_stamp_) latest_stamp_ = stamp;
}

std::optional<host::DosStamp> Catalogue::latest_entry_stamp() const {
  if (!latest_stamp_) return std::nullopt;
  // The low 16 bits of the stored number go into the first field and the high 16 bits into the
  // second.
  return host::DosStamp{static_cast<uint16_t>(*latest_stamp_),
                        static_cast<uint16_t>(*latest_stamp_ >> 16)};
}

// The result is empty when neither option is set, and also under -l when no entry was noted.
std::optional<host::DosStamp> Catalogue::rewritten_archive_stamp() const {
  const services::ArchiveSettings& settings = context_.archive_settings;
  // -k also sets -l and takes precedence over it.
  if (settings.keep_archive_date) return context_.files.archive_stamp_before_run;
  if (settings.latest_archive_date) return latest_entry_stamp();
  return std::nullopt;
}

// The destination has to be current before it is closed with its date. The source is closed next
// and surplus volumes are deleted, so commit_archive comes when both files are closed.
void Catalogue::finish_rewrite(bool put_in_place) {
  services::FileServices& files = context_.files;
  files.set_current_destination(files.archive_destination);
  files.close_with_date(rewritten_archive_stamp());
  files.close(files.archive_source);
  files.delete_surplus_volumes();
  if (put_in_place) files.commit_archive();
}

}  // namespace zop::catalogue
