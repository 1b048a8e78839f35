#include "startup/option_table.h"

#include <algorithm>
#include <array>

#include "encoder/engine_settings.h"
#include "host/name_parser.h"
#include "startup/number_syntax.h"
#include "startup/option_parser.h"
#include "startup/run.h"

namespace zop::startup {

namespace {

using Kind = ParameterKind;

constexpr std::string_view kUsingListFile = "  Using list file ";
constexpr std::string_view kUsingDictionaryFile = "  Using as dictionary file ";

// --- Actions -------------------------------------------------------------------

void any_extension(Run& run, const Parameter&) { run.settings.any_extension = true; }
void delete_conditions(Run& run, const Parameter& p) {
  run.settings.delete_conditions = p.conditions;
}
void dictionary_size(Run& run, const Parameter& p) {
  run.settings.engine.dictionary_size = static_cast<uint16_t>(p.number);
}

// The drive and name of a word; the path is not used.
host::NameRecord drive_and_name(Run& run, std::string_view word) {
  host::PathBuffer unused_path;
  host::NameRecord record;
  record.path = &unused_path;
  parse_word_as_name(run, word, record);
  record.path = nullptr;
  return record;
}

// Only remembers drive and name. create_work_file later puts them on the list output record, which
// stays in the work directory whatever path the word gave.
void list_output_file(Run& run, const Parameter& p) {
  run.settings.list_output_file = drive_and_name(run, p.text);
}

void password(Run& run, const Parameter& p) {
  // -g without a password leaves an earlier one in force.
  if (p.text.empty()) return;
  // The text is valid only during the action, so the run keeps its own copy and the garbler is
  // given that one.
  run.settings.password = std::string(p.text);
  run.garbler.set_password(run.settings.password);
}

void latest_archive_date(Run& run, const Parameter&) { run.settings.latest_archive_date = true; }
void method(Run& run, const Parameter& p) {
  encoder::apply_method(run.settings.engine, p.character);
}
void names_without_paths(Run& run, const Parameter&) { run.settings.names_without_paths = true; }

void recurse_base(Run& run, const Parameter& p) {
  run.settings.recurse_base = true;
  // Assigned in both cases, so the last one counts: -rx turns the disk part off and a later -r
  // turns it on again.
  run.settings.recurse_base_on_disk = !p.flag;
}

void recurse_specified(Run& run, const Parameter& p) {
  run.settings.recurse_specified = true;
  run.settings.recurse_specified_on_disk = !p.flag;
}

void division_size(Run& run, const Parameter& p) {
  run.settings.engine.division_size = static_cast<uint8_t>(p.number);
}

void list_file(Run& run, const Parameter& p) {
  host::NameRecord name = drive_and_name(run, p.text);
  services::FileRecord& list = run.list_input;
  run.files.close_quietly(list);
  list.name.drive = name.drive;
  list.name.name = name.name;
  list.name.extension = name.extension;
  list.name.path = &run.settings.work_directory;
  run.files.open_as_source(list);
  run.console.message_and_file_name(kUsingListFile, list.name);
  run.names.list_active = true;
  --run.names.default_counter;
}

void multi_volume(Run& run, const Parameter& p) {
  run.settings.multi_volume = true;
  run.settings.volume_size = p.number;
  // Set but not cleared: a later -v without "?" replaces the size and keeps the prompt.
  if (p.flag) run.settings.volume_prompt = true;
}

void exclusion(Run& run, const Parameter&) {
  run.names.exclusion_pending = true;
  // Makes up for the decrement in next_name, since an excluded name selects nothing. With only
  // "-x" and a name given, the counter goes 1, 0, 1 and at the next request 0 again, so "*.*" is
  // still produced after the exclusion.
  ++run.names.default_counter;
}

void options_off(Run& run, const Parameter&) { run.names.option_recognition = false; }

void work_drive(Run& run, const Parameter& p) {
  run.settings.work_drive = static_cast<uint8_t>(host::fold_upper(p.character) - 64);
}

void compress_only(Run& run, const Parameter&) { run.settings.engine.compress_only = true; }
void ignore_paths(Run& run, const Parameter&) { run.settings.ignore_paths = true; }
void attribute_mask(Run& run, const Parameter& p) {
  // Starts from the current mask, so a second -j builds on the first instead of replacing it.
  run.settings.attribute_mask = apply_attribute_letters(p.text, run.settings.attribute_mask);
}
void keep_archive_date(Run& run, const Parameter&) {
  run.settings.keep_archive_date = true;
  run.settings.latest_archive_date = true;
}
void overwrite_conditions(Run& run, const Parameter& p) {
  run.settings.overwrite_conditions = p.conditions;
}
void no_progress(Run& run, const Parameter&) { run.settings.engine.no_progress = true; }
void keep_doubled_names(Run& run, const Parameter&) { run.settings.keep_doubled_names = true; }
void search_attributes(Run& run, const Parameter& p) {
  run.settings.search_attributes = apply_attribute_letters(p.text, run.settings.search_attributes);
}
void single_key_answers(Run& run, const Parameter&) { run.settings.single_key_answers = true; }
void main_size(Run& run, const Parameter& p) {
  // Stored as one less in 8 bits: 16 becomes 15. The table's minimum is 0, so 0 or a missing
  // number wraps to 255.
  run.settings.engine.main_size = static_cast<uint8_t>(p.number - 1);
}
void ignore_environment(Run& run, const Parameter&) { run.settings.ignore_environment = true; }
void no_beep(Run& run, const Parameter&) { run.settings.no_beep = true; }
// The presets write into the same engine settings as the single engine options, so where both set
// a field, the one later in the text wins.
void preset_2(Run& run, const Parameter&) { encoder::apply_preset_2(run.settings.engine); }
void preset_1(Run& run, const Parameter&) { encoder::apply_preset_1(run.settings.engine); }
void preset_0(Run& run, const Parameter&) { encoder::apply_preset_0(run.settings.engine); }

void base_directory(Run& run, const Parameter& p) {
  host::PathBuffer path;
  host::NameRecord record;
  record.path = &path;
  parse_word_as_name(run, p.text, record);
  record.drive = 0;
  run.files.change_directory(path.text(), 0, record);
}

void work_directory(Run& run, const Parameter& p) {
  host::NameRecord record;
  record.path = &run.settings.work_directory;
  parse_word_as_name(run, p.text, record);
  run.settings.work_drive = record.drive;
}

void backup_archive(Run& run, const Parameter&) { run.settings.backup_archive = true; }
void delete_backup_at_end(Run& run, const Parameter&) {
  run.settings.backup_archive = true;
  run.settings.delete_backup_at_end = true;
}
void page_size(Run& run, const Parameter& p) {
  run.settings.page_size = static_cast<uint16_t>(p.number);
}
void full_drive_info(Run& run, const Parameter&) { run.settings.full_drive_info = true; }

void dictionary_file(Run& run, const Parameter& p) {
  services::FileRecord& dictionary = run.dictionary;
  run.files.close_quietly(dictionary);
  // The record's path already points at the run's dictionary_path, so unlike -u this option keeps
  // the path given in the word.
  parse_word_as_name(run, p.text, dictionary.name);
  run.files.open_as_source(dictionary);
  // The dictionary stays open, but the archive becomes the current source again at once. For a
  // list file that happens only when read_list_line reaches its end.
  run.files.set_current_source(run.files.archive_source);
  run.console.message_and_file_name(kUsingDictionaryFile, dictionary.name);
  run.settings.dictionary_file_given = true;
}

void word_size(Run& run, const Parameter& p) {
  run.settings.engine.format.word_size = static_cast<uint16_t>(p.number);
}
void skip_names(Run& run, const Parameter& p) {
  run.settings.skip_names = static_cast<uint16_t>(p.number);
}
void take_names(Run& run, const Parameter& p) {
  run.settings.take_names = static_cast<uint16_t>(p.number);
}
void assume_yes(Run& run, const Parameter&) { run.settings.assume_yes = true; }
void solid(Run& run, const Parameter&) { run.settings.solid = true; }
void recover(Run& run, const Parameter&) {
  run.settings.recover = true;
  run.settings.skip_missing_volumes = true;
  // A rewrite that reads past damage leaves it out: the old archive stays.
  run.settings.backup_archive = true;
}
void keep_partial(Run& run, const Parameter&) { run.settings.keep_partial = true; }
void long_name_aliases(Run& run, const Parameter&) {
  run.settings.long_name_aliases = true;
  run.host.enable_aliases();
}
void skip_bytes(Run& run, const Parameter& p) { run.settings.skip_bytes = p.number; }
void take_bytes(Run& run, const Parameter& p) {
  run.settings.take_bytes = p.number;
  if (p.flag) run.settings.lengths_only = true;
}
void workers(Run& run, const Parameter& p) {
  run.settings.workers = static_cast<uint16_t>(p.number);
}
void engine_hz(Run& run, const Parameter& p) {
  run.settings.engine.format.engine_hz = static_cast<uint8_t>(p.number);
}
void engine_h0(Run& run, const Parameter& p) {
  run.settings.engine.engine_h0 = static_cast<uint16_t>(p.number);
}
void engine_h3(Run& run, const Parameter& p) {
  run.settings.engine.engine_h3 = static_cast<uint16_t>(p.number);
}
void engine_h4(Run& run, const Parameter& p) {
  run.settings.engine.engine_h4 = static_cast<uint8_t>(p.number);
}
void engine_h5(Run& run, const Parameter& p) {
  run.settings.engine.engine_h5 = static_cast<uint8_t>(p.number);
}
void strong_method(Run& run, const Parameter&) { run.settings.engine.strong_method = true; }

// --- The tables, in the order of their letter strings ---------------------------

constexpr std::array<OptionEntry, kSingleOptionLetters.size()> kSingleOptions = {{
    {'A', Kind::kNone, 0, 0, any_extension},
    {'D', Kind::kConditions, 0, 0, delete_conditions},
    {'E', Kind::kNumber, 4, 65535, dictionary_size},
    {'F', Kind::kWordRest, 0, 0, list_output_file},
    {'G', Kind::kWordRest, 0, 0, password},
    {'L', Kind::kNone, 0, 0, latest_archive_date},
    {'M', Kind::kCharacter, 0, 0, method},
    {'N', Kind::kNone, 0, 0, names_without_paths},
    {'R', Kind::kOptionalX, 0, 0, recurse_base},
    {'S', Kind::kOptionalX, 0, 0, recurse_specified},
    {'T', Kind::kNumber, 2, 62, division_size},
    {'U', Kind::kWordRest, 0, 0, list_file},
    {'V', Kind::kVolume, services::kMinimumVolumeSize, 0, multi_volume},
    {'X', Kind::kNone, 0, 0, exclusion},
    {'-', Kind::kNone, 0, 0, options_off},
    {'B', Kind::kCharacter, 0, 0, work_drive},
    {'C', Kind::kNone, 0, 0, compress_only},
    {'I', Kind::kNone, 0, 0, ignore_paths},
    {'J', Kind::kAttributes, 0, 0, attribute_mask},
    {'K', Kind::kNone, 0, 0, keep_archive_date},
    {'O', Kind::kConditions, 0, 0, overwrite_conditions},
    {'P', Kind::kNone, 0, 0, no_progress},
    {'Q', Kind::kNone, 0, 0, keep_doubled_names},
    {'W', Kind::kAttributes, 0, 0, search_attributes},
    {'Y', Kind::kNone, 0, 0, single_key_answers},
    {'Z', Kind::kNumber, 0, 65535, main_size},
    {'+', Kind::kNone, 0, 0, ignore_environment},
    {'!', Kind::kNone, 0, 0, no_beep},
    {'2', Kind::kNone, 0, 0, preset_2},
    {'1', Kind::kNone, 0, 0, preset_1},
    {'0', Kind::kNone, 0, 0, preset_0},
}};

constexpr std::array<OptionEntry, kHOptionLetters.size()> kHOptions = {{
    {'A', Kind::kWordRest, 0, 0, base_directory},
    {'W', Kind::kWordRest, 0, 0, work_directory},
    {'B', Kind::kNone, 0, 0, backup_archive},
    {'K', Kind::kNone, 0, 0, delete_backup_at_end},
    {'P', Kind::kNumber, 1, 65535, page_size},
    {'F', Kind::kNone, 0, 0, full_drive_info},
    {'U', Kind::kWordRest, 0, 0, dictionary_file},
    {'C', Kind::kNumber, 1, 65535, word_size},
    {'S', Kind::kNumber, 0, 65535, skip_names},
    {'T', Kind::kNumber, 0, 65535, take_names},
    {'Y', Kind::kNone, 0, 0, assume_yes},
    {'O', Kind::kNone, 0, 0, solid},
    {'N', Kind::kWideNumber, 0, 0, skip_bytes},
    {'L', Kind::kTakeBytes, 0, 0, take_bytes},
    {'Z', Kind::kNumber, 2, 62, engine_hz},
    {'0', Kind::kNumber, 1, 65535, engine_h0},
    {'3', Kind::kNumber, 1, 65535, engine_h3},
    {'4', Kind::kNumber, 2, 62, engine_h4},
    {'5', Kind::kNumber, 2, 62, engine_h5},
    {'X', Kind::kNone, 0, 0, strong_method},
    {'R', Kind::kNone, 0, 0, recover},
    {'I', Kind::kNone, 0, 0, keep_partial},
    {'D', Kind::kNone, 0, 0, long_name_aliases},
    {'J', Kind::kNumber, 1, 256, workers},
}};

// Compares a table with its letter string at compile time. The string's length also sets the
// table's size, so a forgotten entry leaves a last element with letter 0 and the build stops; a
// new option needs both changed together.
template <size_t N>
constexpr bool letters_match(const std::array<OptionEntry, N>& table, std::string_view letters) {
  for (size_t i = 0; i < N; ++i) {
    if (table[i].letter != letters[i]) return false;
  }
  return true;
}
static_assert(letters_match(kSingleOptions, kSingleOptionLetters));
static_assert(letters_match(kHOptions, kHOptionLetters));

// The number at `position`: the characters used go into `position`.
uint32_t number_at(const CommandText& text, size_t& position) {
  // The slice stops at the end of the word, so digits of the next word are not read into this
  // number.
  std::string_view rest = text.slice(position, word_rest_end(text, position));
  size_t used = 0;
  uint32_t value = scan_number(rest, used);
  position += used;
  return value;
}

bool optional_character(const CommandText& text, size_t& position, char wanted) {
  if (host::fold_upper(text.at(position)) != wanted) return false;
  ++position;
  return true;
}

}  // namespace

std::span<const OptionEntry> single_options() { return kSingleOptions; }
std::span<const OptionEntry> h_options() { return kHOptions; }

// Expects a letter already folded to upper case. The result points into a static table, so it
// stays valid and two lookups of one option give equal pointers, which mask_passwords relies on.
const OptionEntry* find_option(char letter, bool h_group) {
  std::span<const OptionEntry> table = h_group ? h_options() : single_options();
  auto found = std::find_if(table.begin(), table.end(),
                            [letter](const OptionEntry& entry) { return entry.letter == letter; });
  return found == table.end() ? nullptr : &*found;
}

size_t read_parameter(const CommandText& text, size_t position, const OptionEntry& entry,
                      Parameter& parameter) {
  switch (entry.kind) {
    case Kind::kNone:
      break;
    case Kind::kNumber:
      parameter.number = narrow_number(number_at(text, position),
                                       static_cast<uint16_t>(entry.minimum), entry.maximum);
      break;
    case Kind::kWideNumber:
      parameter.number = wide_number(number_at(text, position), entry.minimum);
      break;
    case Kind::kVolume:
      // The mark comes before the number and must be taken first, or the scan would stop on it and
      // read 0. "?360k" gives the flag and 360 * 1024 = 368640, before the minimum is applied.
      parameter.flag = optional_character(text, position, '?');
      parameter.number = wide_number(number_at(text, position), entry.minimum);
      break;
    case Kind::kTakeBytes:
      parameter.flag = optional_character(text, position, '!');
      parameter.number = wide_number(number_at(text, position), entry.minimum);
      break;
    case Kind::kConditions:
      position += catalogue::parse_conditions(text.slice(position, word_rest_end(text, position)),
                                              parameter.conditions);
      break;
    case Kind::kAttributes: {
      // Unlike a word rest, the letters also end at "-", which is left unread. There is no length
      // test, so the loop needs a blank from the text at its end.
      size_t end = position;
      while (text.at(end) != ' ' && text.at(end) != '-') ++end;
      parameter.text = text.slice(position, end);
      position = end;
      break;
    }
    case Kind::kCharacter:
      parameter.character = text.at(position);
      ++position;
      break;
    case Kind::kWordRest: {
      size_t end = word_rest_end(text, position);
      parameter.text = text.slice(position, end);
      position = end;
      break;
    }
    case Kind::kOptionalX:
      parameter.flag = optional_character(text, position, 'X');
      break;
  }
  return position;
}

uint8_t apply_attribute_letters(std::string_view letters, uint8_t mask) {
  uint8_t bit = 0;
  for (char c : letters) {
    switch (host::fold_upper(c)) {
      case 'R':
        bit = host::kAttrReadOnly;
        break;
      case 'H':
        bit = host::kAttrHidden;
        break;
      case 'S':
        bit = host::kAttrSystem;
        break;
      case '&':
        bit = host::kAttrVolumeLabel;
        break;
      case 'X':
        mask |= bit;
        continue;
      default:
        break;
    }
    mask &= static_cast<uint8_t>(~bit);
  }
  return mask;
}

}  // namespace zop::startup
