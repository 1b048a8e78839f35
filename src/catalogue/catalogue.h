// The catalogue operations of a run: the archive walk over the real archive
// (through the file services), the selection list and its list file in the
// work directory, the merge of the list with the archive, and the step that
// carries an entry over into the archive being rewritten. Every command but
// the add family selects with select_from_archive; the add family builds its
// list from the disk with add_line. All commands then walk with
// read_next_entry or next_selected_entry.
//
// A Catalogue is owned by the command handler for the length of its run.
// Archive positions are the file services' own: with volumes they name the
// volume too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/archive_reader.h"
#include "catalogue/context.h"
#include "catalogue/entry_search.h"
#include "catalogue/entry_verifier.h"
#include "catalogue/file_specification.h"
#include "catalogue/list_file_reader.h"
#include "catalogue/prefix_writer.h"
#include "catalogue/selection_list.h"
#include "format/archive_format.h"
#include "host/host.h"
#include "host/name_record.h"
#include "services/file_record.h"

namespace zop::catalogue {

inline constexpr std::string_view kNothingToDo = "\r\nNothing to do!";
inline constexpr std::string_view kProcessingNotice = "\r\nProcessing";
inline constexpr std::string_view kUnlistedEntry =
    "Name the list file cannot hold, not processed: ";

// How a command selects from the archive.
struct SelectionStyle {
  bool announce = true;         // "\r\nProcessing archive: ..." (D selects silently)
  bool extract_family = false;  // attribute test with 0x3F: continuation copies never selected
  MarkPattern marks = MarkPattern::kAllOff;  // D, G, R: marks 2 and 4 set
};

enum class EntryRead { kEnd, kEntry };

// What carry_entry_over does with the entry besides copying it.
enum class CarryMode {
  kPlain,         // header and data byte for byte
  kToggleGarble,  // G: flag 0x40 flipped, data through the garbling transformation
  kRemovePath,    // R: flag 0x80 cleared, no path prefix written
};

// A file specification from the next-name iterator's record; `exclusion` as
// the iterator reported it (the name came after -x).
FileSpecification specification_of(const host::NameRecord& name, bool exclusion);

class Catalogue {
 public:
  explicit Catalogue(const Context& context);
  ~Catalogue();
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  // --- The archive walk ---------------------------------------------------
  // Opens the archive as the source; a missing or unreadable archive is the
  // open error of the file services, with its Retry, Ignore or Abort (after
  // Ignore the archive reads as empty). Remembers its date and time (-k) and
  // puts the walk at the start.
  void open_archive();
  // Back to the archive's start state (first volume, position 0) with an
  // empty current path and no drive; full-path mode is taken from the
  // settings as they are now. The add family calls this after opening the
  // archive for update itself.
  void restart();
  // The next entry's prefixes and header; its data is left in place, the
  // archive source positioned at its first byte. A header cut short ends the
  // run with "\r\nCan't read next record from " and the archive's name
  // through the error exit; an entry_size below 28 ends the archive silently.
  EntryRead read_next_entry();
  // The archive source back to the first byte of the current header.
  void rewind_to_header();

  // --- Damage -------------------------------------------------------------
  // Whether the walk goes on past damage (-hr, as the settings are at the
  // last restart).
  bool recovering() const { return recovering_; }
  // How the recovery decodes the data it checks (-hc, -hz, -0, -ho, -hu, the
  // password); set before the selection. The forward search checks its
  // candidates one by one, as if the archive were not solid.
  void set_decoding(VerifierSettings decoding) { decoding_ = std::move(decoding); }
  // Prints what the selection pass found wrong with the archive, and sets
  // the run's failure when there was anything: without -hr, the bytes after
  // the last entry that were not read (a quiet end after padding is no
  // damage); with -hr a line per region passed over and per mended size
  // field, then a summary with the command's own counts of entries that
  // came through and that failed.
  void report_damage(uint64_t recovered, uint64_t failed);
  // The add family walks the archive without a selection pass: what its
  // walk found is what report_damage says.
  void take_walk_damage() { damage_ = reader_->damage(); }
  // Whether the current entry's size field was mended by the recovery walk.
  bool entry_size_mended() const { return reader_ && reader_->size_mended(); }
  // Whether the current entry's data checks out, decoded as set_decoding
  // says; in a solid archive every entry must be checked, in order.
  bool entry_checks_out();

  const format::EntryHeader& header() const;
  // The current entry's directory and drive: the current path and drive when
  // it has flag 0x80, empty and 0 otherwise.
  std::string_view entry_path() const;
  uint8_t entry_drive() const;
  // The pure reader, for the listing's formatter and the new-path signal.
  ArchiveReader& reader();
  services::ArchivePosition header_position() const { return header_position_; }
  services::ArchivePosition next_position() const { return next_position_; }

  // --- Selection ----------------------------------------------------------
  // Opens the archive, prints the notice (unless style.announce is off),
  // takes every file specification from the next-name iterator, reads every
  // entry and adds a line for each specification that selects it, stopping
  // when the list is full; then finish_selection.
  void select_from_archive(const SelectionStyle& style);
  // A line for the drive, path and 11-byte name: the -hs and -ht counters,
  // duplicates (unless -q), an exclusion removing the first equal line.
  // The list takes -hs, -ht, -q and the mark pattern as they are at its
  // first line.
  AddResult add_line(uint8_t drive, std::string_view path, const format::EntryName& name,
                     SpecificationKind kind);
  // Empty list: "\r\nNothing to do!" through the immediate exit. Otherwise
  // writes the list file (ZOPNAMES.LST or -f) in the work directory, closes
  // it, opens it again for reading and marking, and restarts the archive walk.
  void finish_selection();
  // The empty-list check of finish_selection alone: the add family makes it
  // before it opens the archive.
  void end_if_nothing_selected();
  // The number of lines in the list: the figure before " file(s)".
  size_t line_count() const;

  // The add family's carry-over pass looks its old entries up in the list
  // before the list file is written: the index of the first line naming the
  // current entry, and the marks it should be written with.
  std::optional<size_t> find_line_of_entry() const;
  void set_list_mark(size_t line_index, int mark, bool on);
  // The drive, path and name of a line of the list being built.
  ListedFile selected_line(size_t line_index) const {
    return parse_list_line(list_->lines().at(line_index));
  }

  // The bytes finish_selection wrote into the list file, for a command that
  // looks at the lines ahead of the list file's walk.
  const std::string& written_list() const { return written_list_; }

  // With -hd: the host path of a line whose path or name holds an alias,
  // so that a kept list (-f) can say which host file each line stands for.
  void note_host_name(uint8_t drive, std::string_view path, const format::EntryName& name,
                      std::string host_path);
  // Writes those host paths into the list file, each after its line's marks
  // (where a list file reader, taking a line's first word, passes it over).
  void keep_host_names();

  // --- The list file ------------------------------------------------------
  // The next line of the list whose entry comes next in the archive: reads
  // the next list line and entries up to the first that it names; none at
  // the end of the list or of the archive.
  EntryRead next_selected_entry();
  // The list file's own walk (the modify family's rewrite loop, the add
  // family's add pass): the next line, false at the end of the list.
  bool next_list_line();
  const ListedFile& list_line() const { return listed_; }
  // Mark k (1 to 4) of the current list line as read.
  uint8_t list_mark(int k) const;
  // Whether the current list line names the current entry.
  bool list_line_matches_entry() const;
  // The list file's walk back to its first line (after marks were written).
  void restart_list();
  // Writes one mark character of the current list line in place in the
  // list file; the reading window is left as it is.
  void mark_line(int k, uint8_t mark = kMarkOn);

  // --- Rewriting the archive ----------------------------------------------
  // Copies the current entry to the archive destination at its position:
  // the drive and path prefixes the writer rule needs (against the last path
  // written), then the header and data as the mode says. Notes the entry's
  // date for -l.
  void carry_entry_over(CarryMode mode = CarryMode::kPlain);
  // The writer rule's state, shared with the entries the add family appends.
  PrefixWriter& prefix_writer();
  // An entry written to the archive by other means (the add family's new
  // entries): counts for the latest date of -l.
  void note_written_entry(uint16_t date, uint16_t time);
  // The latest date and time of the entries written so far.
  std::optional<host::DosStamp> latest_entry_stamp() const;
  // The date the rewritten archive gets: -k the one it had before the run,
  // else -l the latest entry's, else none (the present time).
  std::optional<host::DosStamp> rewritten_archive_stamp() const;
  // Ends a rewrite: the archive is cut after the last byte written, dated as
  // rewritten_archive_stamp says, and closed, with the source when it is a
  // backup; with volumes, the old volume files after its last volume are
  // deleted (unless -hk). An archive rewritten beside the old one is put in
  // its place then, unless `put_in_place` is false (the add family, whose
  // replaced entries are not yet added again).
  void finish_rewrite(bool put_in_place = true);

 private:
  class ArchiveAdapter;
  class ListAdapter;

  SelectionList& list();
  [[noreturn]] void report_truncated_header();
  // Where the multi-volume bookkeeping of a carried entry goes: the volume
  // that the entry's bytes ended in, for the continuation header of the next.
  void finish_carried_entry_volumes();
  void copy_archive_bytes(uint64_t count, bool garble);
  std::string carried_prefix(CarryMode mode);

  Context context_;
  std::unique_ptr<ArchiveAdapter> archive_;
  std::optional<ArchiveReader> reader_;
  services::ArchivePosition header_position_;
  services::ArchivePosition next_position_;

  MarkPattern mark_pattern_ = MarkPattern::kAllOff;
  std::optional<SelectionList> list_;
  std::map<size_t, std::array<uint8_t, kMarkCount>> mark_overrides_;
  std::unique_ptr<ListAdapter> list_file_;
  std::string written_list_;
  std::map<std::string, std::string> host_names_;  // by line without marks and CR LF
  // The lines of the list by their path and name, for find_line_of_entry.
  mutable std::unordered_map<std::string, std::vector<size_t>> lines_by_entry_;
  mutable size_t indexed_lines_ = 0;
  std::optional<ListFileReader> list_reader_;
  ListedFile listed_;

  std::optional<PrefixWriter> prefix_writer_;
  // Bytes of the archive read as entries since the walk's start, and bytes
  // carried over to the destination: in an in-place rewrite the writing
  // must never pass the reading.
  uint64_t bytes_walked_ = 0;
  uint64_t bytes_carried_ = 0;
  std::optional<uint32_t> latest_stamp_;  // date in the high half

  bool recovering_ = false;
  VerifierSettings decoding_;
  std::unique_ptr<EntryVerifier> checker_;  // entry_checks_out's, in archive order
  std::unique_ptr<EntryVerifier> verifier_;
  std::unique_ptr<EntrySearch> search_;
  WalkDamage damage_;  // as the selection pass found it
  std::vector<uint8_t> copy_buffer_;
};

}  // namespace zop::catalogue
