// The program among other processes: several runs on one archive or in one
// directory at once, an archive locked by another process, a directory the
// user may not write, and runs killed at random moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "commands/command_fixture.h"

namespace zop::fixtures {
namespace {

namespace fs = std::filesystem;

const std::string kLockedMessage =
    "\r\nCan't open as source " + field("ARC.ZOP") + "\r\nRetry, Ignore or Abort? ";

// Sources of one run: `count` text files "<prefix><n>.txt" in `directory`,
// large enough that two runs overlap.
std::map<std::string, std::string> write_sources(CliSandbox& sandbox, const std::string& directory,
                                                 const std::string& prefix, int count) {
  std::map<std::string, std::string> sources;
  for (int i = 0; i < count; ++i) {
    const std::string path = directory + prefix + std::to_string(i) + ".txt";
    sources[path] = numbered_lines(1500 + 37 * i) + path;
    sandbox.write_file(path, sources[path], utc_time(2020, 5, 1, 12, 0, 2 * i));
  }
  return sources;
}

// The archive's files as X extracts them into a fresh directory.
std::map<std::string, std::string> extracted(CliSandbox& sandbox, const std::string& archive) {
  static int turn = 0;
  const std::string into = "out" + std::to_string(++turn);
  sandbox.make_directory(into);
  CliRun run;
  run.arguments = {"x", "../" + archive};
  run.working_directory = into;
  CliResult result = sandbox.run(run);
  std::map<std::string, std::string> files;
  for (const auto& [path, bytes] : result.files) {
    if (path.starts_with(into + "/")) files[path.substr(into.size() + 1)] = bytes;
  }
  return files;
}

// Every source gone from the disk is in the archive, byte for byte; a run
// that ended with status 2 deleted none of its sources.
void expect_no_source_lost(CliSandbox& sandbox, const std::map<std::string, std::string>& sources,
                           const CliResult& after, const std::string& archive, int status) {
  const std::map<std::string, std::string> held = extracted(sandbox, archive);
  for (const auto& [path, bytes] : sources) {
    if (after.files.count(path) != 0) continue;
    EXPECT_NE(status, 2) << path << " deleted by a run that was abandoned";
    const std::string name = fs::path(path).filename().string();
    ASSERT_EQ(held.count(name), 1u) << name << " deleted and not in the archive";
    EXPECT_EQ(held.at(name), bytes) << name;
  }
}

CliRun in_directory(std::vector<std::string> arguments, std::string directory = "") {
  CliRun run;
  run.arguments = std::move(arguments);
  run.working_directory = std::move(directory);
  return run;
}

TEST(LiveSystem, TwoMovesIntoOneArchiveAtOnceLoseNoFile) {
  for (int trial = 0; trial < 3; ++trial) {
    CliSandbox sandbox;
    std::map<std::string, std::string> one = write_sources(sandbox, "one/", "a", 8);
    std::map<std::string, std::string> two = write_sources(sandbox, "two/", "b", 8);
    CliStarted first = sandbox.start(in_directory({"m", "../arc", "*.txt"}, "one"));
    CliStarted second = sandbox.start(in_directory({"m", "../arc", "*.txt"}, "two"));
    CliResult first_done = sandbox.finish(first);
    CliResult second_done = sandbox.finish(second);
    for (const CliResult* done : {&first_done, &second_done}) {
      EXPECT_TRUE(done->exit_status == 0 || done->exit_status == 2) << done->output;
      // A run that found the archive locked was told so and changed nothing.
      if (done->exit_status == 2) {
        EXPECT_NE(done->output.find("\r\nCan't open as source ..\\" + field("ARC.ZOP") +
                                    "\r\nRetry, Ignore or Abort? "),
                  std::string::npos)
            << done->output;
      }
    }
    EXPECT_EQ(sandbox.run({"t", "arc"}).exit_status, 0);
    CliResult after = sandbox.run({"l", "arc"});
    expect_no_source_lost(sandbox, one, after, "arc", first_done.exit_status);
    expect_no_source_lost(sandbox, two, after, "arc", second_done.exit_status);
  }
}

// One run adds many files to an archive that holds entries already; another
// appends one file to it meanwhile.
TEST(LiveSystem, AnAddWhileAnotherAppendsKeepsEveryEntryOfBoth) {
  for (int trial = 0; trial < 4; ++trial) {
    CliSandbox sandbox;
    std::map<std::string, std::string> old = write_sources(sandbox, "", "o", 4);
    ASSERT_EQ(sandbox.run({"a", "arc", "o*.txt"}).exit_status, 0);
    std::map<std::string, std::string> many = write_sources(sandbox, "", "a", 8);
    std::map<std::string, std::string> single = write_sources(sandbox, "", "b", 1);
    CliStarted first = sandbox.start(in_directory({"a", "arc", "a*.txt"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 10 * trial));
    CliStarted second = sandbox.start(in_directory({"a", "arc", "b*.txt"}));
    CliResult first_done = sandbox.finish(first);
    CliResult second_done = sandbox.finish(second);
    EXPECT_EQ(sandbox.run({"t", "arc"}).exit_status, 0);
    const std::map<std::string, std::string> held = extracted(sandbox, "arc");
    for (const auto& [path, bytes] : old) EXPECT_EQ(held.at(path), bytes) << path;
    for (const auto& [done, sources] :
         {std::pair{&first_done, &many}, std::pair{&second_done, &single}}) {
      ASSERT_TRUE(done->exit_status == 0 || done->exit_status == 2) << done->output;
      if (done->exit_status != 0) continue;
      // Every entry that a successful run added is there.
      for (const auto& [path, bytes] : *sources) {
        ASSERT_EQ(held.count(path), 1u) << path << " lost, trial " << trial;
        EXPECT_EQ(held.at(path), bytes) << path;
      }
    }
  }
}

TEST(LiveSystem, TwoRunsInOneDirectoryShareNoWorkFile) {
  CliSandbox alone;
  write_sources(alone, "", "a", 6);
  write_sources(alone, "", "b", 6);
  const std::string one_alone = alone.run({"a", "one", "a*.txt"}).files.at("one.zop");
  const std::string two_alone = alone.run({"a", "two", "b*.txt"}).files.at("two.zop");
  for (int trial = 0; trial < 3; ++trial) {
    CliSandbox sandbox;
    write_sources(sandbox, "", "a", 6);
    write_sources(sandbox, "", "b", 6);
    CliStarted first = sandbox.start(in_directory({"a", "one", "a*.txt"}));
    CliStarted second = sandbox.start(in_directory({"a", "two", "b*.txt"}));
    CliResult first_done = sandbox.finish(first);
    CliResult second_done = sandbox.finish(second);
    EXPECT_EQ(first_done.exit_status, 0) << first_done.output;
    EXPECT_EQ(second_done.exit_status, 0) << second_done.output;
    EXPECT_EQ(second_done.files.at("one.zop"), one_alone);
    EXPECT_EQ(second_done.files.at("two.zop"), two_alone);
    for (const auto& [path, bytes] : second_done.files) {
      EXPECT_FALSE(path.starts_with("zop") || path.starts_with(".zop")) << path;
    }
  }
}

// Holds a lock on a file of the sandbox, as another process would.
class HeldLock {
 public:
  HeldLock(const std::string& path, int operation)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, operation), 0);
  }
  ~HeldLock() { ::close(fd_); }

 private:
  int fd_;
};

TEST(LiveSystem, ALockedArchiveIsReportedByNameAndLeftAsItWas) {
  CliSandbox sandbox;
  write_sources(sandbox, "", "a", 2);
  ASSERT_EQ(sandbox.run({"a", "arc", "a0.txt"}).exit_status, 0);
  const std::string archive = sandbox.run({"l", "arc"}).files.at("arc.zop");
  const struct {
    int held;
    std::vector<std::string> arguments;
    bool refused;
  } cases[] = {
      {LOCK_EX, {"a", "arc", "a1.txt"}, true}, {LOCK_SH, {"a", "arc", "a1.txt"}, true},
      {LOCK_SH, {"d", "arc", "a0.txt"}, true}, {LOCK_SH, {"n", "arc"}, true},
      {LOCK_EX, {"l", "arc"}, true},           {LOCK_EX, {"t", "arc"}, true},
      {LOCK_SH, {"l", "arc"}, false},          {LOCK_SH, {"t", "arc"}, false},
      {LOCK_SH, {"x", "-o", "arc"}, false},
  };
  for (const auto& c : cases) {
    const std::string name =
        c.arguments.front() + (c.held == LOCK_EX ? " under a writer" : " under a reader");
    HeldLock lock(sandbox.root() + "/arc.zop", c.held);
    CliResult result = sandbox.run(c.arguments);
    EXPECT_EQ(result.files.at("arc.zop"), archive) << name;
    if (c.refused) {
      EXPECT_EQ(result.exit_status, 2) << name;
      EXPECT_EQ(result.output.find(kLockedMessage), result.output.find("\r\nCan't")) << name;
      EXPECT_NE(result.output.find(kLockedMessage), std::string::npos) << name << result.output;
    } else {
      EXPECT_EQ(result.exit_status, 0) << name << result.output;
    }
  }
  // Once the lock is gone the archive is free again.
  EXPECT_EQ(sandbox.run({"a", "arc", "a1.txt"}).exit_status, 0);
}

// A lock on a further volume counts as the archive's: every volume a run
// reads or writes is locked as it is opened.
TEST(LiveSystem, ALockedFurtherVolumeIsReportedByNameAndLeftAsItWas) {
  CliSandbox sandbox;
  std::string noise;
  for (uint32_t state = 7; noise.size() < 150000;) {
    state = state * 1103515245 + 12345;
    noise += static_cast<char>(state >> 23);
  }
  sandbox.write_file("noise.bin", noise);
  sandbox.write_file("note.txt", numbered_lines(50));
  ASSERT_EQ(sandbox.run({"a", "-v", "arc", "noise.bin", "note.txt"}).exit_status, 0);
  const std::map<std::string, std::string> before = sandbox.run({"l", "-v", "arc"}).files;
  ASSERT_EQ(before.count("arc.z02"), 1u);
  const std::string message =
      "\r\nCan't open as source " + field("ARC.Z01") + "\r\nRetry, Ignore or Abort? ";
  const struct {
    int held;
    std::vector<std::string> arguments;
    bool refused;
  } cases[] = {
      {LOCK_EX, {"l", "-v", "arc"}, true},
      {LOCK_SH, {"d", "-v", "arc", "note.txt"}, true},
      {LOCK_SH, {"u", "-v", "arc", "note.txt"}, true},
      {LOCK_SH, {"t", "-v", "arc"}, false},
  };
  for (const auto& c : cases) {
    const std::string name =
        c.arguments.front() + (c.held == LOCK_EX ? " under a writer" : " under a reader");
    HeldLock lock(sandbox.root() + "/arc.z01", c.held);
    CliResult result = sandbox.run(c.arguments);
    for (const char* volume : {"arc.zop", "arc.z01", "arc.z02"}) {
      EXPECT_EQ(result.files.at(volume), before.at(volume)) << name << " " << volume;
    }
    if (c.refused) {
      EXPECT_EQ(result.exit_status, 2) << name;
      EXPECT_NE(result.output.find(message), std::string::npos) << name << result.output;
    } else {
      EXPECT_EQ(result.exit_status, 0) << name << result.output;
    }
  }
}

TEST(LiveSystem, ReadingCommandsWorkFromADirectoryTheUserCannotWrite) {
  CliSandbox sandbox;
  write_sources(sandbox, "", "a", 3);
  ASSERT_EQ(sandbox.run({"a", "arc", "a*.txt"}).exit_status, 0);
  CliRun listing = in_directory({"l", "arc"});
  CliRun verbose = in_directory({"v", "arc"});
  CliRun test = in_directory({"t", "arc"});
  const std::vector<CliRun*> runs = {&listing, &verbose, &test};
  std::vector<std::string> writable;
  for (CliRun* run : runs) writable.push_back(sandbox.run(*run).output);
  // The superuser writes anywhere: the runs go as a user without privileges.
  if (::geteuid() == 0) {
    for (CliRun* run : runs) {
      run->prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    fs::permissions(fs::path(sandbox.root()).parent_path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  fs::permissions(sandbox.root(), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  for (size_t i = 0; i < runs.size(); ++i) {
    CliResult result = sandbox.run(*runs[i]);
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(result.output, writable[i]);
  }
  fs::permissions(sandbox.root(), fs::perms::owner_all);
}

// Every source written again with "changed" at its end, as an edit would.
void change_sources(CliSandbox& sandbox, const std::map<std::string, std::string>& sources) {
  for (const auto& [path, bytes] : sources) {
    sandbox.write_file(path, bytes + "changed", utc_time(2021, 1, 1, 0, 0, 0));
  }
}

// A run that nothing disturbs, and how long it took.
CliResult timed_run(CliSandbox& sandbox, const std::vector<std::string>& arguments,
                    std::chrono::microseconds& took) {
  const auto start = std::chrono::steady_clock::now();
  CliResult result = sandbox.run(arguments);
  took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start);
  return result;
}

// A replacement a killed run had named on its way into place, and an area
// it kept its work files in, go with the next run in the directory, also
// with one that keeps its only work file in memory (T).
TEST(LiveSystem, WhatAKilledRunLeftGoesWithTheNextRunThatKeepsNoFileOnTheDisk) {
  CliSandbox sandbox;
  sandbox.write_file("a.txt", numbered_lines(30));
  ASSERT_EQ(sandbox.run({"a", "arc", "a.txt"}).exit_status, 0);
  sandbox.write_file(".zop-new-k3Xq9RtzWb2m", "a replacement never put in place");
  const fs::path stale_area = fs::path(sandbox.root()) / ".zop-run-Q7mKd2pLx8Za";
  fs::create_directory(stale_area);
  std::ofstream(stale_area / "ZOPSTMP2.TMP") << "tokens";
  const CliResult tested = sandbox.run({"t", "arc"});
  EXPECT_EQ(tested.exit_status, 0) << tested.output;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(sandbox.root())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a.txt", "arc.zop"}));
}

// Runs killed with SIGKILL at random moments of an update or a deletion
// leave the archive either as it was or as the finished run writes it.
TEST(LiveSystem, ARunKilledAtARandomMomentLeavesTheOldArchiveOrTheNewOne) {
  std::mt19937 random(20270101);
  const struct {
    std::string name;
    std::vector<std::string> arguments;
  } commands[] = {
      {"update", {"u", "arc", "*.txt"}},
      {"delete", {"d", "arc", "a1.txt", "a3.txt", "a5.txt"}},
  };
  for (const auto& command : commands) {
    // The archive before and after a run that is not disturbed.
    CliSandbox reference;
    std::map<std::string, std::string> sources = write_sources(reference, "", "a", 8);
    ASSERT_EQ(reference.run({"a", "arc", "*.txt"}).exit_status, 0);
    const std::string before = reference.run({"l", "arc"}).files.at("arc.zop");
    change_sources(reference, sources);
    std::chrono::microseconds took;
    CliResult finished = timed_run(reference, command.arguments, took);
    ASSERT_EQ(finished.exit_status, 0) << finished.output;
    const std::string after = finished.files.at("arc.zop");
    std::uniform_int_distribution<int64_t> moment(0, took.count());
    int kills = 0;
    for (int trial = 0; trial < 12; ++trial) {
      CliSandbox sandbox;
      sandbox.write_file("arc.zop", before);
      change_sources(sandbox, sources);
      CliStarted run = sandbox.start(in_directory(command.arguments));
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      kills += ::kill(run.pid, SIGKILL) == 0 ? 1 : 0;
      CliResult left = sandbox.finish(run);
      const std::string archive = left.files.at("arc.zop");
      EXPECT_TRUE(archive == before || archive == after)
          << command.name << " killed after " << trial << ": " << archive.size() << " bytes";
      // What the killed run left for itself is cleared by the next run.
      EXPECT_EQ(sandbox.run({"t", "arc"}).exit_status, 0) << command.name;
      for (const auto& entry : fs::directory_iterator(sandbox.root())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".zop")) << entry.path();
      }
    }
    EXPECT_GT(kills, 0);
  }
}

// The volumes a reader reaches: the archive, then each next one while it exists.
std::vector<std::string> volume_chain(const std::map<std::string, std::string>& files) {
  std::vector<std::string> chain;
  std::string name = "arc.zop";
  for (int volume = 1; files.count(name) != 0; ++volume) {
    chain.push_back(files.at(name));
    name = "arc.z" + std::to_string(volume / 10) + std::to_string(volume % 10);
  }
  return chain;
}

// With volumes a killed rewrite leaves the new volumes up to some volume
// and the old ones from there (the names change one after the other), each
// volume whole, and the old ones past the new end only after a complete set.
TEST(LiveSystem, ARunOnVolumesKilledAtARandomMomentLeavesNewVolumesThenOldOnes) {
  std::mt19937 random(20270102);
  std::string noise;
  for (uint32_t state = 11; noise.size() < 160000;) {
    state = state * 1103515245 + 12345;
    noise += static_cast<char>(state >> 23);
  }
  const std::map<std::string, std::string> sources = {{"a.bin", noise.substr(0, 90000)},
                                                      {"b.txt", numbered_lines(300)},
                                                      {"c.bin", noise.substr(90000)}};
  const struct {
    std::string name;
    std::vector<std::string> arguments;
  } commands[] = {
      {"update", {"u", "-v", "arc", "*.*"}},
      {"delete", {"d", "-v", "arc", "a.bin"}},
  };
  for (const auto& command : commands) {
    CliSandbox reference;
    for (const auto& [path, bytes] : sources) reference.write_file(path, bytes);
    ASSERT_EQ(reference.run({"a", "-v", "arc", "*.*"}).exit_status, 0);
    const std::map<std::string, std::string> before_files = reference.run({"l", "-v", "arc"}).files;
    const std::vector<std::string> before = volume_chain(before_files);
    ASSERT_EQ(before.size(), 3u);
    change_sources(reference, sources);
    std::chrono::microseconds took;
    CliResult finished = timed_run(reference, command.arguments, took);
    ASSERT_EQ(finished.exit_status, 0) << finished.output;
    const std::vector<std::string> after = volume_chain(finished.files);
    std::vector<std::vector<std::string>> allowed;
    for (size_t k = 0; k <= after.size(); ++k) {
      std::vector<std::string> state(after.begin(), after.begin() + k);
      for (size_t i = k; i < before.size(); ++i) state.push_back(before[i]);
      allowed.push_back(state);
    }
    allowed.push_back(after);
    std::uniform_int_distribution<int64_t> moment(0, took.count());
    for (int trial = 0; trial < 8; ++trial) {
      CliSandbox sandbox;
      for (const auto& [path, bytes] : before_files) {
        if (path.starts_with("arc.")) sandbox.write_file(path, bytes);
      }
      change_sources(sandbox, sources);
      CliStarted run = sandbox.start(in_directory(command.arguments));
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      ::kill(run.pid, SIGKILL);
      const std::vector<std::string> left = volume_chain(sandbox.finish(run).files);
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), left), allowed.end())
          << command.name << " killed in trial " << trial << ": " << left.size() << " volumes";
    }
  }
}

}  // namespace
}  // namespace zop::fixtures
