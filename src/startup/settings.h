// The settings record: one field per option with its default. The option
// parser changes a field at the moment it meets the option; nothing resets
// the record during a run. The compressor's settings are its engine part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/condition_table.h"
#include "encoder/engine_settings.h"
#include "host/name_record.h"

namespace zop::startup {

inline constexpr uint8_t kDefaultSearchAttributes = 0x27;  // read-only, hidden, system, archive
inline constexpr uint32_t kMinimumVolumeSize = 65280;
inline constexpr uint16_t kDefaultPageSize = 23;

struct Settings {
  // Compressor settings: -e dictionary_size, -t division_size, -z main_size,
  // -c compress_only, -p no_progress, -m presets, -1 -2 -0, -hc word_size,
  // -hz engine_hz, -h0 -h3 -h4 -h5, and store_only of -m0.
  encoder::EngineSettings engine;

  bool any_extension = false;  // -a: the archive keeps the extension typed
  catalogue::ConditionTable delete_conditions = catalogue::default_delete_conditions();  // -d
  // -f: drive and name of the generated list file, which is then kept; its
  // directory is the work directory.
  std::optional<host::NameRecord> list_output_file;
  std::string password;                    // -g: exactly as typed; empty = garbling off
  bool latest_archive_date = false;        // -l
  bool names_without_paths = false;        // -n
  bool recurse_base = false;               // -r (archive side)
  bool recurse_base_on_disk = false;       // -r without "x" (the adding commands)
  bool recurse_specified = false;          // -s (archive side)
  bool recurse_specified_on_disk = false;  // -s without "x" (the adding commands)
  bool multi_volume = false;               // -v
  uint32_t volume_size = kMinimumVolumeSize;
  bool volume_prompt = false;      // -v?
  uint8_t work_drive = 0;          // -b, -hw
  bool ignore_paths = false;       // -i
  uint8_t attribute_mask = 0xFF;   // -j
  bool keep_archive_date = false;  // -k
  catalogue::ConditionTable overwrite_conditions = catalogue::default_overwrite_conditions();  // -o
  bool keep_doubled_names = false;                                                             // -q
  uint8_t search_attributes = kDefaultSearchAttributes;                                        // -w
  bool single_key_answers = false;                                                             // -y
  bool ignore_environment = false;        // -+: ZOP_SW not used
  bool no_beep = false;                   // -!
  host::PathBuffer work_directory;        // -hw: empty = the current directory of each drive
  bool backup_archive = false;            // -hb, -hk
  bool delete_backup_at_end = false;      // -hk
  uint16_t page_size = kDefaultPageSize;  // -hp
  bool full_drive_info = false;           // -hf (full-path mode)
  uint16_t skip_names = 0;                // -hs
  uint16_t take_names = 65535;            // -ht
  bool assume_yes = false;                // -hy, or the answer "g"
  bool solid = false;                     // -ho
  uint32_t skip_bytes = 0;                // -hn
  uint32_t take_bytes = 0xFFFFFFFF;       // -hl
  bool lengths_only = false;              // -hl!
  bool dictionary_file_given = false;     // -hu (the file itself is the run's)
};

}  // namespace zop::startup
