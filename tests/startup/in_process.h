// Runs zop in-process over the in-memory host, with a command table whose
// handler records what start-up handed it: the settings, the archive name
// and every file specification the next-name iterator produces.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/command_run.h"
#include "services/program_exit.h"
#include "startup/command_table.h"
#include "startup/option_parser.h"
#include "startup/run.h"
#include "startup/run_zop.h"
#include "support/memory_host.h"

namespace zop::testing {

// "B:SUB\|FOO     .TXT": drive, path, the 8 and 3 characters as stored;
// "-x " in front of an exclusion.
inline std::string describe(const host::NameRecord& name, bool exclusion = false) {
  std::string text = exclusion ? "-x " : "";
  if (name.drive != 0) text += {host::drive_letter(name.drive), ':'};
  text += std::string(name.path_text()) + "|";
  text += std::string(name.name.begin(), name.name.end()) + ".";
  text += std::string(name.extension.begin(), name.extension.end());
  return text;
}

struct Recorded {
  startup::Settings settings_at_start;  // before the first file specification
  startup::Settings settings;           // after the last
  std::string archive;
  std::vector<std::string> names;
};

inline Recorded& recorded() {
  static Recorded record;
  return record;
}

// What the recording handler does after it has read the names.
inline std::function<void(commands::CommandRun&)>& after_names() {
  static std::function<void(commands::CommandRun&)> action;
  return action;
}

inline void record_handler(commands::CommandRun& run) {
  Recorded& record = recorded();
  record = Recorded();
  // The handler sees the settings below start-up; they are part of the
  // start-up's record, which is recorded whole.
  const auto& settings = static_cast<const startup::Settings&>(run.settings);
  record.settings_at_start = settings;
  record.archive = describe(run.files.archive_source.name);
  while (run.names.next())
    record.names.push_back(describe(run.names.name(), run.names.exclusion()));
  record.settings = settings;
  if (after_names()) after_names()(run);
}

// Every command letter runs the recording handler.
inline std::span<const startup::CommandEntry> recording_table() {
  static const std::vector<startup::CommandEntry> table = [] {
    std::vector<startup::CommandEntry> entries;
    for (char letter : startup::kCommandLetters) entries.push_back({letter, record_handler});
    return entries;
  }();
  return table;
}

struct InProcessResult {
  std::string output;
  int status = -1;
};

inline InProcessResult run_recorded(fixtures::MemoryHost& host,
                                    const std::vector<std::string>& arguments) {
  host.clear_output();
  int status = startup::run_zop(host, arguments, recording_table());
  return {host.output(), status};
}

}  // namespace zop::testing
