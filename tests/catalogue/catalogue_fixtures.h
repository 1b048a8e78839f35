// Helpers shared by the catalogue tests: file specifications from text, and
// the whole list walk over archive bytes (selection, list file, merge and
// listing) producing what the list command prints after its archive notice.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/archive_selection.h"
#include "catalogue/listing_format.h"
#include "catalogue/memory_sources.h"
#include "support/archive_builder.h"

namespace zop::catalogue {

// "C:SUB\*.C" as a specification; a bare directory selects all its files.
inline FileSpecification spec(std::string_view text,
                              SpecificationKind kind = SpecificationKind::kInclusion) {
  FileSpecification specification;
  specification.kind = kind;
  if (text.size() >= 2 && text[1] == ':') {
    specification.drive = static_cast<uint8_t>(text[0] - '@');
    text.remove_prefix(2);
  }
  size_t separator = text.rfind('\\');
  if (separator != std::string_view::npos) {
    specification.path = text.substr(0, separator + 1);
    text.remove_prefix(separator + 1);
  }
  specification.pattern = fixtures::dos_name(text.empty() ? "*.*" : text);
  return specification;
}

struct ListOptions {
  ArchiveSelectionSettings selection{.full_drive_info = true};
  SelectionListSettings list;
  bool names_without_paths = false;
};

inline const std::string kReadError = "\r\nCan't read next record from ARC.ZOP\r\n";
inline const std::string kNothingToDo = "\r\nNothing to do!";

// The list command's walk: select, write and reread the list file, list the
// selected entries with their totals.
inline std::string list_archive(std::string_view archive,
                                const std::vector<FileSpecification>& specifications,
                                const ListOptions& options = {}) {
  MemoryArchiveSource source(archive);
  ArchiveReader reader(source, options.selection.full_drive_info);
  SelectionList list(options.list);
  if (select_from_archive(reader, specifications, options.selection, list) ==
      WalkResult::kTruncatedHeader) {
    return kReadError;
  }
  if (list.empty()) return kNothingToDo;
  std::string list_file = list.file_bytes();
  MemoryListFileSource list_source(list_file);
  ListFileReader lines(list_source);
  reader.restart();

  std::string out = listing_column_header();
  ListingFormatter formatter(options.names_without_paths);
  for (;;) {
    NextSelected next = next_selected_entry(reader, lines, options.selection.full_drive_info);
    if (next == NextSelected::kTruncatedHeader) return out + kReadError;
    if (next == NextSelected::kNone) break;
    out += formatter.entry_lines(reader);
  }
  return out + formatter.closing_lines();
}

}  // namespace zop::catalogue
