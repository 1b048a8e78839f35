// The two walks over an archive that every command but the add family makes:
// selecting entries into the selection list, and then meeting the selected
// entries again in the processing pass. Both go forward only, so the second
// is a merge of the list file with the archive.
#pragma once

#include <span>

#include "catalogue/archive_reader.h"
#include "catalogue/file_specification.h"
#include "catalogue/list_file_reader.h"
#include "catalogue/selection_list.h"

namespace zop::catalogue {

enum class WalkResult {
  kDone,             // the selection is complete (it may be empty)
  kTruncatedHeader,  // the archive ended inside a header: the run's error exit
};

// Reads every entry from the reader's position on and, for each
// specification (in the order given) that selects it, adds a line to the
// list. Stops early, silently, when the list is full.
WalkResult select_from_archive(ArchiveReader& reader,
                               std::span<const FileSpecification> specifications,
                               const ArchiveSelectionSettings& settings, SelectionList& list);

// Whether a list line names the reader's current entry.
bool line_matches_entry(const ListedFile& line, const ArchiveReader& reader, bool full_path_mode);

enum class NextSelected { kNone, kEntry, kTruncatedHeader };

// Takes the next line of the list and reads entries until one matches it;
// the entries before it are passed over. Returns none at the end of the
// list or of the archive.
NextSelected next_selected_entry(ArchiveReader& reader, ListFileReader& list, bool full_path_mode);

}  // namespace zop::catalogue
