// The system's real arithmetic: IEEE 754 singles, every right-hand side evaluated in the
// double extended format (64-bit significand, round to nearest, ties to even) and rounded to
// single precision only when it is stored.
#pragma once

#include <cstdint>
#include <limits>

namespace talvexor {

/// The double extended format. On x86-64 this is the 80-bit `long double`; a platform whose
/// `long double` is anything else would compute different digits, so it must not build at all.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::radix == 2 &&
                  std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384 &&
                  std::numeric_limits<Extended>::min_exponent == -16381,
              "long double must be the 64-bit-significand double extended format");

/// A trapped floating-point fault: the error number it maps to and the return point of the
/// operation that detected it, in the code that called that operation. Thrown by the storing
/// operations below; the frame turns it into a fatal error report.
struct FloatingPointTrap {
  uint16_t error;
  const void* return_point;
};

/// Error numbers of the trapped faults.
inline constexpr uint16_t kErrorIllegalFunctionCall = 5;
inline constexpr uint16_t kErrorOverflow = 6;
inline constexpr uint16_t kErrorDivisionByZero = 11;
inline constexpr uint16_t kErrorTypeMismatch = 13;

}  // namespace talvexor

namespace talvexor {

/// Puts the floating-point unit into the run's setting: 64-bit significand, round to nearest,
/// ties to even. Faults are detected by the storing operations below, not by hardware traps.
void SetFloatControlWord();

/// Stores a value into a single: rounded to nearest, ties to even. A magnitude that rounds
/// beyond the largest finite single throws FloatingPointTrap{kErrorOverflow, return point}.
float StoreSingle(Extended value);

/// Stores a value into a double, likewise (overflow beyond the largest finite double traps).
double StoreDouble(Extended value);

/// Rounds the extended value toward minus infinity to an integer (still extended).
Extended Floor(Extended value);

/// The quotient, rounded to extended. A zero divisor throws FloatingPointTrap{11, ...}.
Extended Divide(Extended dividend, Extended divisor);

}  // namespace talvexor
