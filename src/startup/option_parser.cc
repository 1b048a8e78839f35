#include "startup/option_parser.h"

#include <algorithm>
#include <cstdint>

#include "host/host.h"
#include "services/program_exit.h"
#include "startup/option_table.h"
#include "startup/run.h"

namespace zop::startup {

namespace {

constexpr char kOptionCharacter = '-';
// A list file is read 128 bytes at a time: a line with its CR LF must fit.
constexpr size_t kListReadSize = 128;
constexpr std::string_view kPathTooLong = "\r\nPath longer than 66 characters: ";

struct ScannedOption {
  const OptionEntry* entry = nullptr;  // null: an unknown letter, its word ignored
  size_t parameter_start = 0;
  Parameter parameter;
};

// Reads the option word whose "-" begins `word`: its letter (or "H" and a
// second letter) and the option's parameter. The parse position moves past
// what was used, or to the word's end for an unknown letter.
ScannedOption scan_option(CommandText& text, const Word& word) {
  ScannedOption option;
  size_t position = word.start + 1;
  char letter = host::fold_upper(text.at(position++));
  bool h_group = letter == 'H';
  if (h_group) letter = host::fold_upper(text.at(position++));
  option.entry = find_option(letter, h_group);
  option.parameter_start = position;
  text.parse =
      option.entry ? read_parameter(text, position, *option.entry, option.parameter) : word.end;
  return option;
}

// The position after the next line feed of the list, read from its
// position on; nullopt when the file ends first.
std::optional<uint64_t> line_end_after(Run& run, services::FileRecord& list) {
  uint8_t buffer[kListReadSize];
  while (size_t count = run.files.read(list, buffer, sizeof buffer)) {
    const uint8_t* line_feed = std::find(buffer, buffer + count, '\n');
    if (line_feed != buffer + count) {
      return list.position - count + static_cast<size_t>(line_feed - buffer) + 1;
    }
  }
  return std::nullopt;
}

// Reads the next line of the active list file into the target; at the end
// of the list (nothing read, or no line feed) the list is closed and false
// returned. A line ends in CR LF, or in a line feed alone as the host's own
// tools write them.
bool read_list_line(Run& run, host::NameRecord& target) {
  services::FileRecord& list = run.list_input;
  uint64_t line_start = list.position;
  uint8_t buffer[kListReadSize];
  size_t count = run.files.read(list, buffer, sizeof buffer);
  const uint8_t* line_feed = std::find(buffer, buffer + count, '\n');
  if (line_feed == buffer + count && run.settings.long_name_aliases &&
      std::find(buffer, buffer + count, ' ') != buffer + count) {
    // With -hd a kept list holds the host names after the marks: a long
    // line whose first word has ended is taken, and passed over to its end.
    if (std::optional<uint64_t> end = line_end_after(run, list)) {
      const std::string_view line(reinterpret_cast<const char*>(buffer), count);
      list.position = *end;
      run.names.last_word = host::utf8_to_cp437(std::string(line.substr(0, line.find(' '))));
      run.names.last_parse = parse_word_as_name(run, run.names.last_word, target);
      return true;
    }
  }
  if (line_feed == buffer + count) {
    run.names.list_active = false;
    run.files.close(list);
    run.files.set_current_source(run.files.archive_source);
    return false;
  }
  size_t line_length = static_cast<size_t>(line_feed - buffer);
  list.position = line_start + line_length + 1;
  if (line_length > 0 && buffer[line_length - 1] == '\r') --line_length;
  std::string_view line(reinterpret_cast<const char*>(buffer), line_length);
  std::string word(line.substr(0, std::min(line.find(' '), line.size())));
  run.names.last_word = host::utf8_to_cp437(word);
  run.names.last_parse = parse_word_as_name(run, run.names.last_word, target);
  return true;
}

// Names from the list (when `list_first` and one is active) or the parser.
bool produce_name(Run& run, host::NameRecord& target, bool list_first) {
  for (;;) {
    if (list_first && run.names.list_active && read_list_line(run, target)) return true;
    list_first = true;
    switch (run_option_parser(run, target)) {
      case ParserOutcome::kName:
        return true;
      case ParserOutcome::kNone:
        return false;
      case ParserOutcome::kListOpened:
        break;
    }
  }
}

}  // namespace

host::NameParse parse_word_as_name(Run& run, std::string_view word, host::NameRecord& target) {
  host::NameParse result = host::parse_name(word, target, run.settings.full_drive_info);
  if (result.path_too_long) {
    run.console.text(kPathTooLong);
    run.console.outside_text(word);
    run.console.line_end();
    services::error_exit();
  }
  return result;
}

ParserOutcome run_option_parser(Run& run, host::NameRecord& target) {
  CommandText& text = run.text;
  run.names.exclusion_pending = false;
  while (std::optional<Word> word = next_word(text)) {
    if (!run.names.option_recognition || text.at(word->start) != kOptionCharacter) {
      run.names.last_word = text.slice(word->start, word->end);
      run.names.last_parse = parse_word_as_name(run, run.names.last_word, target);
      return ParserOutcome::kName;
    }
    if (word->end - word->start == 1) continue;
    ScannedOption option = scan_option(text, *word);
    if (!option.entry) continue;
    bool was_listing = run.names.list_active;
    option.entry->apply(run, option.parameter);
    if (run.names.list_active && !was_listing) return ParserOutcome::kListOpened;
  }
  if (run.names.default_counter == 0) {
    target.drive = 0;
    run.names.last_word.clear();
    run.names.last_parse = host::parse_name("", target, false);
    return ParserOutcome::kName;
  }
  return ParserOutcome::kNone;
}

bool parse_options_and_name(Run& run, host::NameRecord& target) {
  return produce_name(run, target, true);
}

bool next_name(Run& run, host::NameRecord& target) {
  --run.names.default_counter;
  return produce_name(run, target, true);
}

void parse_environment_options(Run& run, host::NameRecord& target) {
  produce_name(run, target, false);
}

std::string mask_passwords(std::string_view value, bool option_recognition) {
  std::string masked(value);
  CommandText text{std::string(value)};
  while (std::optional<Word> word = next_word(text)) {
    if (!option_recognition || text.at(word->start) != kOptionCharacter ||
        word->end - word->start == 1) {
      continue;
    }
    ScannedOption option = scan_option(text, *word);
    if (option.entry == find_option('G', false)) {
      std::fill(masked.begin() + static_cast<std::ptrdiff_t>(option.parameter_start),
                masked.begin() + static_cast<std::ptrdiff_t>(std::min(text.parse, masked.size())),
                '*');
    }
    if (option.entry == find_option('-', false)) option_recognition = false;
  }
  return masked;
}

}  // namespace zop::startup
