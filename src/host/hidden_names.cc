/*
 * Makes hidden names from the common prefix, a kind and twelve random characters, and recognises
 * them by the prefix alone.
 */
#include "host/hidden_names.h"

#include <sys/random.h>
#include <unistd.h>

#include <array>

namespace zop::host {
namespace {

constexpr size_t kRandomCharacters = 12;
constexpr std::string_view kNameAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

}  // namespace

bool is_hidden_name(std::string_view host_name) { return host_name.starts_with(kHiddenPrefix); }

std::string hidden_name(std::string_view kind) {
  std::array<unsigned char, kRandomCharacters> random{};
  if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
    // No random bytes: the process id and a counter still keep runs apart.
    static unsigned counter = 0;
    const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
    for (size_t i = 0; i < random.size(); ++i) {
      // The seed's four bytes serve three times over; adding i keeps the repeats apart, as places
      // 0, 4 and 8 show.
      random[i] = static_cast<unsigned char>((seed >> (i % 4 * 8)) + i);
    }
  }
  std::string name(kHiddenPrefix);
  name += kind;
  // The remainder keeps the index below 62: byte 62 gives "a" again.
  for (unsigned char byte : random) name += kNameAlphabet[byte % kNameAlphabet.size()];
  return name;
}

}  // namespace zop::host
