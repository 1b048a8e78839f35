// What the catalogue works with: the file services, the console, the
// garbling of G, the work file that holds the selection list, the options it
// reads, and the command's file specifications through an interface that
// start-up implements (the option parser is also the name iterator).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue/selection_list.h"
#include "host/host.h"
#include "host/name_record.h"
#include "services/console.h"
#include "services/file_services.h"
#include "services/garbling.h"
#include "services/work_files.h"

namespace zop::catalogue {

inline constexpr uint8_t kDefaultSearchAttributes = 0x27;  // read-only, hidden, system, archive

// The options the catalogue reads. Options among the file specifications
// change them while the specifications are taken, so the catalogue reads
// them as they are at each step.
struct CatalogueSettings {
  bool full_drive_info = false;                          // -hf (full-path mode)
  bool recurse_base = false;                             // -r (archive side)
  bool recurse_base_on_disk = false;                     // -r without "x" (the adding commands)
  bool recurse_specified = false;                        // -s (archive side)
  bool recurse_specified_on_disk = false;                // -s without "x" (the adding commands)
  uint8_t search_attributes = kDefaultSearchAttributes;  // -w
  bool keep_doubled_names = false;                       // -q
  uint16_t skip_names = 0;                               // -hs
  uint32_t take_names = kTakeEveryName;                  // -ht (no limit unless given)
  bool long_name_aliases = false;                        // -hd: the host gives DOS aliases
  bool recover = false;                                  // -hr: go on past damage
  size_t list_capacity = kListCapacity;                  // the list is full at so many bytes
};

// The command's file specifications one at a time, with "*.*" when none is
// given; options that stand before a specification are applied when it is
// taken.
class NameSource {
 public:
  virtual ~NameSource() = default;
  // Takes the next file specification; false when none is left.
  virtual bool next() = 0;
  // The specification that next() took, and whether it came after -x.
  virtual const host::NameRecord& name() const = 0;
  virtual bool exclusion() const = 0;
  // The word it was parsed from, as typed (drive and path included; empty
  // for the implicit "*.*").
  virtual std::string_view word() const = 0;
};

struct Context {
  host::Host& host;
  services::Console& console;
  services::FileServices& files;
  services::Garbler& garbler;
  services::WorkFiles& work_files;
  NameSource& names;
  const CatalogueSettings& settings;
  const services::ArchiveSettings& archive_settings;
  // Set when something failed or was skipped through an error (exit status 1).
  bool& failure;
};

}  // namespace zop::catalogue
