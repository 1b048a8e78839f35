// Helpers of the help tests.
#pragma once

#include <string>
#include <string_view>

namespace zop::fixtures {

// Whitespace runs, line ends included, become one blank, so that a phrase is
// found wherever the text wraps it.
inline std::string flowed(std::string_view text) {
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\r' || c == '\n';
    if (!blank) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

}  // namespace zop::fixtures
