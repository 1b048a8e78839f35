// The large tables of an entry's passes, kept from one entry to the next by
// whoever runs entries one after another (a pass driver, a worker): the
// block encoder's window, the match finder's tables and the decoder of the
// analysis passes with its work areas. Each pass clears what the entry
// before used of them.
#pragma once

#include "codec/decoder.h"
#include "encoder/encoder_window.h"
#include "encoder/match_finder.h"

namespace zop::encoder {

struct PassTables {
  EncoderWindow window;
  MatchFinder::Tables finder;
  codec::Decoder decoder;
};

}  // namespace zop::encoder
