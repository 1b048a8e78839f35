// Where the encoder prints its progress: the "-" and kilobyte counts of the
// tokenising pass and the "." per block of the block encoder. The encoder
// formats the text itself; the add command connects this to the console.
#pragma once

#include <string_view>

namespace zop::encoder {

class ProgressOutput {
 public:
  virtual ~ProgressOutput() = default;
  virtual void print(std::string_view text) = 0;
};

class NoProgressOutput final : public ProgressOutput {
 public:
  void print(std::string_view) override {}
};

}  // namespace zop::encoder
