// Puts a drive's current directory back on every way out of a scope,
// exceptions included: operations that enter a directory for one host call
// leave the drive where they found it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/host.h"

namespace zop::host {

class DirectoryGuard {
 public:
  DirectoryGuard(Host& host, uint8_t drive)
      : host_(host), drive_(drive), saved_(host.save_directory(drive)) {}
  ~DirectoryGuard() {
    if (saved_) host_.restore_directory(drive_, *saved_);
  }
  DirectoryGuard(const DirectoryGuard&) = delete;
  DirectoryGuard& operator=(const DirectoryGuard&) = delete;

  // False when the drive's directory could not be saved (a missing drive):
  // nothing is put back then.
  bool saved() const { return saved_.has_value(); }

 private:
  Host& host_;
  uint8_t drive_;
  std::optional<std::string> saved_;
};

}  // namespace zop::host
