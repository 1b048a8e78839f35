/*
 * Both walks read forward through the reader and look at its current header, path and drive, which
 * the following read replaces. The first offers an entry to the list under each specification that
 * selects it; the second spends one list line per call and reads on until an entry agrees in name,
 * path and drive.
 */
#include "catalogue/archive_selection.h"

namespace zop::catalogue {

WalkResult select_from_archive(ArchiveReader& reader,
                               std::span<const FileSpecification> specifications,
                               const ArchiveSelectionSettings& settings, SelectionList& list) {
  for (;;) {
    switch (reader.read_next_entry()) {
      case ReadResult::kEnd:
        return WalkResult::kDone;
      case ReadResult::kTruncatedHeader:
        return WalkResult::kTruncatedHeader;
      case ReadResult::kEntry:
        break;
    }
    const format::EntryHeader& header = reader.header();
    if (!attributes_admitted(header.flags, settings)) continue;
    std::string_view entry_path = reader.entry_path();
    // Two matching specifications lead to two add_line calls for the same entry.
    for (const FileSpecification& specification : specifications) {
      if (!specification_selects(specification, header.name, reader.entry_drive(), entry_path,
                                 settings)) {
        continue;
      }
      // Without full drive information the line carries the drive given in the specification. An
      // entry with no stored path takes the specification's path.
      uint8_t drive = settings.full_drive_info ? reader.entry_drive() : specification.drive;
      std::string_view path =
          entry_path.empty() ? std::string_view(specification.path) : entry_path;
      if (list.add_line(drive, path, header.name, specification.kind) == AddResult::kFull) {
        return WalkResult::kDone;
      }
    }
  }
}

bool line_matches_entry(const ListedFile& line, const ArchiveReader& reader, bool full_path_mode) {
  return line.name == reader.header().name && line.path == reader.entry_path() &&
         drive_matches(line.drive, reader.entry_drive(), full_path_mode);
}

NextSelected next_selected_entry(ArchiveReader& reader, ListFileReader& list, bool full_path_mode) {
  // The line is used up even if no entry matches it, so a later call starts from the following
  // line.
  if (!list.next_line()) return NextSelected::kNone;
  ListedFile wanted = parse_list_line(list.line());
  for (;;) {
    switch (reader.read_next_entry()) {
      case ReadResult::kEnd:
        return NextSelected::kNone;
      case ReadResult::kTruncatedHeader:
        return NextSelected::kTruncatedHeader;
      case ReadResult::kEntry:
        if (line_matches_entry(wanted, reader, full_path_mode)) return NextSelected::kEntry;
        break;
    }
  }
}

}  // namespace zop::catalogue
