#include "console/extended.h"

#include <cfloat>
#include <cmath>

namespace talvexor {

void SetFloatControlWord() {
#if defined(__x86_64__) || defined(__i386__)
  // x87 control word: every exception masked (faults are detected when a value is stored),
  // precision control 11 (64-bit significand), rounding control 00 (to nearest, ties to even).
  const uint16_t control = 0x037F;
  __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

// Not inlined: the return address is the store's place in the caller, which a report names.
__attribute__((noinline)) float StoreSingle(Extended value) {
  const float stored = static_cast<float>(value);
  if (std::isinf(stored) && !std::isinf(value)) {
    throw FloatingPointTrap{kErrorOverflow, __builtin_return_address(0)};
  }
  return stored;
}

__attribute__((noinline)) double StoreDouble(Extended value) {
  const double stored = static_cast<double>(value);
  if (std::isinf(stored) && !std::isinf(value)) {
    throw FloatingPointTrap{kErrorOverflow, __builtin_return_address(0)};
  }
  return stored;
}

Extended Floor(Extended value) { return std::floor(value); }

__attribute__((noinline)) Extended Divide(Extended dividend, Extended divisor) {
  if (divisor == 0) throw FloatingPointTrap{kErrorDivisionByZero, __builtin_return_address(0)};
  return dividend / divisor;
}

}  // namespace talvexor
