#include "machine/float_control.h"

namespace talvexor::machine {

#if defined(__x86_64__) || defined(__i386__)

bool HasFloatControlWord() {
  return true;
}

uint16_t ReadFloatControlWord() {
  uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}

void LoadFloatControlWord(uint16_t control) {
  __asm__ volatile("fldcw %0" : : "m"(control));
}

#else

bool HasFloatControlWord() {
  return false;
}

uint16_t ReadFloatControlWord() {
  return 0;
}

void LoadFloatControlWord(uint16_t) {}

#endif

}  // namespace talvexor::machine
