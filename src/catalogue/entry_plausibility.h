// Whether bytes of an archive can be the start of an entry: the cheap tests
// that rule out almost every place before any data is looked at. A place
// that passes is only a candidate; the entry verifier decides on its data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/archive_format.h"

namespace zop::catalogue {

// A name field in DOS directory form: a name part of 1 to 8 characters that
// DOS accepts, padded with blanks, then an extension of 0 to 3 such
// characters, padded likewise. A volume label may hold blanks inside.
bool valid_name_field(const format::EntryName& name, bool volume_label);

// A DOS time (hours 0-23, minutes 0-59, seconds 0-58) and date (month 1-12,
// day 1-31; every year from 1980 to 2107).
bool valid_dos_time(uint16_t time);
bool valid_dos_date(uint16_t date);

// The tests of a decoded header whose first byte lies `room` bytes before
// the end of the archive:
//  - a valid name field, time and date (a volume label may have a zero time
//    and date: they are copied from bytes DOS leaves zero);
//  - no continuation flag: a continuation copy stands only at the start of
//    a later volume, where the walk handles it;
//  - entry_size at least 28 and within the room;
//  - a volume label carries no data;
//  - a compressed entry (data length other than original_length) is shorter
//    than its original: the writer stores what does not get shorter.
bool plausible_header(const format::EntryHeader& header, uint64_t room);

// Bytes that disks and transfers leave after the end of a file: zeros and
// the DOS end-of-file mark 0x1A.
bool is_padding(const uint8_t* bytes, size_t count);

}  // namespace zop::catalogue
