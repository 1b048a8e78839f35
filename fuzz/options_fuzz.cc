// Any command text, ZOP_SW value and -u list file through start-up: the
// option parser before the archive name, over ZOP_SW, and then the
// next-name iterator to its end, in-process over the in-memory host. Either
// a handler that only draws every name runs (any command letter), or the
// real L command over an empty archive A.ZOP. Must never crash, hang or
// touch memory outside its buffers, and must end with a valid exit status.
//
// Input: one byte of choices, then the command text, and after a 0 byte the
// value of ZOP_SW, and after another 0 byte the contents of the file L
// (given as "-uL" it is a list file, as "-huL" a dictionary).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_run.h"
#include "startup/command_table.h"
#include "startup/run_zop.h"
#include "support/memory_host.h"

namespace {

using namespace zop;

constexpr size_t kMaxNames = 100000;  // far more than any text can hold

void draw_every_name(commands::CommandRun& run) {
  size_t names = 0;
  while (run.names.next()) {
    if (++names > kMaxNames) std::abort();  // the iterator never ends
  }
}

std::span<const startup::CommandEntry> drawing_table() {
  static const std::vector<startup::CommandEntry> table = [] {
    std::vector<startup::CommandEntry> entries;
    for (char letter : startup::kCommandLetters) entries.push_back({letter, draw_every_name});
    return entries;
  }();
  return table;
}

// The next part of the input up to a 0 byte (or its end).
std::string_view take_part(std::string_view& rest) {
  size_t end = rest.find('\0');
  std::string_view part = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choices = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string command_text(take_part(rest));
  const bool environment_given = !rest.empty();
  const std::string environment(take_part(rest));
  const std::string list_file(rest);

  fixtures::MemoryHost host;
  host.add_file(0, "\\A.ZOP", "");
  host.add_file(0, "\\L", list_file);
  host.add_directory(0, "\\SUB");
  if (environment_given) host.set_environment("ZOP_SW", environment);
  // Answers for any question on the way (Retry, Ignore or Abort, paging).
  host.set_input((choices & 0x02) != 0 ? "a\r\n" : "i\r\nr\r\ny\r\n");
  host.set_input_is_terminal((choices & 0x04) != 0);

  int status = 0;
  if ((choices & 0x01) != 0) {
    status = startup::run_zop(host, {"L", command_text});
  } else {
    status = startup::run_zop(host, {command_text}, drawing_table());
  }
  if (status < 0 || status > 2) std::abort();
  if (host.open_files() != 0) std::abort();
  return 0;
}
