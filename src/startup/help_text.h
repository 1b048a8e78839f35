#ifndef ZOP_STARTUP_HELP_TEXT_H_
#define ZOP_STARTUP_HELP_TEXT_H_

#include <array>
#include <string_view>

// The program's self-documentation as fixed texts. Nothing here prints: the
// start-up code writes them through the console. All texts are ASCII with
// CR LF line ends and lines of at most 79 characters.
namespace zop::startup {

// The version number the banner shows.
inline constexpr std::string_view kProgramVersion = "3.00";

// What "--version" prints: the banner's name and version and a line end.
std::string_view version_text();

// Printed first on every start: the program line, then the usage line, which
// is left without a line end so that the next output continues on it.
std::string_view banner_text();

// The usage pages for an empty or unknown command, in the order shown. The
// first two end with a key prompt and no line end; the caller waits for one
// key after each of them. Pages 2 and 3 begin with a lone carriage return.
inline constexpr int kUsagePageCount = 3;
const std::array<std::string_view, kUsagePageCount>& usage_pages();

// The long help printed for "?", after the banner. It begins with a line end
// that closes the usage line; the line numbers in its contents list count the
// lines of the whole output as saved by "ZOP ?>ZOP.DOC", banner included.
std::string_view long_help_text();

}  // namespace zop::startup

#endif  // ZOP_STARTUP_HELP_TEXT_H_
