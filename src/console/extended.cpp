#include "console/extended.h"

#include <cmath>

#include "machine/float_control.h"

namespace talvexor {

void SetFloatControlWord() {
  machine::LoadFloatControlWord(kHardwareControlWord);
}

// The conversions round to nearest, ties to even (the x87 unit by the control word's rounding
// field, which is to nearest for the whole run) and, with overflow masked, give an infinity for
// a magnitude beyond the format. No infinity exists in this system, so an infinite result is an
// overflow whatever the operand was; a NaN operand is the mark of an invalid operation.
std::optional<float> RoundToSingle(Extended value) {
  const float rounded = static_cast<float>(value);
  if (std::isinf(rounded) || std::isnan(rounded)) return std::nullopt;
  return rounded;
}

// Not inlined: the return address is the store's place in the caller, which a report names.
__attribute__((noinline)) float StoreSingle(Extended value) {
  if (const std::optional<float> stored = RoundToSingle(value)) return *stored;
  throw FloatingPointTrap{kErrorOverflow, __builtin_return_address(0)};
}

Extended Floor(Extended value) {
#ifdef TALVEXOR_HARDWARE_EXTENDED
  return std::floor(value);
#else
  return SoftExtended::Floor(value);
#endif
}

__attribute__((noinline)) Extended Divide(Extended dividend, Extended divisor) {
  if (IsNonFinite(dividend) || IsNonFinite(divisor)) {
    throw FloatingPointTrap{kErrorOverflow, __builtin_return_address(0)};
  }
  if (divisor == 0) {
    throw FloatingPointTrap{dividend == 0 ? kErrorOverflow : kErrorDivisionByZero,
                            __builtin_return_address(0)};
  }
  const Extended quotient = dividend / divisor;
  if (IsNonFinite(quotient)) throw FloatingPointTrap{kErrorOverflow, __builtin_return_address(0)};
  return quotient;
}

}  // namespace talvexor
