/*
 * Builds extended values from table magnitudes, multiplies them up to a power of ten and narrows
 * them to double. ScaleByPowerOfTen gets each factor through ExtendedOf, and StoreDouble rests on
 * RoundToDouble, turning its empty result into a trap.
 */
#include "support/extended_reference.h"

#include <cassert>
#include <cmath>

namespace talvexor::support {

Extended ExtendedOf(ExtendedMagnitude magnitude) {
  return ExtendedFromBits(
      {magnitude.significand, static_cast<uint16_t>(magnitude.exponent + 16383)});
}

Extended ScaleByPowerOfTen(Extended x, int n) {
  assert(n >= kMinScaleExponent && n <= kMaxScaleExponent);
  const PowerOfTenHalf& half = HalfFor(n);
  const OctalDigits digits = OctalDigitsOf(n);
  // For n = 10, octal 12, low is 2 and middle is 1, so two products are formed. A zero digit skips
  // its product and the rounding that comes with it.
  if (digits.low != 0) x *= ExtendedOf(half.group0[digits.low]);
  if (digits.middle != 0) x *= ExtendedOf(half.group1[digits.middle]);
  if (digits.high != 0) x *= ExtendedOf(half.group2[digits.high]);
  return x;
}

std::optional<double> RoundToDouble(Extended value) {
  const double rounded = static_cast<double>(value);
  if (std::isinf(rounded) || std::isnan(rounded)) return std::nullopt;
  return rounded;
}

// Not inlined: the return address is the store's place in the caller, as StoreSingle's is.
__attribute__((noinline)) double StoreDouble(Extended value) {
  if (const std::optional<double> stored = RoundToDouble(value)) return *stored;
  throw FloatingPointTrap{kErrorOverflow, __builtin_return_address(0)};
}

}  // namespace talvexor::support
