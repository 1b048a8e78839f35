// DOS date and time words <-> host time, in local time.
#pragma once

#include <cstdint>
#include <ctime>

#include "host/host.h"

namespace zop::host {

// The fields of a DOS date word: bits 15-9 the year from 1980, 8-5 the
// month, 4-0 the day.
struct DosDate {
  unsigned year;  // 1980 to 2107
  unsigned month;
  unsigned day;
};
inline constexpr DosDate dos_date_fields(uint16_t date) {
  return {1980u + (date >> 9), (date >> 5) & 0x0Fu, date & 0x1Fu};
}

// The fields of a DOS time word: bits 15-11 the hours, 10-5 the minutes,
// 4-0 the seconds / 2.
struct DosTime {
  unsigned hours;
  unsigned minutes;
  unsigned seconds;  // even
};
inline constexpr DosTime dos_time_fields(uint16_t time) {
  return {static_cast<unsigned>(time >> 11), (time >> 5) & 0x3Fu, (time & 0x1Fu) * 2};
}

// The DOS stamp of a host time: seconds rounded down to even, clamped to
// 1980-01-01 00:00:00 ... 2107-12-31 23:59:58.
DosStamp dos_stamp_of(time_t time);

// The host time a DOS stamp stands for (fields out of range are carried over
// the way mktime does).
time_t host_time_of(DosStamp stamp);

}  // namespace zop::host
