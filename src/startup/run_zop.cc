#include "startup/run_zop.h"

#include <new>
#include <optional>

#include "services/program_exit.h"
#include "startup/exit_sequence.h"
#include "startup/help_text.h"
#include "startup/option_parser.h"
#include "startup/run.h"

namespace zop::startup {

namespace {

constexpr std::string_view kDefaultExtension = "ZOP";
constexpr std::string_view kEnvironmentVariable = "ZOP_SW";
constexpr std::string_view kEnvironmentNotice = "\r\nUsing environment variable: ZOP_SW=";
constexpr std::string_view kNoArchiveName = "\r\nNo archive name given";

// Joins the arguments with single blanks, so {"a", "x"} gives "a x". The borders between arguments
// are lost: one holding a blank looks the same as two.
std::string command_text_of(const std::vector<std::string>& arguments) {
  std::string text;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += host::utf8_to_cp437(arguments[i]);
  }
  return text;
}

// The first character of the command word read as a DOS file name: after an
// optional drive designator, upper-cased, "*" read as "?".
char command_letter(std::string_view word) {
  if (word.size() >= 2 && word[1] == ':') word.remove_prefix(2);
  if (word.empty()) return ' ';
  char letter = host::fold_upper(word[0]);
  return letter == '*' ? '?' : letter;
}

// Waits for a key between pages only, so the last page does not hold up the exit.
void show_usage_pages(Run& run) {
  const auto& pages = usage_pages();
  for (size_t i = 0; i < pages.size(); ++i) {
    run.console.text(pages[i]);
    if (i + 1 < pages.size()) run.console.key_wait();
  }
}

// Appends ZOP_SW's value to the command text, shows it and applies its options.
void apply_environment(Run& run) {
  std::optional<std::string> value = run.host.environment(std::string(kEnvironmentVariable));
  if (!value) return;
  const std::string& text = *value;  // the host gives it in code page 437
  CommandText& command_text = run.text;
  // Offsets, not pointers, are saved, so they still hold after the append has made the text grow.
  size_t saved_parse = command_text.parse;
  size_t saved_end = command_text.end;
  command_text.parse = command_text.append(text);
  command_text.end = command_text.size();
  run.console.text(kEnvironmentNotice);
  run.console.text(mask_passwords(text, run.names.option_recognition));
  run.console.line_end();
  parse_environment_options(run, run.current_file);
  command_text.parse = saved_parse;
  command_text.end = saved_end;
}

// Start-up from the reading of the options to the handler's end.
void run_command(Run& run, CommandHandler handler) {
  run.startup_directory = run.host.save_directory(0);
  host::NameRecord& archive = run.files.archive_source.name;
  if (!parse_options_and_name(run, archive)) services::error_exit(std::string(kNoArchiveName));
  if (!run.settings.any_extension) archive.set_extension(kDefaultExtension);
  run.files.archive_destination.name = archive;
  if (!run.settings.ignore_environment) apply_environment(run);
  run.memory.lay_out(1);
  commands::CommandRun command_run = run.command_run();
  handler(command_run);
}

// The spellings a Linux user tries first. They act only as the first
// argument, before anything else is read: "--help" prints what "?" prints,
// "--version" the name and version alone.
constexpr std::string_view kHelpFlag = "--help";
constexpr std::string_view kVersionFlag = "--version";

int run_program(Run& run, const std::vector<std::string>& arguments,
                std::span<const CommandEntry> commands) {
  // A handler that returns ends the run as normal_exit() would, without
  // the cost of unwinding to here.
  services::ProgramExit end{services::ExitMode::kNormal, {}};
  try {
    if (!arguments.empty() && arguments[0] == kVersionFlag) {
      run.console.text(version_text());
      run.host.flush();
      return kExitSuccess;
    }
    run.console.text(banner_text());
    run.text = CommandText(command_text_of(arguments));
    std::optional<Word> word = next_word(run.text);
    if (!word) {
      show_usage_pages(run);
      run.host.flush();
      return kExitSuccess;
    }
    char letter = command_letter(run.text.slice(word->start, word->end));
    if (letter == '?' || arguments[0] == kHelpFlag) {
      run.console.text(long_help_text());
      run.host.flush();
      return kExitSuccess;
    }
    const CommandEntry* entry = find_command(commands, letter);
    if (run.text.only_blanks_left() || !entry) {
      show_usage_pages(run);
      run.host.flush();
      return kExitError;
    }
    run.command = letter;
    run_command(run, entry->handler);
  } catch (services::ProgramExit& exit) {
    end = std::move(exit);
  } catch (std::bad_alloc&) {
    end = {services::ExitMode::kError, services::kMemoryMessage};
  }
  return finish_run(run, std::move(end));
}

}  // namespace

int run_zop(host::Host& host, const std::vector<std::string>& arguments) {
  return run_zop(host, arguments, command_table());
}

int run_zop(host::Host& host, const std::vector<std::string>& arguments,
            std::span<const CommandEntry> commands) {
  try {
    Run run(host);
    return run_program(run, arguments, commands);
  } catch (std::bad_alloc&) {
    // Reached when the Run could not be built, or when ending it ran out of memory as well, so the
    // message goes straight to the host.
    std::string_view message = services::kMemoryMessage;
    host.write_text(message.data(), message.size());
    host.write_text("\r\n", 2);
    host.flush();
    return kExitError;
  }
}

}  // namespace zop::startup
