// A fresh temporary directory mapped as drive Q: of a new POSIX host.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace zop::host {

// Drives are numbered from A = 1, which makes Q 17.
inline constexpr int kDriveQ = 17;

// A derived fixture that overrides SetUp() or TearDown() has to call the one here, or it has no
// tree and no host.
class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zop-host-XXXXXX").string();
    // mkdtemp() replaces the six X characters in place, so the string must be writable and holds
    // the real name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    ::setenv("ZOP_DRIVE_Q", root_.c_str(), 1);
    // The host takes its drives from the environment, so the variable has to be set before this.
    host_ = make_posix_host();
  }
  void TearDown() override {
    // The host is released before its tree is deleted.
    host_.reset();
    ::unsetenv("ZOP_DRIVE_Q");
    std::error_code ignored;
    // A test may have taken permissions away from the root; without them its entries could not be
    // removed. Errors are ignored so that cleaning up does not throw.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  void write_file(const std::string& relative, const std::string& contents) const {
    // The temporary stream is closed at the end of the statement, so the contents are in the file
    // on return. An existing file is replaced.
    std::ofstream(path(relative), std::ios::binary) << contents;
  }
  std::string read_file(const std::string& relative) const {
    // A missing file reads as "", just like an empty one.
    std::ifstream in(path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names of a host directory of the tree, sorted.
  std::vector<std::string> host_names(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path(relative))) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The DOS names find-first and find-next deliver, in their order.
  std::vector<std::string> found_names(const char pattern[11] = "???????????",
                                       uint8_t mask = 0x37) {
    std::vector<std::string> names;
    std::unique_ptr<Search> search = host_->find_first(kDriveQ, pattern, mask);
    if (!search) return names;
    while (const std::optional<DirEntry> entry = search->next()) {
      // The name is a fixed field without a terminator, so its size is passed and the padding
      // stays.
      names.emplace_back(entry->name, sizeof entry->name);
    }
    return names;
  }

  std::string root_;
  std::unique_ptr<Host> host_;
};

}  // namespace zop::host
