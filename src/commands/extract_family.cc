// E, X, T and S: each selected entry is written to its destination (a file
// under the entry's path for E and X, nowhere for T, the screen for S),
// decoded or copied, and then checked against its header's length and
// checksum. With -d the entries that passed (and those the overwrite
// conditions skipped, when the delete conditions approve) are marked in the
// list file and removed from the archive by a delete pass afterwards.
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/query_dialogue.h"
#include "codec/decoder.h"
#include "codec/stream_format.h"
#include "commands/command_run.h"
#include "commands/destination_safety.h"
#include "commands/entry_io.h"
#include "commands/handlers.h"
#include "commands/modify_family.h"
#include "commands/preset_dictionary.h"
#include "services/program_exit.h"
#include "services/text_format.h"

namespace zop::commands {

namespace {

constexpr std::string_view kExtracting = "Extracting ";
constexpr std::string_view kTesting = "Testing ";
constexpr std::string_view kReadOnlyRefusal =
    "can't be overwritten as it is a read-only file (delete it first)";
constexpr std::string_view kReadOnlyReminder = "  --> Don't forget to make this file read-only!";
constexpr std::string_view kLengthsDiffer = " Lengths differ !!!";
constexpr std::string_view kChecksumFails = " CRC fails !!!";
constexpr std::string_view kChecksOk = "\tOK";
constexpr std::string_view kSkipDeleting = "  --> Skip deleting file from archive";
constexpr std::string_view kArchiveBroken = "\r\nThe archive is broken...";
constexpr std::string_view kUnsafeDestination = "Unsafe path or name, not extracted: ";
constexpr std::string_view kLinkInTheWay = "Symbolic link in the way, not extracted: ";
constexpr std::string_view kPartialRemoved = "  --> Incomplete file not kept (-hi keeps it)";
constexpr std::string_view kPartialKept = "  --> Incomplete file kept as ";
constexpr char kBell = '\a';
constexpr char kPartialMark = '!';

// A created file keeps hidden, system, label and archive; never read-only.
constexpr uint8_t kCreationAttributeBits = 0x3E;
// The destination lookup sees hidden, system and read-only files whatever -w says.
using host::kSeeEverything;

enum class Member { kExtract, kExtractWithPaths, kTest, kSample };  // E X T S

struct MemberStyle {
  std::string_view progress_word;
  services::DeviceMode device;
  bool writes_files;  // E, X: paths, the read-only check and reminder, the length test
  bool reports;       // all but S: the length printed and the result of the checks
};

MemberStyle style_of(Member member) {
  switch (member) {
    case Member::kExtract:
    case Member::kExtractWithPaths:
      return {kExtracting, services::DeviceMode::kNone, true, true};
    case Member::kTest:
      return {kTesting, services::DeviceMode::kNull, false, true};
    case Member::kSample:
      return {kExtracting, services::DeviceMode::kConsole, false, false};
  }
  return {};
}

// Set when the command starts: after the options before the archive name and
// those of ZOP_SW, before the options among the file specifications.
void apply_command_defaults(Settings& settings, Member member) {
  if (member == Member::kExtractWithPaths) {
    settings.recurse_base = true;
    settings.recurse_specified = true;
  }
  if (member == Member::kTest || member == Member::kSample) {
    settings.overwrite_conditions[catalogue::kDestinationMissing] = catalogue::Decision::kProceed;
    settings.overwrite_conditions[catalogue::kDestinationExists] = catalogue::Decision::kProceed;
    settings.attribute_mask &= static_cast<uint8_t>(~host::kAttrVolumeLabel);
    settings.ignore_paths = true;
  }
}

bool deletion_requested(const catalogue::ConditionTable& delete_conditions) {
  return delete_conditions[catalogue::kDestinationMissing] != catalogue::Decision::kSkip ||
         delete_conditions[catalogue::kDestinationExists] != catalogue::Decision::kSkip;
}

// What the destination lookup found, as the conditions compare it.
struct Lookup {
  bool exists = false;
  bool read_only = false;
  catalogue::FileFacts disk;
  catalogue::FileFacts entry;
};

class Extraction {
 public:
  Extraction(CommandRun& run, Member member)
      : run_(run),
        member_(member),
        style_(style_of(member)),
        catalogue_(run.catalogue_context()),
        queries_(run.console, catalogue::QueryPlace::kDirectory) {}

  void run();

 private:
  void prepare_decoder();
  void handle_entry();
  // The destination's drive and path; false (reported) when the entry's path
  // or name is not safe to write.
  bool place_destination(const format::EntryHeader& header);
  Lookup look_up(const format::EntryHeader& header);
  // Steps from the "Extracting " line to the checks; false when a check failed.
  bool extract(const format::EntryHeader& header);
  bool report_checks(const format::EntryHeader& header, uint64_t written);
  void fail_check(std::string_view message);
  // -hr: a failed entry leaves no file, or with -hi one under its name with
  // "!" in its extension's last place (README.TXT as README.TX!).
  void settle_failed_file(const format::EntryHeader& header);
  struct Decoded {
    bool broken = false;
    uint64_t written = 0;
  };
  // Creates the destination and writes the entry's data into it.
  Decoded decode_to_destination(const format::EntryHeader& header);
  void refuse(std::string_view message, const format::EntryHeader& header);

  CommandRun& run_;
  Member member_;
  MemberStyle style_;
  catalogue::Catalogue catalogue_;
  catalogue::QueryDialogue queries_;
  std::optional<codec::Decoder> decoder_;
  services::FileRecord destination_;
  host::PathBuffer destination_path_;
  bool below_base_ = true;
  bool delete_pass_ = false;
  uint64_t passed_ = 0;
  uint64_t failed_ = 0;
};

void Extraction::run() {
  apply_command_defaults(run_.settings, member_);
  destination_.name.path = &destination_path_;
  destination_.device = style_.device;
  run_.files.set_console_paging(member_ == Member::kSample);
  catalogue::SelectionStyle selection;
  selection.extract_family = true;
  // A delete pass rewrites the archive: the run is its one writer from the start.
  if (deletion_requested(run_.settings.delete_conditions)) {
    run_.files.archive_lock_mode = host::LockMode::kExclusive;
  }
  catalogue_.set_decoding(recovery_decoding(run_));
  catalogue_.select_from_archive(selection);
  prepare_decoder();
  while (catalogue_.next_selected_entry() == catalogue::EntryRead::kEntry) handle_entry();
  catalogue_.report_damage(passed_, failed_);
  if (delete_pass_) delete_marked_entries(run_, catalogue_);
  print_file_count(run_, catalogue_);
}

void Extraction::prepare_decoder() {
  const Settings& settings = run_.settings;
  decoder_.emplace();
  decoder_->set_store_only(settings.engine.store_only);
  decoder_->set_solid(settings.solid);
  std::vector<uint8_t> bytes = preset_dictionary(run_);
  if (!bytes.empty()) decoder_->set_dictionary(bytes.data(), bytes.size());
}

// Below the base directory, every directory on the way to a destination is
// entered from the one before without following a link, for as long as the
// entry is handled: what another process swaps in meanwhile cannot lead
// outside.
class LinksRefused {
 public:
  LinksRefused(services::FileServices& files, const host::NameRecord* name) : files_(files) {
    files_.refuse_links_for(name);
  }
  ~LinksRefused() { files_.refuse_links_for(nullptr); }
  LinksRefused(const LinksRefused&) = delete;
  LinksRefused& operator=(const LinksRefused&) = delete;

 private:
  services::FileServices& files_;
};

void Extraction::handle_entry() {
  const format::EntryHeader header = catalogue_.header();
  if (!place_destination(header)) return;
  LinksRefused links(run_.files, style_.writes_files && below_base_ ? &destination_.name : nullptr);
  const Lookup lookup = look_up(header);
  // Creating a device renames the record: queries name the entry's file.
  const host::NameRecord shown = destination_.name;
  const Settings& settings = run_.settings;
  bool extracted = false;
  if (style_.writes_files && lookup.read_only) {
    run_.console.file_name(shown);
    run_.console.message_line(kReadOnlyRefusal);
    run_.failure = true;
  } else if (queries_.decide(settings.overwrite_conditions, catalogue::ConditionUse::kOverwrite,
                             lookup.exists, lookup.disk, lookup.entry, shown)) {
    if (style_.writes_files && below_base_ &&
        !replace_destination_link(run_.host, shown.drive, destination_path_.text(),
                                  shown.dos_name())) {
      refuse(kLinkInTheWay, header);
      return;
    }
    if (!extract(header)) return;
    extracted = true;
  }
  if (extracted && style_.writes_files && (header.flags & format::kFlagReadOnly) != 0) {
    run_.console.message_line(kReadOnlyReminder);
  }
  if (queries_.decide(settings.delete_conditions, catalogue::ConditionUse::kRemove, lookup.exists,
                      lookup.disk, lookup.entry, shown)) {
    catalogue_.mark_line(kActOnEntryMark);
    delete_pass_ = true;
  }
}

bool Extraction::place_destination(const format::EntryHeader& header) {
  const Settings& settings = run_.settings;
  host::NameRecord& name = destination_.name;
  name.set_directory_name(reinterpret_cast<const char*>(header.name.data()));
  name.drive = 0;
  destination_path_.clear();
  below_base_ = true;
  if (!style_.writes_files) return true;  // T and S write to a device
  std::string_view archive_path;
  if (!settings.ignore_paths) {
    archive_path = catalogue_.entry_path();
    if (settings.full_drive_info) name.drive = catalogue_.entry_drive();
  }
  std::optional<SafeDestination> safe =
      safe_destination(archive_path, header.name, settings.full_drive_info);
  if (!safe) {
    refuse(kUnsafeDestination, header);
    return false;
  }
  destination_path_.assign(safe->path);
  below_base_ = safe->below_base;
  if (below_base_ && way_has_link(run_.host, name.drive, destination_path_.text())) {
    refuse(kLinkInTheWay, header);
    return false;
  }
  return true;
}

Lookup Extraction::look_up(const format::EntryHeader& header) {
  Lookup lookup;
  lookup.entry = {catalogue::stamp_of(header.date, header.time), header.original_length};
  // Entering the destination's directory creates the missing levels.
  std::optional<host::DirEntry> found = run_.files.find(destination_.name, kSeeEverything);
  if (found) {
    lookup.exists = true;
    lookup.read_only = (found->attribute & host::kAttrReadOnly) != 0;
    lookup.disk = {catalogue::stamp_of(found->stamp.date, found->stamp.time),
                   static_cast<uint32_t>(found->size)};
  }
  return lookup;
}

bool Extraction::extract(const format::EntryHeader& header) {
  services::FileServices& files = run_.files;
  run_.console.message_then_file_name(style_.progress_word, destination_.name);
  run_.start_entry();
  const Decoded decoded = decode_to_destination(header);
  if (decoded.broken && !catalogue_.recovering()) {
    run_.console.text(kArchiveBroken);
    services::error_exit();
  }
  // -hr: a file whose data failed takes no file's place; the replacement
  // dropped unclosed leaves the destination as it was.
  const bool intact = !decoded.broken &&
                      (!style_.writes_files || decoded.written == header.original_length) &&
                      run_.checksum.value() == header.checksum;
  if (!intact && catalogue_.recovering() && style_.writes_files) {
    destination_.file.reset();
  } else {
    files.close_with_date(host::DosStamp{header.time, header.date});
  }
  if (decoded.broken) {
    // -hr: a broken stream fails this entry only.
    run_.console.text(kArchiveBroken);
    run_.console.line_end();
    run_.failure = true;
  }
  const bool passed = !decoded.broken && report_checks(header, decoded.written);
  (passed ? passed_ : failed_) += 1;
  if (!passed && catalogue_.recovering() && style_.writes_files) settle_failed_file(header);
  return passed;
}

// A file is written beside its destination and takes its place only when
// its data is complete: an existing file (or a link in its place) is
// replaced, never written through, and a run that stops before the end
// leaves it as it was.
Extraction::Decoded Extraction::decode_to_destination(const format::EntryHeader& header) {
  services::FileServices& files = run_.files;
  const Settings& settings = run_.settings;
  uint8_t attribute = header.flags & kCreationAttributeBits & settings.attribute_mask;
  files.create(destination_, attribute, host::CreateMode::kReplacement);
  files.set_current_source(files.archive_source);
  files.set_entry_data_limit(header.data_size());
  StoredBytes stored(files, run_.garbler, settings.engine.store_only || header.is_stored());
  CountedDestination written(files);
  codec::DecodeResult result = decoder_->decode_entry(
      stored, {header.data_size(), header.original_length}, settings.engine.format, written);
  files.clear_entry_data_limit();
  files.set_current_destination(destination_);
  return {result == codec::DecodeResult::kBroken, written.written()};
}

void Extraction::settle_failed_file(const format::EntryHeader& header) {
  if (!run_.settings.keep_partial) {
    run_.console.message_line(kPartialRemoved);
    return;
  }
  // -hi: the entry is decoded once more, into its own name.
  const services::Extension extension = destination_.name.extension;
  services::Extension partial = extension;
  size_t used = 0;
  while (used < partial.size() && partial[used] != ' ') ++used;
  partial[std::min<size_t>(used, partial.size() - 1)] = kPartialMark;
  destination_.name.extension = partial;
  run_.files.set_archive_read_position(catalogue_.header_position().advanced(format::kHeaderSize));
  run_.start_entry();
  decode_to_destination(header);
  run_.files.close_with_date(host::DosStamp{header.time, header.date});
  run_.console.text(kPartialKept);
  run_.console.file_name(destination_.name);
  run_.console.line_end();
  destination_.name.extension = extension;
}

bool Extraction::report_checks(const format::EntryHeader& header, uint64_t written) {
  services::Console& console = run_.console;
  bool passed = true;
  if (style_.reports) {
    console.number(member_ == Member::kTest ? header.original_length
                                            : static_cast<uint32_t>(written));
    if (style_.writes_files && written != header.original_length) {
      fail_check(kLengthsDiffer);
      passed = false;
    } else if (run_.checksum.value() != header.checksum) {
      fail_check(kChecksumFails);
      passed = false;
    } else {
      console.text(kChecksOk);
    }
  }
  console.line_end();
  if (!passed && deletion_requested(run_.settings.delete_conditions)) {
    console.message_line(kSkipDeleting);
  }
  return passed;
}

void Extraction::fail_check(std::string_view message) {
  run_.console.text(message);
  if (!run_.settings.no_beep) run_.console.character(kBell);
  run_.failure = true;
}

// The entry as the archive names it, control bytes shown as "?".
void Extraction::refuse(std::string_view message, const format::EntryHeader& header) {
  services::Console& console = run_.console;
  console.text(message);
  if (run_.settings.full_drive_info && catalogue_.entry_drive() != 0) {
    console.character(host::drive_letter(catalogue_.entry_drive()));
    console.character(':');
  }
  if (!run_.settings.ignore_paths) console.outside_text(catalogue_.entry_path());
  std::string name = services::format_name_field(reinterpret_cast<const char*>(header.name.data()));
  name.erase(name.find_last_not_of(' ') + 1);
  console.outside_text(name);
  console.line_end();
  run_.failure = true;
}

void run_member(CommandRun& run, Member member) { Extraction(run, member).run(); }

}  // namespace

void extract_files(CommandRun& run) { run_member(run, Member::kExtract); }
void extract_with_paths(CommandRun& run) { run_member(run, Member::kExtractWithPaths); }
void test_files(CommandRun& run) { run_member(run, Member::kTest); }
void sample_files(CommandRun& run) { run_member(run, Member::kSample); }

}  // namespace zop::commands
