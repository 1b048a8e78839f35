// Runs the built zop binary the way a user would: in a fresh temporary
// directory tree, with chosen arguments, environment and standard input, and
// returns the exact standard-output bytes, the exit status and the files
// left behind.
#pragma once

#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zop::fixtures {

struct CliResult {
  std::string output;  // standard output, byte for byte
  int exit_status = -1;
  std::map<std::string, std::string> files;  // relative path ("SUB/a.txt") -> bytes
  std::set<std::string> directories;         // relative paths of every directory
};

struct CliRun {
  std::vector<std::string> arguments;
  std::optional<std::string> zop_sw;               // ZOP_SW set (possibly empty) or unset
  std::string input;                               // standard input bytes (a file, not a terminal)
  std::string working_directory;                   // relative to the tree's root; empty = the root
  std::map<std::string, std::string> environment;  // further variables
  // Ctrl-C at a chosen moment: SIGINT is sent once standard output shows this
  // text. Standard input is then a pipe that stays open until the signal, so
  // that a question shown there waits for it.
  std::optional<std::string> interrupt_when_output_shows;
  // Words run before the program, which gets the rest as its arguments
  // ({"setpriv", "--reuid=65534", ...} to run it as another user).
  std::vector<std::string> prefix;
};

// A run started and not yet waited for: several may run at once.
struct CliStarted {
  int pid = -1;
  std::string output_path;
};

class CliSandbox {
 public:
  // A fresh, empty tree under the system's temporary directory, in a
  // directory whose name starts with `prefix` and ends in six random
  // characters ("zh" makes a name with a DOS form).
  explicit CliSandbox(const std::string& prefix = "zop-cli-");
  ~CliSandbox();
  CliSandbox(const CliSandbox&) = delete;
  CliSandbox& operator=(const CliSandbox&) = delete;

  // The tree's root as a host path.
  const std::string& root() const { return root_; }
  // Creates a file (and the directories on its way) with the given bytes;
  // with `mtime`, its modification time.
  void write_file(const std::string& relative_path, const std::string& bytes,
                  std::optional<std::time_t> mtime = std::nullopt);
  void make_directory(const std::string& relative_path);

  // Runs zop with TZ=UTC, HOME the tree's root, PATH and LC_ALL fixed and
  // nothing else from the caller's environment. Gives up (exit status -1)
  // after a minute.
  CliResult run(const CliRun& run);
  CliResult run(std::vector<std::string> arguments, std::string input = {});
  // Starts a run (no interruption) and returns at once; finish waits for it
  // and collects its output and the files as they are then.
  CliStarted start(const CliRun& run);
  CliResult finish(const CliStarted& started);

 private:
  // Starts the program with the input from the file, or from the pipe.
  int spawn(const CliRun& spec, const std::string& input_path, const std::string& output_path,
            int input_pipe[2]);
  CliResult collect(int exit_status, const std::string& output_path) const;

  int started_count_ = 0;
  std::string base_;  // holds the tree and the captured streams
  std::string root_;
};

// A modification time as the local time of the harness's TZ (UTC).
std::time_t utc_time(int year, int month, int day, int hour, int minute, int second);

}  // namespace zop::fixtures
