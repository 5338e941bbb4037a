/*
 * The x86 builds run fldcw from memory; other builds get an empty function instead.
 */
#include "machine/float_control.h"

namespace talvexor::machine {

#if defined(__x86_64__) || defined(__i386__)

void LoadFloatControlWord(uint16_t control) {
  __asm__ volatile("fldcw %0" : : "m"(control));
}

#else

void LoadFloatControlWord(uint16_t) {}

#endif

}  // namespace talvexor::machine
