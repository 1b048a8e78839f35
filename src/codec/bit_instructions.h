// Whether the processor has quick single instructions for the bit steps of
// pair-split coding (count, gather and deposit bits).
#pragma once

namespace zop::codec {

// True where the processor has the count and the gather/deposit
// instructions and does not run the latter as slow microcode. Always false
// off x86-64.
bool deposits_quickly();

}  // namespace zop::codec
