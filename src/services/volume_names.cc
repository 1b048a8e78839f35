#include "services/volume_names.h"

namespace zop::services {

namespace {

// Endings that start the numbering of the further volumes.
constexpr std::array<std::array<char, 2>, 2> kFirstVolumeEndings = {{{'O', 'P'}, {'A', 'K'}}};
constexpr std::array<char, 2> kSecondVolumeEnding = {'0', '1'};

// One character up in character code; a "9" becomes "0" and reports the carry.
bool count_up(char& c) {
  if (c == '9') {
    c = '0';
    return true;
  }
  c = static_cast<char>(c + 1);
  return false;
}

}  // namespace

Extension next_volume_extension(const Extension& extension) {
  Extension next = extension;
  for (const auto& ending : kFirstVolumeEndings) {
    if (extension[1] == ending[0] && extension[2] == ending[1]) {
      next[1] = kSecondVolumeEnding[0];
      next[2] = kSecondVolumeEnding[1];
      return next;
    }
  }
  if (count_up(next[2])) count_up(next[1]);
  return next;
}

}  // namespace zop::services
