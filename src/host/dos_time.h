// DOS date and time words <-> host time, in local time.
#pragma once

#include <ctime>

#include "host/host.h"

namespace zop::host {

// The DOS stamp of a host time: seconds rounded down to even, clamped to
// 1980-01-01 00:00:00 ... 2107-12-31 23:59:58.
DosStamp dos_stamp_of(time_t time);

// The host time a DOS stamp stands for (fields out of range are carried over
// the way mktime does).
time_t host_time_of(DosStamp stamp);

}  // namespace zop::host
