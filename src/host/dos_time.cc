/*
 * Packs a host time into the 16-bit DOS date and time words and unpacks it again, through the C
 * library's local time both ways, so the result depends on the time zone in force.
 */
#include "host/dos_time.h"

#include <algorithm>

namespace zop::host {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = kFirstYear + 127;

constexpr DosStamp kEarliest = {0, (1 << 5) | 1};  // 1980-01-01 00:00:00
constexpr DosStamp kLatest = {(23 << 11) | (59 << 5) | 29,
                              ((kLastYear - kFirstYear) << 9) | (12 << 5) | 31};

}  // namespace

// For example, local time 2024-03-05 13:45:31 gives the time word (13 << 11) | (45 << 5) | 15 =
// 28079 and the date word (44 << 9) | (3 << 5) | 5 = 22629.
DosStamp dos_stamp_of(time_t time) {
  struct tm local = {};
  if (localtime_r(&time, &local) == nullptr) return kEarliest;
  const int year = local.tm_year + 1900;
  if (year < kFirstYear) return kEarliest;
  if (year > kLastYear) return kLatest;
  const int seconds = std::min(local.tm_sec, 59);  // a leap second counts as 59
  DosStamp stamp;
  stamp.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (seconds / 2));
  stamp.date =
      static_cast<uint16_t>(((year - kFirstYear) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return stamp;
}

time_t host_time_of(DosStamp stamp) {
  const DosDate date = dos_date_fields(stamp.date);
  const DosTime time = dos_time_fields(stamp.time);
  struct tm local = {};
  local.tm_year = static_cast<int>(date.year) - 1900;
  local.tm_mon = static_cast<int>(date.month) - 1;
  local.tm_mday = static_cast<int>(date.day);
  local.tm_hour = static_cast<int>(time.hours);
  local.tm_min = static_cast<int>(time.minutes);
  local.tm_sec = static_cast<int>(time.seconds);
  // Lets mktime work out whether daylight saving applies, which the DOS words do not record.
  local.tm_isdst = -1;
  return mktime(&local);
}

}  // namespace zop::host
