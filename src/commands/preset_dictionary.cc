/*
 * Loads the preset dictionary through the run's shared file services and joins it with the engine
 * format, solid flag and garbler that recovery decodes with.
 */
#include "commands/preset_dictionary.h"

#include <algorithm>

#include "codec/stream_format.h"

namespace zop::commands {

std::vector<uint8_t> preset_dictionary(CommandRun& run) {
  if (!run.settings.dictionary_file_given) return {};
  services::FileServices& files = run.files;
  services::FileRecord& dictionary = run.dictionary;
  std::vector<uint8_t> bytes(
      static_cast<size_t>(std::min<uint64_t>(dictionary.size, codec::kMaxDictionaryBytes)));
  dictionary.position = 0;
  files.set_current_source(dictionary);
  files.read_exactly(bytes.data(), bytes.size());
  // The current source is state shared by the whole run, so it is pointed back at the archive;
  // otherwise later reads would go to the dictionary file.
  files.set_current_source(files.archive_source);
  return bytes;
}

catalogue::VerifierSettings recovery_decoding(CommandRun& run) {
  catalogue::VerifierSettings decoding;
  if (!run.settings.recover) return decoding;
  decoding.format = run.settings.engine.format;
  decoding.solid = run.settings.solid;
  decoding.garbler = run.garbler;
  decoding.dictionary = preset_dictionary(run);
  return decoding;
}

}  // namespace zop::commands
