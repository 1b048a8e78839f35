// The run: everything one command's run owns, created by run_zop; the
// command handler gets the part it works with (commands::CommandRun). There
// is no other program state.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/context.h"
#include "commands/command_run.h"
#include "host/host.h"
#include "host/name_parser.h"
#include "host/name_record.h"
#include "services/checksum.h"
#include "services/console.h"
#include "services/file_record.h"
#include "services/file_services.h"
#include "services/garbling.h"
#include "services/work_files.h"
#include "services/work_memory.h"
#include "startup/command_text.h"
#include "startup/settings.h"

namespace zop::startup {

// The state of the next-name iterator and the option parser.
struct ParserState {
  int default_counter = 1;         // "*.*" is produced when a request finds it at 0
  bool exclusion_pending = false;  // set by -x for the name that follows
  bool option_recognition = true;  // switched off for good by "--"
  bool list_active = false;        // a -u list file supplies the names
  host::NameParse last_parse;      // path and drive changes of the last name
  std::string last_word;           // the word of the last name, as typed
};

// The run also hands the command its file specifications: the next-name
// iterator over the command text and the -u list.
struct Run final : catalogue::NameSource {
  explicit Run(host::Host& host);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  host::Host& host;
  Settings settings;
  // Set whenever something failed or was skipped through an error while the
  // command still ran to its end: exit status 1.
  bool failure = false;
  services::Console console;
  services::EntryChecksum checksum;
  services::Garbler garbler;
  services::FileServices files;  // also holds the archive source and destination
  services::WorkFiles work_files;
  services::WorkMemory memory;

  CommandText text;  // the arguments and the appended value of ZOP_SW
  ParserState names;
  char command = 0;               // the command letter, upper case
  host::PathBuffer archive_path;  // shared by the archive source and destination
  // The current-file search record: the file specification being worked on.
  host::NameRecord current_file;
  host::PathBuffer current_file_path;
  services::FileRecord list_input;  // -u
  services::FileRecord dictionary;  // -hu, open from the option on
  host::PathBuffer dictionary_path;
  // The default drive's current directory at start ("\" form).
  std::optional<std::string> startup_directory;

  // The file specifications of the command (catalogue::NameSource): the
  // next-name iterator into the current-file record.
  bool next() override;
  const host::NameRecord& name() const override { return current_file; }
  bool exclusion() const override { return names.exclusion_pending; }
  std::string_view word() const override { return names.last_word; }

  // What the command handler works with.
  commands::CommandRun command_run();
};

}  // namespace zop::startup
