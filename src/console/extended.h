// The system's real arithmetic: IEEE 754 singles, every right-hand side evaluated in the
// double extended format (64-bit significand, round to nearest, ties to even) and rounded to
// single precision only when it is stored.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "console/bit_cast.h"
#include "console/messages.h"
#include "console/soft_extended.h"

namespace talvexor {

/// The double extended format. Where the processor has it (x86, whose `long double` is the
/// 80-bit x87 type) the hardware computes it; everywhere else, and wherever the build sets
/// TALVEXOR_SOFT_EXTENDED, SoftExtended does, with the same results bit for bit.
#if !defined(TALVEXOR_SOFT_EXTENDED) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
#define TALVEXOR_HARDWARE_EXTENDED 1
inline constexpr bool kHardwareExtended = true;
using Extended = long double;
static_assert(std::numeric_limits<Extended>::radix == 2 &&
                  std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384 &&
                  std::numeric_limits<Extended>::min_exponent == -16381,
              "long double must be the 64-bit-significand double extended format");
#else
inline constexpr bool kHardwareExtended = false;
using Extended = SoftExtended;
#endif

/// A trapped floating-point fault: the error number it maps to and the return point of the
/// operation that detected it, in the code that called that operation. Thrown by the storing
/// operations below; the run's guard turns it into a fatal error report.
struct FloatingPointTrap {
  uint16_t error;
  const void* return_point;
};

/// The floating-point setting of the whole run: invalid operation, division by zero and
/// overflow trapped; denormal, underflow and inexact masked; 64-bit significand; round to
/// nearest, ties to even; affine infinity.
inline constexpr uint16_t FloatControlWord = 0x1332;

/// The x87 control word that SetFloatControlWord loads: the precision and rounding fields of
/// FloatControlWord with every exception masked. A hardware trap cannot be resumed as a C++
/// exception, so the three trapped faults are detected in software where a value is stored
/// (StoreSingle) or divided (Divide); extended precision itself never overflows
/// on the magnitudes that singles and doubles produce.
inline constexpr uint16_t kHardwareControlWord = (FloatControlWord & 0x0F00) | 0x007F;

/// Puts the floating-point unit into the run's setting (kHardwareControlWord, where the
/// processor has an x87 control word).
void SetFloatControlWord();

/// The fields of an extended value: the 64-bit significand with its explicit leading bit, and
/// the sign bit over the 15-bit exponent biased by 16383.
struct ExtendedBits {
  uint64_t significand;
  uint16_t sign_exponent;
};

/// The fields of a value.
inline ExtendedBits BitsOf(Extended value) {
#ifdef TALVEXOR_HARDWARE_EXTENDED
  ExtendedBits bits;
  std::memcpy(&bits.significand, &value, sizeof bits.significand);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8,
              sizeof bits.sign_exponent);
  return bits;
#else
  return {value.significand(), value.sign_exponent()};
#endif
}

/// The value with these fields.
constexpr Extended ExtendedFromBits(ExtendedBits bits) {
#ifdef TALVEXOR_HARDWARE_EXTENDED
  struct Layout {
    uint64_t significand;
    uint16_t sign_exponent;
    uint16_t padding[(sizeof(Extended) - 10) / 2];
  };
  static_assert(sizeof(Layout) == sizeof(Extended));
  return BitCast<Extended>(Layout{bits.significand, bits.sign_exponent, {}});
#else
  return SoftExtended::FromFields(bits.significand, bits.sign_exponent);
#endif
}

/// Whether a value is a NaN or an infinity: in this system only the result of an operation
/// that the run's setting traps (an overflow or an invalid operation).
inline bool IsNonFinite(Extended value) {
  return (BitsOf(value).sign_exponent & 0x7FFF) == 0x7FFF;
}

/// Rounds to single precision (to nearest, ties to even; a magnitude below the smallest normal
/// single becomes subnormal or zero). Empty when the magnitude rounds beyond the largest finite
/// single, that is when it is at least 2^128 - 2^103, and for an infinity or a NaN. For callers
/// that report an overflow themselves (line input); a stored variable goes through StoreSingle.
std::optional<float> RoundToSingle(Extended value);

/// Stores a value into a single: rounded to nearest, ties to even. A magnitude that rounds
/// beyond the largest finite single throws FloatingPointTrap{kErrorOverflow, return point}; so
/// do an infinity and a NaN, the marks of an earlier overflow or invalid operation (which the
/// run's setting traps, and reports as error 6 as well).
float StoreSingle(Extended value);

/// Rounds the extended value toward minus infinity to an integer (still extended).
Extended Floor(Extended value);

/// The quotient, rounded to extended. A finite nonzero dividend over a zero divisor throws
/// FloatingPointTrap{kErrorDivisionByZero, return point}; 0/0, an infinite or NaN operand and
/// a quotient beyond the extended range throw it with kErrorOverflow (the invalid operation
/// and the overflow of the run's setting).
Extended Divide(Extended dividend, Extended divisor);

}  // namespace talvexor
