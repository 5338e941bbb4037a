/*
 * Reads the x87 control word with fnstcw on x86 builds and gives fixed answers, false and 0, on
 * other processors.
 */
#include "support/float_control_probe.h"

namespace talvexor::support {

#if defined(__x86_64__) || defined(__i386__)

bool HasFloatControlWord() {
  return true;
}

uint16_t ReadFloatControlWord() {
  uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}

#else

bool HasFloatControlWord() {
  return false;
}

uint16_t ReadFloatControlWord() {
  return 0;
}

#endif

}  // namespace talvexor::support
