// Helpers of the multi-volume command tests: the volume files an archive is
// split into, built from its entries, and their comparison with the files a
// run left behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "format/archive_format.h"
#include "support/archive_builder.h"

namespace zop::fixtures {

inline constexpr uint32_t kVolumeSize = 65280;  // what -v alone gives
inline constexpr size_t kHeaderBytes = format::kHeaderSize;
inline constexpr size_t kLaterVolumeData = kVolumeSize - kHeaderBytes;

// "arc.zop", "arc.z01", ... as the program creates them.
inline std::string volume_name(size_t volume) {
  if (volume == 0) return "arc.zop";
  std::string digits = std::to_string(volume % 100);
  if (digits.size() < 2) digits.insert(0, "0");
  return "arc.z" + digits;
}

// The files of an archive of these entries written with volumes: the first
// volume holds the first kVolumeSize bytes, every later one a continuation
// header and the next kLaterVolumeData bytes. The header copies the entry
// that the volume's first byte belongs to (its prefixes count as its own),
// with flag 0x10 and entry_size 28 plus that entry's bytes in the volume.
// The first `carried` entries were carried over by a rewrite and are copied
// whole; an added entry is copied before its checksum is known (0).
inline std::vector<std::string> volumes_of(const std::vector<TestEntry>& entries,
                                           size_t carried = 0) {
  std::string stream;
  std::vector<uint64_t> ends;
  for (const TestEntry& entry : entries) {
    stream += entry.bytes();
    ends.push_back(stream.size());
  }
  std::vector<std::string> volumes = {stream.substr(0, kVolumeSize)};
  for (uint64_t start = kVolumeSize; start < stream.size(); start += kLaterVolumeData) {
    const uint64_t stop = std::min<uint64_t>(start + kLaterVolumeData, stream.size());
    const size_t owner =
        static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), start) - ends.begin());
    format::EntryHeader copy = entries[owner].header();
    copy.flags |= format::kFlagContinuation;
    copy.entry_size = static_cast<uint32_t>(kHeaderBytes + std::min(ends[owner], stop) - start);
    if (owner >= carried) copy.checksum = 0;
    format::HeaderBytes header = format::encode_header(copy);
    volumes.push_back(std::string(header.begin(), header.end()) +
                      stream.substr(start, stop - start));
  }
  return volumes;
}

// The archive's volume files among the files a run left behind, in order.
inline std::vector<std::string> volume_files(const std::map<std::string, std::string>& files) {
  std::vector<std::string> volumes;
  for (size_t volume = 0; files.count(volume_name(volume)) != 0; ++volume) {
    volumes.push_back(files.at(volume_name(volume)));
  }
  return volumes;
}

// The archive as one stream, the way a reader with volumes sees it: every
// volume after the first without its continuation header.
inline std::string joined(const std::vector<std::string>& volumes) {
  std::string stream;
  for (size_t volume = 0; volume < volumes.size(); ++volume) {
    stream += volume == 0 ? volumes[0] : volumes[volume].substr(kHeaderBytes);
  }
  return stream;
}

// Every arc.* file left behind by name, so that a stray volume shows.
inline std::vector<std::string> archive_names(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) {
    if (name.rfind("arc.", 0) == 0) names.push_back(name);
  }
  return names;
}

// Compares volume files without printing them: the first volume and byte
// that differ.
inline ::testing::AssertionResult same_volumes(const std::vector<std::string>& actual,
                                               const std::vector<std::string>& expected) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << actual.size() << " volumes instead of " << expected.size();
  }
  for (size_t volume = 0; volume < actual.size(); ++volume) {
    const std::string& a = actual[volume];
    const std::string& e = expected[volume];
    if (a == e) continue;
    size_t at = 0;
    while (at < a.size() && at < e.size() && a[at] == e[at]) ++at;
    return ::testing::AssertionFailure()
           << volume_name(volume) << " has " << a.size() << " bytes instead of " << e.size()
           << ", first difference at " << at;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace zop::fixtures
