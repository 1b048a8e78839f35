// The rewrite of an archive in place (D, G, R, and the delete pass of the
// extract commands with -d): every entry is carried over in order, except
// that the entries whose list lines have mark 4 set are dropped or changed.
#pragma once

#include "catalogue/catalogue.h"

namespace zop::commands {

struct CommandRun;

// The list-file mark that says "delete or change this entry".
inline constexpr int kActOnEntryMark = 4;

// What the rewrite does with an entry whose list line carries mark 4.
enum class MarkedEntryAction {
  kDrop,          // D and the delete pass: its name is printed, nothing copied
  kToggleGarble,  // G
  kRemovePath,    // R
};

// Opens the archive for writing (the backup of -hb / -hk first), prints a
// line end and walks the archive once against the list file; at the end the
// archive is cut after the last byte written, dated and closed.
// Returns the number of entries the rewrite walked.
uint64_t rewrite_archive(CommandRun& run, catalogue::Catalogue& catalogue,
                         MarkedEntryAction action);

// The extract commands' delete pass over the entries they marked:
// "\r\nDeleting from archive: " and the archive, then the rewrite.
void delete_marked_entries(CommandRun& run, catalogue::Catalogue& catalogue);

// The count of the selection's lines and " file(s)", which ends every command.
void print_file_count(CommandRun& run, const catalogue::Catalogue& catalogue);

}  // namespace zop::commands
