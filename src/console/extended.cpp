#include "console/extended.h"

#include <cmath>

#include "machine/float_control.h"

namespace talvexor {

void SetFloatControlWord() {
  machine::LoadFloatControlWord(kHardwareControlWord);
}

// The conversions store through the x87 unit, which rounds by the control word's rounding
// field (to nearest for the whole run) and, with overflow masked, gives an infinity for a
// magnitude beyond the format. No infinity exists in this system, so an infinite result is an
// overflow whatever the operand was.
std::optional<float> RoundToSingle(Extended value) {
  const float rounded = static_cast<float>(value);
  if (std::isinf(rounded)) return std::nullopt;
  return rounded;
}

std::optional<double> RoundToDouble(Extended value) {
  const double rounded = static_cast<double>(value);
  if (std::isinf(rounded)) return std::nullopt;
  return rounded;
}

// Not inlined: the return address is the store's place in the caller, which a report names.
__attribute__((noinline)) float StoreSingle(Extended value) {
  if (const std::optional<float> stored = RoundToSingle(value)) return *stored;
  throw FloatingPointTrap{kErrorOverflow, __builtin_return_address(0)};
}

__attribute__((noinline)) double StoreDouble(Extended value) {
  if (const std::optional<double> stored = RoundToDouble(value)) return *stored;
  throw FloatingPointTrap{kErrorOverflow, __builtin_return_address(0)};
}

Extended Floor(Extended value) {
  return std::floor(value);
}

__attribute__((noinline)) Extended Divide(Extended dividend, Extended divisor) {
  if (divisor == 0) throw FloatingPointTrap{kErrorDivisionByZero, __builtin_return_address(0)};
  return dividend / divisor;
}

}  // namespace talvexor
