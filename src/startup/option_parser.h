// The option parser and the next-name iterator. Options are applied the
// moment they are met; the parser runs before the archive name, over the
// value of ZOP_SW, and then once per file specification as a command asks
// for them, so options among the file specifications apply from there on.
#pragma once

#include <string>
#include <string_view>

#include "host/name_parser.h"
#include "host/name_record.h"

namespace zop::startup {

struct Run;

enum class ParserOutcome {
  kNone,        // end of the text, and no "*.*" due
  kName,        // a name was parsed into the target
  kListOpened,  // -u made a list file active: the request goes on with it
};

// One run of the option parser over the command text from the parse position.
ParserOutcome run_option_parser(Run& run, host::NameRecord& target);

// Parse options and first name: options up to the first word that is not an
// option, which is parsed into the target (before the archive name, that is
// the archive; a -u list's first line is taken the same way).
bool parse_options_and_name(Run& run, host::NameRecord& target);

// The next-name iterator: the command's file specifications one at a time,
// from the command text or a -u list file, with "*.*" when none is given.
// `run.names.exclusion_pending` tells whether the name came after -x.
bool next_name(Run& run, host::NameRecord& target);

// The options of ZOP_SW's value, appended to the command text between the
// parse and end positions: applied until the first word that is not an
// option, which goes into the target and is otherwise ignored.
void parse_environment_options(Run& run, host::NameRecord& target);

// The name parser on a word of the command text, a list file or an option
// parameter; an overlong path ends the run with a message naming it.
host::NameParse parse_word_as_name(Run& run, std::string_view word, host::NameRecord& target);

// The value of ZOP_SW as its notice shows it: each byte of a -g password as "*".
std::string mask_passwords(std::string_view value, bool option_recognition);

}  // namespace zop::startup
