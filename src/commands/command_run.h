// The run as a command handler sees it: every option the floors below
// start-up read, and the services of the run. Start-up owns all of it (and
// the command text and option parser besides) and lends it to the handler
// for the handler's length.
#pragma once

#include <cstdint>

#include "catalogue/condition_table.h"
#include "catalogue/context.h"
#include "encoder/engine_settings.h"
#include "host/host.h"
#include "services/checksum.h"
#include "services/console.h"
#include "services/file_record.h"
#include "services/file_services.h"
#include "services/garbling.h"
#include "services/work_files.h"

namespace zop::commands {

// The options only the commands read.
struct CommandSettings {
  // Compressor settings: -e dictionary_size, -t division_size, -z main_size,
  // -c compress_only, -p no_progress, -m presets, -1 -2 -0, -hc word_size,
  // -hz engine_hz, -h0 -h3 -h4 -h5, and store_only of -m0.
  encoder::EngineSettings engine;
  catalogue::ConditionTable delete_conditions = catalogue::default_delete_conditions();        // -d
  catalogue::ConditionTable overwrite_conditions = catalogue::default_overwrite_conditions();  // -o
  bool ignore_paths = false;                                                                   // -i
  uint8_t attribute_mask = 0xFF;                                                               // -j
  bool no_beep = false;                                                                        // -!
  bool solid = false;                  // -ho
  uint32_t skip_bytes = 0;             // -hn
  uint32_t take_bytes = 0xFFFFFFFF;    // -hl
  bool lengths_only = false;           // -hl!
  bool dictionary_file_given = false;  // -hu (the file itself is the run's)
  bool keep_partial = false;           // -hi: what a failed entry gave, kept under its own name
  uint16_t workers = 0;                // -hj: files compressed at once; 0: one per processor
};

// The settings record below start-up: one part per floor that reads it. The
// option parser changes a field at the moment it meets the option; nothing
// resets the record during a run.
struct Settings : CommandSettings,
                  catalogue::CatalogueSettings,
                  services::ConsoleSettings,
                  services::ArchiveSettings,
                  services::WorkFileSettings {};

struct CommandRun {
  host::Host& host;
  Settings& settings;
  // Set whenever something failed or was skipped through an error while the
  // command still ran to its end: exit status 1.
  bool& failure;
  services::Console& console;
  services::EntryChecksum& checksum;
  services::Garbler& garbler;
  services::FileServices& files;  // also holds the archive source and destination
  services::WorkFiles& work_files;
  services::FileRecord& dictionary;  // -hu, open from the option on
  catalogue::NameSource& names;      // the command's file specifications

  // Entry start: resets the checksum (unless suppressed), the garbling
  // position, and the page of the paged console write (with the checksum).
  void start_entry(bool checksum_and_page = true);

  services::WorkFile& work_file(services::WorkFileKind kind) { return work_files.file(kind); }
  // Creates (or empties) the work file; it becomes the current destination.
  services::FileRecord& create_work_file(services::WorkFileKind kind) {
    return work_files.create(kind);
  }
  // What the catalogue of this command works with.
  catalogue::Context catalogue_context() const {
    return {host, console, files, garbler, work_files, names, settings, settings, failure};
  }
};

}  // namespace zop::commands
