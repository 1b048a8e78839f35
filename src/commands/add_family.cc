// The add family: A, M, U and F share one procedure and differ only in the
// condition defaults they set when they start.
//
// 1. Selection from the disk; an empty list ends the run.
// 2. The archive is opened for in-place rewriting, or created.
// 3. Carry-over pass: every old entry that no list line names is kept as it
//    is; for one that a line names, the overwrite and delete conditions
//    decide now, their decisions go into the line's marks, and the entry is
//    kept unless it is to be replaced.
// 4. The archive is cut after the kept entries, dated and closed; the list
//    is written to the list file with its marks.
// 5. Add pass: every line is added at the archive's end unless a condition
//    says no, and then its source is deleted if the delete conditions say
//    so (after the archive holding its entry is on the disk).
// 6. The number of lines and " file(s)".
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/condition_table.h"
#include "catalogue/disk_scan.h"
#include "catalogue/query_dialogue.h"
#include "commands/add_entry.h"
#include "commands/command_run.h"
#include "commands/entries_ahead.h"
#include "commands/handlers.h"
#include "commands/source_deletions.h"

namespace zop::commands {

namespace {

using catalogue::ConditionTable;
using catalogue::Decision;

using host::kSeeEverything;
constexpr std::string_view kFileCount = " file(s)";

enum class AddCommand { kAdd, kMove, kUpdate, kFreshen };

void set_command_defaults(AddCommand command, Settings& settings) {
  ConditionTable& overwrite = settings.overwrite_conditions;
  switch (command) {
    case AddCommand::kAdd:
      break;
    case AddCommand::kMove:
      settings.delete_conditions[catalogue::kDestinationMissing] = Decision::kProceed;
      settings.delete_conditions[catalogue::kDestinationExists] = Decision::kProceed;
      break;
    case AddCommand::kUpdate:
      overwrite[catalogue::kDestinationMissing] = Decision::kProceed;
      overwrite[catalogue::kDestinationExists] = Decision::kProceed;
      overwrite[catalogue::kNewer] = Decision::kSkip;
      break;
    case AddCommand::kFreshen:
      overwrite[catalogue::kDestinationMissing] = Decision::kSkip;
      overwrite[catalogue::kDestinationExists] = Decision::kProceed;
      overwrite[catalogue::kNewer] = Decision::kSkip;
      break;
  }
}

bool may_delete(const ConditionTable& conditions) {
  return conditions[catalogue::kDestinationMissing] != Decision::kSkip ||
         conditions[catalogue::kDestinationExists] != Decision::kSkip;
}

// A list line as the names the run uses for it: where the file lies on disk
// (its directory as scanned) and how it is shown and stored.
struct LineFile {
  LineFile(const catalogue::ListedFile& line, const catalogue::ScannedDirectories& directories) {
    stored_path.assign(line.path);
    disk_path.assign(directories.disk_path(line.drive, line.path));
    shown.drive = disk.drive = line.drive;
    shown.set_directory_name(reinterpret_cast<const char*>(line.name.data()));
    disk.set_directory_name(reinterpret_cast<const char*>(line.name.data()));
    shown.path = &stored_path;
    disk.path = &disk_path;
  }
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  host::PathBuffer stored_path;
  host::PathBuffer disk_path;
  host::NameRecord shown;
  host::NameRecord disk;
};

catalogue::FileFacts facts_of(const host::DirEntry& found) {
  return {catalogue::stamp_of(found.stamp.date, found.stamp.time),
          static_cast<uint32_t>(found.size)};
}

class AddFamily {
 public:
  explicit AddFamily(CommandRun& run)
      : run_(run),
        catalogue_(run.catalogue_context()),
        queries_(run.console, catalogue::QueryPlace::kArchive) {}

  void run(AddCommand command);

 private:
  // Returns the number of old entries walked.
  uint64_t carry_over_old_entries();
  void end_old_part();
  void add_line(EntryAdder& adder, EntriesAhead* ahead, size_t index, SourceDeletions& deletions);
  void delete_source(const catalogue::ListedFile& line);
  std::optional<EntriesAhead> plan_ahead(const EntryAdder& adder);
  void finish_archive();

  CommandRun& run_;
  catalogue::Catalogue catalogue_;
  catalogue::QueryDialogue queries_;
  catalogue::ScannedDirectories directories_;
  bool entry_damaged_ = false;  // an entry of this run went through an ignored error
  bool entry_dropped_ = false;  // an old entry is to be replaced
  bool entry_added_ = false;
  // Sources to delete once the archive holding their entries is in place.
  std::vector<catalogue::ListedFile> deletions_;
};

void AddFamily::run(AddCommand command) {
  set_command_defaults(command, run_.settings);
  catalogue::scan_disk(run_.catalogue_context(), catalogue_, directories_);
  catalogue_.end_if_nothing_selected();
  run_.files.open_archive_for_update();
  catalogue_.restart();
  const uint64_t old_entries = carry_over_old_entries();
  catalogue_.take_walk_damage();
  end_old_part();
  // An error answered Ignore while the old entries were copied may have
  // damaged one, which hides every entry after it.
  entry_damaged_ = run_.failure;
  EntryAdder adder(run_, catalogue_);
  const bool deleting = may_delete(run_.settings.delete_conditions);
  adder.set_sync(deleting);
  std::optional<EntriesAhead> ahead = plan_ahead(adder);
  // Sources deleted as their entries are written in place go a group at a
  // time (volumes change and flush on their own).
  SourceDeletions deletions(
      run_, adder, [this](const catalogue::ListedFile& line) { delete_source(line); },
      deleting && !run_.settings.multi_volume && !run_.files.archive_replacement_pending(),
      ahead ? ahead->workers() : 1);
  try {
    for (size_t index = 0; catalogue_.next_list_line(); ++index) {
      add_line(adder, ahead ? &*ahead : nullptr, index, deletions);
    }
    deletions.settle();
  } catch (...) {
    // The files of the group done before the run ends are printed and
    // their sources deleted, as they would have been one at a time.
    deletions.settle();
    throw;
  }
  ahead.reset();
  adder.close_archive_after_entries();
  finish_archive();
  if (run_.settings.list_output_file) catalogue_.keep_host_names();
  catalogue_.report_damage(old_entries, 0);
  run_.console.number(static_cast<uint32_t>(catalogue_.line_count()));
  run_.console.text(kFileCount);
  run_.console.line_end();
}

uint64_t AddFamily::carry_over_old_entries() {
  const Settings& settings = run_.settings;
  uint64_t walked = 0;
  while (catalogue_.read_next_entry() == catalogue::EntryRead::kEntry) {
    ++walked;
    std::optional<size_t> line = catalogue_.find_line_of_entry();
    if (!line) {
      catalogue_.carry_entry_over();
      continue;
    }
    LineFile file(catalogue_.selected_line(*line), directories_);
    const format::EntryHeader& header = catalogue_.header();
    catalogue::FileFacts entry{catalogue::stamp_of(header.date, header.time),
                               header.original_length};
    std::optional<host::DirEntry> found = run_.files.find(file.disk, kSeeEverything);
    catalogue::FileFacts disk = found ? facts_of(*found) : catalogue::FileFacts{};
    bool overwrite =
        queries_.decide(settings.overwrite_conditions, catalogue::ConditionUse::kOverwrite, true,
                        entry, disk, file.shown);
    bool remove = queries_.decide(settings.delete_conditions, catalogue::ConditionUse::kRemove,
                                  true, entry, disk, file.shown);
    catalogue_.set_list_mark(*line, 2, true);
    catalogue_.set_list_mark(*line, 3, !remove);
    catalogue_.set_list_mark(*line, 4, !overwrite);
    if (overwrite) {
      entry_dropped_ = true;
    } else {
      catalogue_.carry_entry_over();
    }
  }
  return walked;
}

void AddFamily::end_old_part() {
  services::FileServices& files = run_.files;
  if (may_delete(run_.settings.delete_conditions) && files.archive_destination.file) {
    files.write(files.archive_destination, nullptr, 0);
    files.archive_destination.file->sync();
  }
  // Where old entries are replaced, the old archive stays in place until
  // their new entries are written; otherwise the new entries are appended to
  // the rewritten archive in place.
  catalogue_.finish_rewrite(!entry_dropped_);
  catalogue_.finish_selection();
}

void AddFamily::finish_archive() {
  services::FileServices& files = run_.files;
  files.commit_archive();
  for (const catalogue::ListedFile& line : deletions_) delete_source(line);
  // An archive this run created and could put nothing into is not left
  // behind empty.
  if (files.archive_created && !entry_added_ && run_.failure) {
    files.remove_quietly(files.archive_destination.name);
  }
}

void AddFamily::delete_source(const catalogue::ListedFile& line) {
  LineFile file(line, directories_);
  services::FileServices& files = run_.files;
  files.remove_if_found(file.disk, kSeeEverything);
}

// Several files are compressed at once unless one worker is asked for or a
// solid chain makes each entry start from the one before.
std::optional<EntriesAhead> AddFamily::plan_ahead(const EntryAdder& adder) {
  const Settings& settings = run_.settings;
  const size_t workers = settings.workers != 0 ? settings.workers : run_.host.processor_count();
  if (workers <= 1 || settings.solid || settings.lengths_only) return std::nullopt;
  EntriesAhead::Plan plan{settings.engine, adder.preset(),
                          [&settings](uint64_t size) {
                            const uint64_t skip = std::min<uint64_t>(settings.skip_bytes, size);
                            const uint64_t end =
                                std::min<uint64_t>(size, skip + settings.take_bytes);
                            return EntryWindow{skip, end - skip};
                          },
                          [this](const catalogue::ListedFile& line, bool keep_open) {
                            LineFile file(line, directories_);
                            return run_.files.read_ahead(file.disk, kLongestAhead, keep_open);
                          }};
  return std::optional<EntriesAhead>(std::in_place, std::move(plan), catalogue_.written_list(),
                                     workers);
}

void AddFamily::add_line(EntryAdder& adder, EntriesAhead* ahead, size_t index,
                         SourceDeletions& deletions) {
  const Settings& settings = run_.settings;
  services::FileServices& files = run_.files;
  LineFile file(catalogue_.list_line(), directories_);
  std::unique_ptr<EncodedEntry> encoded =
      ahead != nullptr ? ahead->take(index, catalogue_.list_line()) : nullptr;
  const bool in_archive = catalogue_.list_mark(2) == catalogue::kMarkOn;
  const uint8_t drive = catalogue_.list_line().drive;
  std::string_view stored_path =
      settings.ignore_paths ? std::string_view() : file.stored_path.text();

  bool add = in_archive
                 ? catalogue_.list_mark(4) != catalogue::kMarkOn
                 : queries_.decide(settings.overwrite_conditions,
                                   catalogue::ConditionUse::kOverwrite, false, {}, {}, file.shown);
  std::optional<host::DirEntry> found;
  if (add) {
    found = files.find(file.disk, kSeeEverything);
    if (!found) {
      run_.console.cant_find_file(file.shown);
      run_.failure = true;
      add = false;
    }
  }
  deletions.before_file(found ? found->size : 0);
  const bool failed_before = run_.failure;
  const bool added =
      add && adder.add({file.disk, file.shown, *found, drive, stored_path}, encoded.get());
  if (!added) catalogue_.prefix_writer().consider(drive, stored_path);
  // An entry written through an error answered Ignore may be damaged, and a
  // damaged header hides the entries after it from every reader.
  if (added && run_.failure && !failed_before) entry_damaged_ = true;
  if (added) entry_added_ = true;

  // A file that was to be added and could not be (too large, not readable),
  // or that went into the archive after a damaged entry, may be in no
  // archive intact: it stays, without a query. One that is gone needs no
  // deleting.
  const bool kept = add && (!added || entry_damaged_);
  bool remove = !kept && (in_archive ? catalogue_.list_mark(3) != catalogue::kMarkOn
                                     : queries_.decide(settings.delete_conditions,
                                                       catalogue::ConditionUse::kRemove, false, {},
                                                       {}, file.shown));
  if (remove && files.archive_replacement_pending()) {
    deletions_.push_back(catalogue_.list_line());
    remove = false;
  }
  deletions.after_file(remove ? &catalogue_.list_line() : nullptr);
}

void run_add_family(CommandRun& run, AddCommand command) {
  AddFamily family(run);
  family.run(command);
}

}  // namespace

void add_files(CommandRun& run) { run_add_family(run, AddCommand::kAdd); }
void move_files(CommandRun& run) { run_add_family(run, AddCommand::kMove); }
void update_files(CommandRun& run) { run_add_family(run, AddCommand::kUpdate); }
void freshen_files(CommandRun& run) { run_add_family(run, AddCommand::kFreshen); }

}  // namespace zop::commands
