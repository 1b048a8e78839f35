// The token walk of the extract path: a block's literal runs, escapes and
// matches become bytes in the window and the entry's output.
//
// Before each token the literal run up to the next marker 0x0F is output,
// every symbol equal to the alias byte standing for 0x0F; an escape outputs
// the alias byte and sets the next one; a match copies from the window. A
// match of at least `word_size` bytes from near enough (codec::
// kept_out_of_window) reaches the output but not the window. After the last
// token the rest of the literal stream is output as it stands.
#pragma once

#include "codec/block_reader.h"
#include "codec/entry_output.h"
#include "codec/format_settings.h"
#include "codec/window.h"

namespace zop::codec {

// Returns false when the block would write past the entry's length.
bool walk_block_to_output(BlockSymbols& block, CodingState& state, const FormatSettings& format,
                          Window& window, EntryOutput& output);

}  // namespace zop::codec
