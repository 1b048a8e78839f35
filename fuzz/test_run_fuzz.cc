// Any bytes as an archive through a whole T run (zop t A), in-process over
// the in-memory host: the archive walk, the selection and the list file,
// the decoder or the stored copy per entry with its checks, and the exit
// sequence. Must never crash, hang or touch memory outside its buffers,
// must end with a valid exit status, and must leave the archive unchanged,
// no file open and no work file behind.
//
// Input: one byte choosing options (from kOptionChoices), then the archive.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "startup/run_zop.h"
#include "support/memory_host.h"

namespace {

using namespace zop;

// One option per bit of the choice byte.
constexpr std::array<std::string_view, 8> kOptionChoices = {
    "-ho", "-0", "-hc316", "-gSECRET", "-hf", "-huDICT", "-q", "-m0"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string archive(reinterpret_cast<const char*>(data + 1), size - 1);

  fixtures::MemoryHost host;
  host.add_file(0, "\\A.ZOP", archive);
  host.add_file(0, "\\DICT", "a dictionary: the text the entries were said to start from");
  // Answers for any question on the way.
  host.set_input("n\r\na\r\n");

  std::vector<std::string> arguments = {"t"};
  for (size_t bit = 0; bit < kOptionChoices.size(); ++bit) {
    if ((data[0] >> bit) & 1) arguments.emplace_back(kOptionChoices[bit]);
  }
  arguments.emplace_back("A");
  const int status = startup::run_zop(host, arguments);

  if (status < 0 || status > 2) std::abort();
  if (host.open_files() != 0) std::abort();
  if (host.contents(0, "\\A.ZOP") != archive) std::abort();
  for (const std::string& name : host.names(0, "\\")) {
    if (name != "A.ZOP" && name != "DICT") std::abort();  // a work file left behind
  }
  return 0;
}
