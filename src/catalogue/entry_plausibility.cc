/*
 * Judges a decoded header by its fields alone, without reading any of the entry's data.
 * plausible_header joins the separate checks and reads the volume label flag first, because a
 * label follows other rules for its name, size and time stamp. The functions keep no state, so
 * they can be called in any order and for every byte position of a search.
 */
#include "catalogue/entry_plausibility.h"

#include <algorithm>

#include "host/dos_names.h"
#include "host/dos_time.h"

namespace zop::catalogue {

namespace {

constexpr uint8_t kEndOfFileMark = 0x1A;

constexpr unsigned kLastHour = 23;
constexpr unsigned kLastMinute = 59;
// DOS stores seconds halved in five bits, so the field can hold 30 or 31, which would mean 60 or
// 62.
constexpr unsigned kLastSecond = 58;
constexpr unsigned kLastMonth = 12;

bool name_character(uint8_t byte) { return host::is_name_character(static_cast<char>(byte)); }

// Characters from the first on, then only blanks up to the end of the part.
bool padded_part(const uint8_t* part, size_t size, bool may_be_empty) {
  // The first character outside the name set ends the used part, and the rest must be blank: "AB"
  // with six blanks passes as a base name, "AB C" fails at the C.
  size_t used = 0;
  while (used < size && name_character(part[used])) ++used;
  if (used == 0 && !may_be_empty) return false;
  return std::all_of(part + used, part + size, [](uint8_t byte) { return byte == format::kBlank; });
}

}  // namespace

bool valid_name_field(const format::EntryName& name, bool volume_label) {
  if (volume_label) {
    return name_character(name[0]) && std::all_of(name.begin(), name.end(), [](uint8_t byte) {
             return byte == format::kBlank || name_character(byte);
           });
  }
  return padded_part(name.data(), host::kBaseLength, false) &&
         padded_part(name.data() + host::kBaseLength, host::kExtensionLength, true);
}

bool valid_dos_time(uint16_t time) {
  const host::DosTime fields = host::dos_time_fields(time);
  return fields.hours <= kLastHour && fields.minutes <= kLastMinute &&
         fields.seconds <= kLastSecond;
}

bool valid_dos_date(uint16_t date) {
  const host::DosDate fields = host::dos_date_fields(date);
  // The day needs no upper test, since its five bits end at 31. The month's four bits can hold 0
  // and 13 to 15. Days are not matched to months, so 31 February passes.
  return fields.month >= 1 && fields.month <= kLastMonth && fields.day >= 1;
}

bool plausible_header(const format::EntryHeader& header, uint64_t room) {
  const bool label = (header.flags & format::kFlagVolumeLabel) != 0;
  if (!valid_name_field(header.name, label)) return false;
  if ((header.flags & format::kFlagContinuation) != 0) return false;
  // The lower bound comes before data_size() is used below, so a size smaller than the header
  // never gets that far.
  if (header.entry_size < format::kHeaderSize || header.entry_size > room) return false;
  if (label) {
    bool zero_stamp = header.time == 0 && header.date == 0;
    return header.entry_size == format::kHeaderSize &&
           (zero_stamp || (valid_dos_time(header.time) && valid_dos_date(header.date)));
  }
  if (!valid_dos_time(header.time) || !valid_dos_date(header.date)) return false;
  return header.is_stored() || header.data_size() < header.original_length;
}

bool is_padding(const uint8_t* bytes, size_t count) {
  return std::all_of(bytes, bytes + count,
                     [](uint8_t byte) { return byte == 0 || byte == kEndOfFileMark; });
}

}  // namespace zop::catalogue
