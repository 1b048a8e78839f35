// The list family: L lists the selected entries of an archive, V does the
// same with recursion in both forms, N lists and lets the user rename each
// entry in place. Full-path mode is always on, so the drive prefixes stored
// in the archive are shown and respected.
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/listing_format.h"
#include "commands/command_run.h"
#include "commands/handlers.h"
#include "commands/preset_dictionary.h"
#include "host/name_parser.h"

namespace zop::commands {

namespace {

// The rename answer is read like DOS buffered input of this many characters.
constexpr size_t kRenameAnswerLength = 12;
constexpr std::string_view kIllegalName = "\r\nIllegal name. Try again:";

// Whether a file of this name can be opened in the current directory, or
// else created there. The probe never empties or deletes an existing file:
// it only deletes the file it created itself.
bool name_usable(host::Host& host, const std::string& dos_name) {
  if (auto file = host.open(0, dos_name, host::OpenMode::kRead)) {
    file->close();
    return true;
  }
  auto probe = host.create(0, dos_name, host::CreateMode::kExclusive, host::kAttrArchive);
  if (!probe) return false;
  probe->close();
  host.remove(0, dos_name);
  return true;
}

// The rename dialogue after an entry line: the new name, in the archive's
// 11-byte form, or none when the name stays.
std::optional<format::EntryName> ask_new_name(CommandRun& run) {
  bool refused = false;
  for (;;) {
    std::optional<std::string> answer = run.console.answer_line(kRenameAnswerLength);
    if (!answer) return std::nullopt;  // the end of input keeps the name
    if (answer->empty() && !refused) return std::nullopt;
    if (!answer->empty()) {
      host::PathBuffer scratch;
      host::NameRecord name;
      name.path = &scratch;
      host::parse_name(*answer, name, false);
      if (name_usable(run.host, name.dos_name())) {
        format::EntryName bytes;
        auto eleven = name.directory_name();
        std::copy(eleven.begin(), eleven.end(), bytes.begin());
        return bytes;
      }
    }
    refused = true;
    run.console.text(kIllegalName);
    run.console.line_end();
  }
}

// Writes the new name over the entry's name field, in place; with volumes a
// name that straddles a volume end goes on after the next volume's
// continuation header.
void rename_entry(CommandRun& run, const format::EntryName& name,
                  services::ArchivePosition header) {
  run.files.overwrite_archive(header, name.data(), name.size());
}

void list_archive(CommandRun& run, bool renaming) {
  run.settings.full_drive_info = true;
  catalogue::Catalogue catalogue(run.catalogue_context());
  catalogue.set_decoding(recovery_decoding(run));
  // N writes new names into the archive: one writer, and no reader meanwhile.
  if (renaming) run.files.archive_lock_mode = host::LockMode::kExclusive;
  catalogue.select_from_archive({});
  services::Console& console = run.console;
  console.text(catalogue::listing_column_header());
  catalogue::ListingFormatter formatter(run.settings.names_without_paths);
  uint64_t listed = 0;
  while (catalogue.next_selected_entry() == catalogue::EntryRead::kEntry) {
    ++listed;
    console.text(formatter.entry_lines(catalogue.reader()));
    if (!renaming) continue;
    if (std::optional<format::EntryName> name = ask_new_name(run)) {
      rename_entry(run, *name, catalogue.header_position());
      console.text(catalogue::name_column(*name));
      console.line_end();
    }
  }
  console.text(formatter.closing_lines());
  catalogue.report_damage(listed, 0);
}

}  // namespace

void list_files(CommandRun& run) { list_archive(run, false); }

void verbose_list_files(CommandRun& run) {
  run.settings.recurse_base = true;
  run.settings.recurse_specified = true;
  list_archive(run, false);
}

void rename_files(CommandRun& run) { list_archive(run, true); }

}  // namespace zop::commands
