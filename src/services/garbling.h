// Garbling: a byte-wise exclusive-or of an entry's stored data with a key
// stream made from the password alone. Applying it twice with the same
// password and a restarted position gives the data back. It hides data from
// casual view; it is not encryption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zop::services {

class Garbler {
 public:
  // An empty password leaves garbling off.
  void set_password(std::string password) {
    if (!password.empty()) password_ = std::move(password);
    position_ = 0;
  }
  bool on() const { return !password_.empty() && !suspended_; }
  bool has_password() const { return !password_.empty(); }
  void restart() { position_ = 0; }
  // The add command suspends garbling while it writes its work files.
  void suspend(bool suspended) { suspended_ = suspended; }
  void apply(uint8_t* data, size_t count);

 private:
  std::string password_;
  size_t position_ = 0;
  bool suspended_ = false;
};

}  // namespace zop::services
