// D, G and R: select entries with marks 2 and 4 set, then rewrite the
// archive in place, dropping the selected entries (D), toggling their
// garbling (G) or removing their paths (R). Entries after a dropped or
// path-stripped one keep their paths because carrying an entry over writes
// its path prefix whenever it differs from the last path written.
#include "commands/modify_family.h"

#include "commands/command_run.h"
#include "commands/handlers.h"
#include "commands/preset_dictionary.h"
#include "services/console.h"

namespace zop::commands {

namespace {

constexpr std::string_view kDeletingFrom = "\r\nDeleting from";
constexpr std::string_view kFileCountTail = " file(s)";

void drop_entry(CommandRun& run, const catalogue::Catalogue& catalogue) {
  run.console.name_field(reinterpret_cast<const char*>(catalogue.header().name.data()));
  run.console.line_end();
}

void act_on_marked_entry(CommandRun& run, catalogue::Catalogue& catalogue,
                         MarkedEntryAction action) {
  switch (action) {
    case MarkedEntryAction::kDrop:
      drop_entry(run, catalogue);
      return;
    case MarkedEntryAction::kToggleGarble:
      catalogue.carry_entry_over(catalogue::CarryMode::kToggleGarble);
      return;
    case MarkedEntryAction::kRemovePath:
      catalogue.carry_entry_over(catalogue::CarryMode::kRemovePath);
      return;
  }
}

void announce_deletion(CommandRun& run) {
  run.console.archive_notice(kDeletingFrom, run.files.archive_destination.name);
}

catalogue::SelectionStyle modify_selection(bool announce) {
  catalogue::SelectionStyle style;
  style.announce = announce;
  style.marks = catalogue::MarkPattern::kModify;
  return style;
}

// D with -hr: the clean copy. Of the selected entries only those whose data
// does not check out are dropped, and so are the damaged regions between
// entries; the damaged archive is kept as the backup.
void write_clean_copy(CommandRun& run, catalogue::Catalogue& catalogue) {
  run.settings.backup_archive = true;
  run.settings.delete_backup_at_end = false;
  catalogue.restart_list();
  bool have_line = catalogue.next_list_line();
  run.files.open_archive_for_writing();
  catalogue.restart();
  run.console.line_end();
  uint64_t kept = 0;
  uint64_t dropped = 0;
  while (catalogue.read_next_entry() == catalogue::EntryRead::kEntry) {
    bool selected = false;
    if (have_line && catalogue.list_line_matches_entry()) {
      selected = catalogue.list_mark(kActOnEntryMark) == catalogue::kMarkOn;
      have_line = catalogue.next_list_line();
    }
    // Every entry is checked, so that a solid archive's window follows.
    const bool intact = catalogue.entry_checks_out();
    if (selected && !intact) {
      drop_entry(run, catalogue);
      ++dropped;
    } else {
      catalogue.carry_entry_over();
      ++kept;
    }
  }
  catalogue.finish_rewrite();
  catalogue.report_damage(kept, dropped);
}

void modify_archive(CommandRun& run, bool announce_selection, MarkedEntryAction action) {
  catalogue::Catalogue catalogue(run.catalogue_context());
  run.files.archive_lock_mode = host::LockMode::kExclusive;
  catalogue.set_decoding(recovery_decoding(run));
  catalogue.select_from_archive(modify_selection(announce_selection));
  if (action == MarkedEntryAction::kDrop) announce_deletion(run);
  if (action == MarkedEntryAction::kDrop && catalogue.recovering()) {
    write_clean_copy(run, catalogue);
  } else {
    // The damage the rewrite left out (or stopped at) is said; the entries
    // it came through are all that it wrote.
    uint64_t written = rewrite_archive(run, catalogue, action);
    catalogue.report_damage(written, 0);
  }
  print_file_count(run, catalogue);
}

}  // namespace

uint64_t rewrite_archive(CommandRun& run, catalogue::Catalogue& catalogue,
                         MarkedEntryAction action) {
  uint64_t walked = 0;
  catalogue.restart_list();
  bool have_line = catalogue.next_list_line();
  run.files.open_archive_for_writing();
  catalogue.restart();
  run.console.line_end();
  while (catalogue.read_next_entry() == catalogue::EntryRead::kEntry) {
    ++walked;
    bool marked = false;
    if (have_line && catalogue.list_line_matches_entry()) {
      marked = catalogue.list_mark(kActOnEntryMark) == catalogue::kMarkOn;
      have_line = catalogue.next_list_line();
    }
    if (marked) {
      act_on_marked_entry(run, catalogue, action);
    } else {
      catalogue.carry_entry_over();
    }
  }
  catalogue.finish_rewrite();
  return walked;
}

void delete_marked_entries(CommandRun& run, catalogue::Catalogue& catalogue) {
  announce_deletion(run);
  rewrite_archive(run, catalogue, MarkedEntryAction::kDrop);
}

void print_file_count(CommandRun& run, const catalogue::Catalogue& catalogue) {
  run.console.number(static_cast<uint32_t>(catalogue.line_count()));
  run.console.text(kFileCountTail);
  run.console.line_end();
}

void delete_files(CommandRun& run) { modify_archive(run, false, MarkedEntryAction::kDrop); }
void garble_files(CommandRun& run) { modify_archive(run, true, MarkedEntryAction::kToggleGarble); }
void remove_paths(CommandRun& run) { modify_archive(run, true, MarkedEntryAction::kRemovePath); }

}  // namespace zop::commands
