// The extended arithmetic's references for the tests: conversions and the decimal scaling in
// the build's extended type itself, beside which the program's integer forms are checked.
#pragma once

#include <optional>

#include "console/extended.h"
#include "console/power_of_ten.h"

namespace talvexor::support {

/// A table entry (or any positive magnitude) as an extended value.
Extended ExtendedOf(ExtendedMagnitude magnitude);

/// x * 10^n for kMinScaleExponent <= n <= kMaxScaleExponent in the extended type: x multiplied
/// by the table entries for the octal digits of |n|, lowest digit first, each product rounded
/// to nearest extended; n = 0 gives x unchanged. Runs under the current control word (the
/// run's: 64-bit significand, round to nearest).
Extended ScaleByPowerOfTen(Extended x, int n);

/// Rounds to double precision (to nearest, ties to even); empty when the magnitude is at least
/// (2 - 2^-53) * 2^1023, and for an infinity or a NaN.
std::optional<double> RoundToDouble(Extended value);

/// Stores a value into a double as StoreSingle stores into a single: a magnitude that rounds
/// beyond the largest finite double, an infinity and a NaN throw
/// FloatingPointTrap{kErrorOverflow, return point}.
double StoreDouble(Extended value);

}  // namespace talvexor::support
