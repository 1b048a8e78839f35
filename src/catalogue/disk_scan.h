// The disk scan of the add family: every file specification in turn, from
// the next-name iterator, is searched for with the DOS directory search and
// each file found becomes a line of the selection list.
//
// Algorithm, for each file specification (with the options that stand before
// it in force):
// remember the current directory of its drive; search the specification's
// directory for its pattern with the search attribute mask; with recursion
// (-r for a specification without path, -s for one with a path) then
// enumerate the directory's subdirectories and scan each in the same way,
// depth first, so a directory's files come before its subdirectories'; "."
// and ".." are never entered. The drive's directory is made current again
// afterwards. A full list ends the whole scan with a warning.
//
// Where the host holds more than DOS could: a name without wildcards that
// finds no file but names a directory there stands for that directory's
// files (its tree with recursion); a typed name that has no 8.3 form is
// reported by the name typed. Every host name the pattern takes but the
// scan cannot (no DOS name, two host names of one DOS name, FIFOs, sockets,
// devices, links to nothing; directories while recursing) is named once,
// and the scan ends with one line that counts them, with the files and
// directories inside the directories passed over; the run then ends with
// status 1.
//
// The path a line gets is the one the entry will be stored under (see
// stored_path.h); where it differs from the directory the file lies in,
// the scan remembers the directory so that the add pass finds the file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "catalogue/context.h"

namespace zop::catalogue {

class Catalogue;

inline constexpr std::string_view kCantFindFile = "  Can't find file ";
inline constexpr std::string_view kTooManyFiles = "\r\n***  Warning: too many files  ***";

// The notices of the host's names that the scan cannot take, each on a line
// of its own, followed by the path and the host name (a directory's with
// "\" at its end); the scan ends with the summary of what was passed over.
inline constexpr std::string_view kNoDosName = "  No DOS name, passed over: ";
inline constexpr std::string_view kSameDosName = "  Same DOS name as ";  // + the other name
inline constexpr std::string_view kSameDosNameEnd = ", passed over: ";
inline constexpr std::string_view kFifo = "  FIFO, passed over: ";
inline constexpr std::string_view kSocket = "  Socket, passed over: ";
inline constexpr std::string_view kDevice = "  Device, passed over: ";
inline constexpr std::string_view kBrokenLink = "  Link to nothing, passed over: ";
inline constexpr std::string_view kLeftOutParents = "  Leading \"..\\\" left out of stored paths";
inline constexpr std::string_view kPathNotStorable = "  Path cannot be stored, not added: ";
inline constexpr std::string_view kDirectoryTooDeep = "  Path too long, not scanned: ";
inline constexpr std::string_view kPassedOverSummary = "  Passed over: ";
// With -hd, "  ", the path and host name, this, and the alias.
inline constexpr std::string_view kAliasedAs = " as ";

// Where the files of each stored drive and path lie on disk.
class ScannedDirectories {
 public:
  // False when another directory already has the same stored path.
  bool note(uint8_t drive, const std::string& stored_path, const std::string& disk_path);
  // The disk path of a stored path; the stored path itself when none was noted.
  std::string_view disk_path(uint8_t drive, std::string_view stored_path) const;

 private:
  std::map<std::pair<uint8_t, std::string>, std::string, std::less<>> directories_;
};

// Scans for every file specification and adds the lines to the catalogue's
// selection list. An empty list is left to the caller.
void scan_disk(const Context& context, Catalogue& catalogue, ScannedDirectories& directories);

}  // namespace zop::catalogue
