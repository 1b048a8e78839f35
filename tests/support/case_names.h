// Names of parameterised test cases: readable, and the same at every listing.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace zop::fixtures {

// Letters and digits stay; every other run of characters becomes one
// underscore, with none at either end: "-o1q0 skips it" is "o1q0_skips_it".
inline std::string case_name(std::string_view text) {
  std::string name;
  bool gap = false;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

}  // namespace zop::fixtures
