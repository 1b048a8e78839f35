// The names of an archive's volumes. The first volume is the archive file
// itself; each further volume has the same drive, directory and name, and an
// extension derived from the previous one: ARC.ZOP, ARC.Z01, ARC.Z02, ...,
// ARC.Z99, ARC.Z00; the volumes of the backup ARC.BAK are ARC.B01, ARC.B02.
#pragma once

#include <array>

#include "host/name_record.h"

namespace zop::services {

using Extension = std::array<char, host::kExtensionLength>;

// The extension of the volume after the one with `extension`: the endings
// "OP" (of the default extension) and "AK" (of the backup extension) become
// "01"; otherwise the last two characters count up as two decimal digits,
// "99" followed by "00", a character that is not a digit simply increased by
// one in character code. The first character stays.
Extension next_volume_extension(const Extension& extension);

}  // namespace zop::services
