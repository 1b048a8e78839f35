// A find-first / find-next enumeration over entries collected beforehand.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace zop::host {

// Owns the three lists and hands the entries out in the order given, so the sorting by DOS name
// that Search promises is up to whoever fills them.
class ListedSearch : public Search {
 public:
  ListedSearch(std::vector<DirEntry> entries, std::vector<PassedOver> passed_over,
               std::vector<Aliased> aliases = {})
      : entries_(std::move(entries)),
        passed_over_(std::move(passed_over)),
        aliases_(std::move(aliases)) {}
  std::optional<DirEntry> next() override {
    // The index stays at the end, so further calls go on returning nullopt.
    if (at_ == entries_.size()) return std::nullopt;
    return entries_[at_++];
  }
  std::vector<PassedOver> passed_over() const override { return passed_over_; }
  std::vector<Aliased> aliases() const override { return aliases_; }

 private:
  std::vector<DirEntry> entries_;
  std::vector<PassedOver> passed_over_;
  std::vector<Aliased> aliases_;
  size_t at_ = 0;
};

}  // namespace zop::host
