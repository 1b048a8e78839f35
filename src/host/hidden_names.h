// The host's own hidden files (replacements being written, the run's work
// areas) have names that begin alike; no directory listing shows them.
#pragma once

#include <string>
#include <string_view>

namespace zop::host {

inline constexpr std::string_view kHiddenPrefix = ".zop-";
// The kind of a replacement's hidden name, and that of a run's work area.
inline constexpr std::string_view kReplacementKind = "new-";
bool is_hidden_name(std::string_view host_name);
// A fresh hidden name with a random tail (".zop-<kind>k3Xq9...").
std::string hidden_name(std::string_view kind);

}  // namespace zop::host
