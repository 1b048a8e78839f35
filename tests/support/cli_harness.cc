/*
 * Builds a throwaway directory tree, runs the zop binary in it as a child process, and returns a
 * snapshot of what the run printed and left behind. A blocking run and a start/finish pair both go
 * through spawn, wait_with_limit and collect, in that order. The captured streams lie in base_,
 * beside the tree and not inside it, so they do not turn up among the collected files. The
 * destructor does not wait for children, so each started run has to be passed to finish before the
 * sandbox goes away.
 */
#include "support/cli_harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zop::fixtures {

namespace fs = std::filesystem;

namespace {

// Each wait takes its own limit: an interrupted run may spend 60 seconds waiting for its text and
// up to 60 more in wait_with_limit.
constexpr auto kRunTimeLimit = std::chrono::seconds(60);

// A file that cannot be opened gives an empty string, not an error.
std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_whole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Polls, because waitpid itself has no time limit. An exit code of 2 comes back as 2; a child
// ended by a signal gives -1, the same as one that ran out of time.
int wait_with_limit(pid_t child) {
  auto deadline = std::chrono::steady_clock::now() + kRunTimeLimit;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Blocks until the killed child is gone, so that no zombie stays behind and it writes
      // nothing more while collect reads.
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Waits until the output file shows `text` (or the child has ended), then
// sends SIGINT and closes the child's input.
void interrupt_when_shown(pid_t child, const fs::path& output_path, const std::string& text,
                          int input_fd) {
  auto deadline = std::chrono::steady_clock::now() + kRunTimeLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    // The whole file is read again at each turn, so a text that arrives in two writes is still
    // found.
    if (read_whole(output_path).find(text) != std::string::npos) {
      kill(child, SIGINT);
      break;
    }
    // With WNOHANG, waitid also returns 0 when the child is still running; the zeroed si_pid tells
    // the two cases apart. WNOWAIT leaves the exit status for wait_with_limit to fetch.
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == child) {
      break;  // it ended without showing the text; wait_with_limit reaps it
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Reached on every way out of the loop, the time limit included: a child still reading then gets
  // end of file and does not hang.
  close(input_fd);
}

}  // namespace

CliSandbox::CliSandbox(const std::string& prefix) {
  // mkdtemp replaces the six X's in place, so the string must be writable and holds the real path
  // afterwards.
  std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  base_ = pattern;
  root_ = base_ + "/tree";
  fs::create_directory(root_);
}

CliSandbox::~CliSandbox() {
  // The error_code overloads keep the file system calls from throwing out of a destructor.
  std::error_code ignored;
  // Files made read-only by a test must not stop the clean-up.
  for (auto& entry : fs::recursive_directory_iterator(base_, ignored)) {
    // A directory gets its permissions back before the iterator steps into it, so its contents can
    // be reached too.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(base_, ignored);
}

void CliSandbox::write_file(const std::string& relative_path, const std::string& bytes,
                            std::optional<std::time_t> mtime) {
  fs::path path = fs::path(root_) / relative_path;
  fs::create_directories(path.parent_path());
  write_whole(path, bytes);
  // Set after the write, which would itself move the modification time. Access time gets the same
  // value.
  if (mtime) {
    struct timespec times[2] = {{*mtime, 0}, {*mtime, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

void CliSandbox::make_directory(const std::string& relative_path) {
  fs::create_directories(fs::path(root_) / relative_path);
}

CliResult CliSandbox::run(std::vector<std::string> arguments, std::string input) {
  CliRun run_spec;
  run_spec.arguments = std::move(arguments);
  run_spec.input = std::move(input);
  return run(run_spec);
}

pid_t CliSandbox::spawn(const CliRun& spec, const std::string& input_path,
                        const std::string& output_path, int input_pipe[2]) {
  std::vector<std::string> environment = {"TZ=UTC", "HOME=" + root_, "PATH=/usr/bin:/bin",
                                          "LC_ALL=C.UTF-8"};
  // An empty value still adds "ZOP_SW=", which the program can tell from a variable that is not
  // set.
  if (spec.zop_sw) environment.push_back("ZOP_SW=" + *spec.zop_sw);
  for (const auto& [name, value] : spec.environment) environment.push_back(name + "=" + value);

  std::vector<std::string> argument_texts = spec.prefix;
  argument_texts.push_back(ZOP_BINARY);
  argument_texts.insert(argument_texts.end(), spec.arguments.begin(), spec.arguments.end());
  // The pointers refer to the strings' own buffers, so they are taken once argument_texts has
  // stopped growing; a later push_back could move the strings.
  std::vector<char*> argv;
  for (std::string& text : argument_texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);

  const std::string directory = (fs::path(root_) / spec.working_directory).string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child must not keep the write end: while it held one, its own standard input could never
  // reach end of file.
  if (input_pipe != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, input_pipe[0], 0);
    posix_spawn_file_actions_addclose(&actions, input_pipe[1]);
    posix_spawn_file_actions_addclose(&actions, input_pipe[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Comes after the opens, so the stream paths are resolved from the caller's directory and not
  // from the child's.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t child = 0;
  const char* program = argv.front();
  int spawned = posix_spawnp(&child, program, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error(std::string("cannot start ") + program);
  return child;
}

CliResult CliSandbox::collect(int exit_status, const std::string& output_path) const {
  CliResult result;
  result.exit_status = exit_status;
  result.output = read_whole(output_path);
  // Another run started in the same sandbox may still be making and removing
  // its files: a walk that loses an entry under its feet is made again.
  for (;;) {
    try {
      for (auto& entry : fs::recursive_directory_iterator(root_)) {
        std::string relative = fs::relative(entry.path(), root_).generic_string();
        // These tests follow links: a link to a directory is listed but not walked into, and a
        // dangling link is left out.
        if (entry.is_directory()) {
          result.directories.insert(relative);
        } else if (entry.is_regular_file()) {
          result.files[relative] = read_whole(entry.path());
        }
      }
      return result;
    } catch (const fs::filesystem_error&) {
      // What the broken walk gathered may no longer exist, so the next one starts from nothing.
      result.files.clear();
      result.directories.clear();
    }
  }
}

CliResult CliSandbox::run(const CliRun& spec) {
  const fs::path input_path = fs::path(base_) / "stdin";
  const fs::path output_path = fs::path(base_) / "stdout";
  write_whole(input_path, spec.input);
  int input_pipe[2] = {-1, -1};
  if (spec.interrupt_when_output_shows) {
    // The input is queued before the child starts (it fits the pipe's buffer).
    if (pipe(input_pipe) != 0 || write(input_pipe[1], spec.input.data(), spec.input.size()) !=
                                     static_cast<ssize_t>(spec.input.size())) {
      throw std::runtime_error("cannot queue the input");
    }
  }
  const pid_t child =
      spawn(spec, input_path, output_path, spec.interrupt_when_output_shows ? input_pipe : nullptr);
  if (spec.interrupt_when_output_shows) {
    close(input_pipe[0]);
    interrupt_when_shown(child, output_path, *spec.interrupt_when_output_shows, input_pipe[1]);
  }
  // The wait is an argument of collect, so it is over before the output and the tree are read.
  return collect(wait_with_limit(child), output_path);
}

CliStarted CliSandbox::start(const CliRun& spec) {
  CliStarted started;
  // The first start uses "stdin-1" and "stdout-1", so runs under way together share no stream file
  // with each other or with run.
  const std::string tag = std::to_string(++started_count_);
  started.output_path = (fs::path(base_) / ("stdout-" + tag)).string();
  const std::string input_path = (fs::path(base_) / ("stdin-" + tag)).string();
  write_whole(input_path, spec.input);
  started.pid = spawn(spec, input_path, started.output_path, nullptr);
  return started;
}

// Call once for each started run: the wait reaps the child, and its pid may then belong to another
// process.
CliResult CliSandbox::finish(const CliStarted& started) {
  return collect(wait_with_limit(started.pid), started.output_path);
}

// 5 April 2003 becomes year 103, month 3, day 5. timegm reads the parts as UTC whatever the test
// process's own TZ is.
std::time_t utc_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return timegm(&parts);
}

}  // namespace zop::fixtures
