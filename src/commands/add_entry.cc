#include "commands/add_entry.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "commands/command_run.h"
#include "commands/encoder_io.h"
#include "commands/entries_ahead.h"
#include "commands/preset_dictionary.h"
#include "encoder/pass_driver.h"
#include "encoder/pass_store.h"
#include "encoder/tokeniser.h"
#include "format/archive_format.h"

namespace zop::commands {

namespace {

using services::WorkFileKind;

constexpr size_t kCopyPieceSize = 65536;
constexpr uint8_t kStoredAttributes = 0x2F;  // read-only, hidden, system, label, archive
constexpr uint64_t kLargestLength = 0xFFFFFFFF - format::kHeaderSize;

}  // namespace

// The source's length window: skip = min(-hn, size), end = min(size, skip + -hl).
struct EntryAdder::Lengths {
  // With a 1000-byte source, skip_bytes 200 and take_bytes 300: skip is 200, end is 500, take is
  // 300, shown is 500 and original is 300.
  uint64_t skip = 0;
  uint64_t take = 0;      // end - skip: the bytes that go into the entry
  uint64_t shown = 0;     // the length printed on the "Adding" line
  uint64_t original = 0;  // original_length
};

EntryAdder::EntryAdder(CommandRun& run, catalogue::Catalogue& catalogue)
    : run_(run), catalogue_(catalogue), passes_(std::make_unique<Passes>(run)) {
  load_preset_dictionary();
}

EntryAdder::~EntryAdder() = default;

void EntryAdder::load_preset_dictionary() {
  if (run_.dictionary.file) preset_ = preset_dictionary(run_);
}

// Returns the preset dictionary until keep_history has run, then the history file's content. A
// history that cannot be opened gives an empty dictionary, and a short read shrinks the result to
// the bytes obtained.
std::vector<uint8_t> EntryAdder::current_dictionary() const {
  if (!history_written_) return preset_;
  services::FileServices& files = run_.files;
  services::FileRecord& history = run_.work_file(WorkFileKind::kHistory).file;
  std::vector<uint8_t> bytes;
  if (!files.open(history)) return bytes;
  bytes.resize(static_cast<size_t>(std::min<uint64_t>(history.size, encoder::kMaxDictionaryBytes)));
  bytes.resize(files.read(history, bytes.data(), bytes.size()));
  files.close(history);
  return bytes;
}

// Replaces the history work file and makes the archive the current destination again, since add
// goes on writing the entry. From here on current_dictionary ignores the preset.
void EntryAdder::keep_history(const std::vector<uint8_t>& window) {
  services::FileServices& files = run_.files;
  services::FileRecord& history = run_.create_work_file(WorkFileKind::kHistory);
  files.write(history, window.data(), window.size());
  files.close(history);
  files.set_current_destination(files.archive_destination);
  history_written_ = true;
}

// --- The archive's end ---------------------------------------------------------

void EntryAdder::open_archive_end() {
  services::FileServices& files = run_.files;
  services::FileRecord& archive = files.archive_destination;
  if (!archive_open_) files.open(archive, host::OpenMode::kReadWrite);
  archive.position = archive.size;
  files.set_current_destination(archive);
  archive_open_ = true;
}

// After each entry the archive's size and date are those a close gives it;
// where that needs no close, it stays open for the next entry.
void EntryAdder::close_archive() {
  if (!archive_open_) return;
  services::FileServices& files = run_.files;
  services::FileRecord& archive = files.archive_destination;
  files.write(archive, nullptr, 0);  // the size becomes the position
  // A source is deleted only once the archive holding its entry is on the
  // disk: now (or at flush_entries(), before the sources of a group of
  // entries go), or when a new archive that takes the old one's place is put
  // there (it is flushed then, and the sources wait for it).
  if (sync_ && archive.file && !files.archive_replacement_pending()) {
    unflushed_ = true;
    if (!sync_deferred_) flush_entries();
  }
  files.set_current_destination(archive);
  const std::optional<host::DosStamp> stamp = catalogue_.rewritten_archive_stamp();
  if (files.date_open_archive(stamp)) return;
  flush_entries();
  files.close_with_date(stamp);
  archive_open_ = false;
}

void EntryAdder::flush_entries() {
  services::FileRecord& archive = run_.files.archive_destination;
  if (unflushed_ && archive.file) archive.file->sync();
  unflushed_ = false;
}

void EntryAdder::close_archive_after_entries() {
  if (!archive_open_) return;
  services::FileServices& files = run_.files;
  files.set_current_destination(files.archive_destination);
  files.close(files.archive_destination);  // the date of the last entry's stands
  archive_open_ = false;
}

// --- The passes ------------------------------------------------------------------

namespace {

// The passes' files are the work files ZOPSTMP2.TMP (tokens), ZOPSTMP1.TMP
// (first trial) and ZOPSTMP0.TMP (second trial).
class WorkFilePassStore final : public encoder::PassStore {
 public:
  explicit WorkFilePassStore(CommandRun& run) : run_(run) {}
  codec::ByteSink& create(encoder::PassFile file) override {
    services::FileRecord& record = run_.create_work_file(kind_of(file));
    return slot_of(file).sink.emplace(run_.files, record);
  }
  codec::ByteSource& open(encoder::PassFile file) override {
    services::FileRecord& record = run_.work_file(kind_of(file)).file;
    run_.files.open(record);
    return slot_of(file).source.emplace(run_.files, record);
  }
  void close(encoder::PassFile file) override {
    run_.files.close(run_.work_file(kind_of(file)).file);
    slot_of(file).source.reset();
    slot_of(file).sink.reset();
  }

 private:
  struct Slot {
    std::optional<RecordSink> sink;
    std::optional<RecordSource> source;
  };
  static WorkFileKind kind_of(encoder::PassFile file) {
    switch (file) {
      case encoder::PassFile::kTokens:
        return WorkFileKind::kTokens;
      case encoder::PassFile::kFirstTrial:
        return WorkFileKind::kTrial1;
      case encoder::PassFile::kSecondTrial:
        return WorkFileKind::kTrial0;
    }
    return WorkFileKind::kTokens;
  }
  Slot& slot_of(encoder::PassFile file) { return slots_[static_cast<size_t>(file)]; }

  CommandRun& run_;
  std::array<Slot, encoder::kPassFileCount> slots_;
};

}  // namespace

struct EntryAdder::Passes {
  explicit Passes(CommandRun& run)
      : store(run),
        progress(run.console),
        driver(run.settings.engine, store, progress, processors_at_work(run)) {}
  // -hj<n> holds the whole run to n processors: -hj1 is a run on one.
  static unsigned processors_at_work(const CommandRun& run) {
    const unsigned processors = run.host.processor_count();
    return run.settings.workers != 0 ? std::min<unsigned>(run.settings.workers, processors)
                                     : processors;
  }
  WorkFilePassStore store;
  ConsoleProgress progress;
  encoder::PassDriver driver;
};

void EntryAdder::copy_stored(services::FileRecord& source, const Lengths& lengths,
                             uint64_t& data_size) {
  services::FileServices& files = run_.files;
  WindowedSource window(files, source, lengths.skip, lengths.take);
  std::vector<uint8_t> piece(kCopyPieceSize);
  data_size = 0;
  while (size_t got = window.read(piece.data(), piece.size())) {
    // The checksum covers the plain bytes, so it is updated before the garbler changes the piece
    // in place.
    run_.checksum.update(piece.data(), got);
    run_.garbler.apply(piece.data(), got);
    files.write(files.archive_destination, piece.data(), got);
    data_size += got;
  }
}

void EntryAdder::copy_trial(encoder::PassStore& store, encoder::PassFile trial) {
  services::FileServices& files = run_.files;
  codec::ByteSource& source = store.open(trial);
  RecordSink sink(files, files.archive_destination, &run_.garbler);
  std::vector<uint8_t> piece(kCopyPieceSize);
  while (size_t got = source.read(piece.data(), piece.size())) sink.write(piece.data(), got);
  store.close(trial);
}

// --- One file ----------------------------------------------------------------------

bool EntryAdder::add(const FileToAdd& file, EncodedEntry* ahead) {
  for (int attempt = 1;; ++attempt) {
    // A file read again after a change is compressed at its turn.
    switch (add_once(file, attempt == 1 ? ahead : nullptr)) {
      case Attempt::kAdded:
        return true;
      case Attempt::kNotAdded:
        return false;
      case Attempt::kChanged:
        break;
    }
    // The file was written to while it was read: its entry is taken back
    // and it is read again from the start, or left out when it keeps
    // changing (M then keeps it).
    run_.console.line_end();
    if (attempt == kAttemptsWhileChanging) {
      run_.console.message_and_file_name(kKeptChanging, file.shown);
      run_.failure = true;
      return false;
    }
    run_.console.message_and_file_name(kChangedAddingAgain, file.shown);
  }
}

EntryAdder::Attempt EntryAdder::add_once(const FileToAdd& file, EncodedEntry* ahead) {
  CommandRun& run = run_;
  services::FileServices& files = run.files;
  services::Console& console = run.console;
  const Settings& settings = run.settings;
  const encoder::EngineSettings& engine = settings.engine;

  console.message_then_file_name(kAdding, file.shown);
  run.start_entry();
  format::EntryHeader header;
  std::copy(file.found.name, file.found.name + host::kFcbLength, header.name.begin());
  const bool label = (file.found.attribute & host::kAttrVolumeLabel) != 0;

  services::FileRecord source;
  source.name = file.disk;
  Lengths lengths;
  if (!label) {
    header.time = file.found.stamp.time;
    header.date = file.found.stamp.date;
    // The file read ahead, open since, serves as the open file while the name
    // still reaches it unchanged.
    bool adopted = false;
    if (ahead != nullptr && ahead->held_file()) {
      const std::optional<host::ChangeStamp> now = ahead->held_file()->change_stamp();
      adopted = now == ahead->stamp() && files.adopt(source, ahead->held_file(), file.found);
    }
    if (!adopted && !files.open(source)) {
      console.line_end();
      return Attempt::kNotAdded;
    }
    uint64_t size = source.size;
    lengths.skip = std::min<uint64_t>(settings.skip_bytes, size);
    uint64_t end = std::min<uint64_t>(size, lengths.skip + settings.take_bytes);
    lengths.take = end - lengths.skip;
    lengths.shown = end;
    lengths.original = lengths.take;
    if (settings.lengths_only) {
      lengths.shown = lengths.original = size;
      lengths.take = 0;
    }
    if (lengths.shown > kLargestLength) {
      files.close(source);
      console.line_end();
      console.message_and_file_name(kTooLarge, file.shown);
      run.failure = true;
      return Attempt::kNotAdded;
    }
    console.number(static_cast<uint32_t>(lengths.shown));
    console.text(first_file_ ? kBytesOriginal : " ");
  }
  header.original_length = static_cast<uint32_t>(lengths.original);
  // What the file looks like before it is read, to compare with after.
  std::optional<host::ChangeStamp> unchanged;
  if (source.file) unchanged = source.file->change_stamp();

  // The entry compressed ahead serves when it was made from the file as it
  // is now; a pending break is met by the passes at their first read.
  if (ahead != nullptr &&
      (!unchanged || !ahead->describes(*unchanged, {lengths.skip, lengths.take}) ||
       run.host.break_pending())) {
    ahead = nullptr;
  }
  encoder::PassDriver& driver = passes_->driver;

  // Trial encoding into the work files, ungarbled.
  bool encoded = encoder::PassDriver::encodes(engine, lengths.take);
  std::vector<uint8_t> dictionary;
  std::optional<WindowedSource> window;
  std::optional<encoder::PassInput> input;
  if (encoded && ahead != nullptr) {
    encoded = ahead->play_trials(passes_->progress, run.checksum);
  } else if (encoded) {
    dictionary = current_dictionary();
    window.emplace(files, source, lengths.skip, lengths.take);
    input.emplace(encoder::PassInput{*window, lengths.take, dictionary, settings.solid});
    ChecksumTap tap(run.checksum);
    run.garbler.suspend(true);
    encoded = driver.run_trials(*input, &tap);
    run.garbler.suspend(false);
  }

  // The header: prefixes, the first 20 bytes, 8 placeholder bytes at P.
  open_archive_end();
  services::FileRecord& archive = files.archive_destination;
  const services::ArchivePosition entry_start = files.archive_write_position();
  const catalogue::PrefixWriter prefixes_before = catalogue_.prefix_writer();
  catalogue::NewEntryPrefix prefix =
      catalogue_.prefix_writer().prefix_for_new_entry(file.drive, file.stored_path);
  header.flags = file.found.attribute & kStoredAttributes;
  if (prefix.current_path_flag && !settings.ignore_paths) header.flags |= format::kFlagCurrentPath;
  if (run.garbler.has_password()) header.flags |= format::kFlagGarbled;
  header.flags &= settings.attribute_mask;
  header.entry_size = 0;
  header.checksum = 0;
  // Prefixes and header go out in one write, so that an interruption leaves
  // either nothing of them or a header whose entry_size is still 0.
  format::HeaderBytes bytes = format::encode_header(header);
  files.set_current_entry_header(bytes);
  std::string start = prefix.bytes;
  start.append(bytes.begin(), bytes.end());
  const services::ArchivePosition header_start =
      files.archive_write_position().advanced(prefix.bytes.size());
  files.write(archive, reinterpret_cast<const uint8_t*>(start.data()), start.size());
  files.archive_write_count = format::kHeaderSize;
  const services::ArchivePosition placeholders = header_start.advanced(format::kEntrySizeOffset);
  catalogue_.note_written_entry(header.date, header.time);

  // The final pass straight into the archive, garbled when a password is in force.
  uint64_t data_size = 0;
  if (encoded) {
    RecordSink sink(files, archive, &run.garbler);
    data_size = ahead != nullptr ? ahead->play_final(passes_->progress, sink)
                                 : driver.run_final(*input, sink);
  }
  const uint64_t written = files.archive_write_count;

  // The shortest of stored data, the final stream and the best trial stream.
  const encoder::Kept kept = !encoded           ? encoder::Kept::kStored
                             : ahead != nullptr ? ahead->kept()
                                                : driver.choose(written - format::kHeaderSize);
  if (kept == encoder::Kept::kStored) {
    files.set_archive_write_position(placeholders);
    files.write(archive, bytes.data() + format::kEntrySizeOffset,
                format::kHeaderSize - format::kEntrySizeOffset);
    run.start_entry();
    copy_stored(source, lengths, data_size);
    if (data_size != lengths.take) header.original_length = static_cast<uint32_t>(data_size);
  } else if (kept == encoder::Kept::kTrial) {
    files.set_archive_write_position(placeholders);
    files.write(archive, bytes.data() + format::kEntrySizeOffset,
                format::kHeaderSize - format::kEntrySizeOffset);
    run.start_entry(false);  // the trial bytes are garbled from the first key position
    if (ahead != nullptr) {
      copy_trial(ahead->store(), ahead->trial_file());
      data_size = ahead->trial_length();
    } else {
      RecordSink sink(files, archive, &run.garbler);
      driver.copy_trial(sink);
      data_size = driver.trial_length();
    }
  }
  // Every pass has read the file: the entry describes it only when nothing
  // wrote to it meanwhile (its size, modification and change times).
  if (unchanged && source.file && source.file->change_stamp() != unchanged) {
    files.close(source);
    files.set_archive_write_position(entry_start);
    files.write(archive, nullptr, 0);
    catalogue_.prefix_writer() = prefixes_before;
    close_archive();
    return Attempt::kChanged;
  }
  if (kept != encoder::Kept::kStored && settings.solid) keep_history(driver.history());
  files.close(source);

  // The fix-up: the whole header again with entry_size and checksum, then
  // the archive is cut after the data and closed. The archive is cut first,
  // so that when a shorter copy replaced the final stream an interruption
  // never leaves a complete entry followed by the stream's tail (with
  // volumes, whole volumes of it). Back at the end, a continuation header
  // of this entry in the last volume gets the entry's bytes in that volume.
  const services::ArchivePosition end = files.archive_write_position();
  files.write(archive, nullptr, 0);
  header.entry_size = static_cast<uint32_t>(format::kHeaderSize + data_size);
  header.checksum = run.checksum.value();
  bytes = format::encode_header(header);
  files.set_archive_write_position(header_start);
  files.write(archive, bytes.data(), bytes.size());
  files.set_archive_write_position(end);
  files.update_continuation_header();
  close_archive();

  console.number(static_cast<uint32_t>(data_size));
  if (first_file_) console.text(kCompressed);
  console.line_end();
  first_file_ = false;
  return Attempt::kAdded;
}

}  // namespace zop::commands
