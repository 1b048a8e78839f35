// Any bytes as an archive: select its entries, write and reread the list
// file, list what was selected, and list every entry of a plain walk with the
// prefixes a rewrite would carry over. Must never crash, hang or read outside
// the input. The first byte chooses the settings; the rest is the archive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/archive_selection.h"
#include "catalogue/listing_format.h"
#include "catalogue/memory_sources.h"
#include "catalogue/prefix_writer.h"

namespace {

using namespace zop::catalogue;

void list_selection(std::string_view archive, uint8_t choice) {
  ArchiveSelectionSettings settings;
  settings.full_drive_info = (choice & 0x01) != 0;
  settings.recurse_base = (choice & 0x02) != 0;
  settings.recurse_specified = (choice & 0x04) != 0;
  settings.search_attributes = (choice & 0x08) != 0 ? 0x2F : 0x27;
  SelectionListSettings list_settings;
  list_settings.keep_doubled_names = (choice & 0x10) != 0;
  list_settings.skip_names = (choice & 0x20) != 0 ? 1 : 0;
  list_settings.marks = (choice & 0x40) != 0 ? MarkPattern::kModify : MarkPattern::kAllOff;

  FileSpecification everything;
  everything.pattern = {'*', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '*', ' ', ' '};
  FileSpecification excluded = everything;
  excluded.kind = SpecificationKind::kExclusion;
  excluded.pattern[1] = 'A';
  std::vector<FileSpecification> specifications = {everything, excluded};

  MemoryArchiveSource source(archive);
  ArchiveReader reader(source, settings.full_drive_info);
  SelectionList list(list_settings);
  if (select_from_archive(reader, specifications, settings, list) != WalkResult::kDone) return;
  if (list.empty()) return;
  std::string list_file = list.file_bytes();
  MemoryListFileSource list_source(list_file);
  ListFileReader lines(list_source);
  reader.restart();
  ListingFormatter formatter((choice & 0x80) != 0);
  std::string out = listing_column_header();
  while (next_selected_entry(reader, lines, settings.full_drive_info) == NextSelected::kEntry) {
    out += formatter.entry_lines(reader);
    (void)lines.mark_line(4);
  }
  out += formatter.closing_lines();
}

void walk_everything(std::string_view archive, bool full_path_mode) {
  MemoryArchiveSource source(archive);
  ArchiveReader reader(source, full_path_mode);
  PrefixWriter writer(full_path_mode);
  ListingFormatter formatter(false);
  std::string out;
  while (reader.read_next_entry() == ReadResult::kEntry) {
    out += formatter.entry_lines(reader);
    out += writer.prefix_for_carried_entry(reader.header().has_current_path(), reader.entry_drive(),
                                           reader.entry_path());
    reader.rewind_to_header();
  }
  out += formatter.closing_lines();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // An exact-size copy, so that any read past the input is caught.
  std::vector<char> archive(data + 1, data + size);
  std::string_view bytes(archive.data(), archive.size());
  list_selection(bytes, data[0]);
  walk_everything(bytes, (data[0] & 0x01) != 0);
  return 0;
}
