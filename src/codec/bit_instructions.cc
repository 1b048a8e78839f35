#include "codec/bit_instructions.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace zop::codec {

#if defined(__x86_64__)
namespace {

bool ask_processor() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_POPCNT) == 0) return false;
  const unsigned family = ((eax >> 8) & 15) + ((eax >> 20) & 255);
  unsigned vendor_b = 0, vendor_c = 0, vendor_d = 0, top = 0;
  __get_cpuid(0, &top, &vendor_b, &vendor_c, &vendor_d);
  // "AuthenticAMD" and "HygonGenuine": before family 0x19 the deposit is microcode.
  const bool slow_family = vendor_b == 0x68747541 || vendor_b == 0x6f677948;
  if (slow_family && family < 0x19) return false;
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_BMI2) != 0;
}

}  // namespace

// One processor query per run.
bool deposits_quickly() {
  static const bool quick = ask_processor();
  return quick;
}
#else
bool deposits_quickly() { return false; }
#endif

}  // namespace zop::codec
