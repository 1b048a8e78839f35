// Everything the block encoder needs to turn symbol counts into a stream's
// coded structures: alphabet parameters, code lengths, table evaluation and
// writing, canonical codes and trees, and the bit-string list writer.
#pragma once

#include "codec/alphabet_params.h"
#include "codec/bit_sequence.h"
#include "codec/bit_string_writer.h"
#include "codec/bit_writer.h"
#include "codec/canonical_code.h"
#include "codec/huffman.h"
#include "codec/length_table_writer.h"
#include "codec/pair_split_encoder.h"
#include "codec/table_cost.h"
