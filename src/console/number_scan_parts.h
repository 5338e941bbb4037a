// The number scanner's two readings share these parts: the plain reading of number_scan.cpp,
// which defines the syntax and the value, and the fast one of number_scan_fast.cpp, which
// ScanNumber runs and which gives the same result for every text (number_scan_sweep_test and
// fuzz/number_scan_fuzz.cpp compare the two).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/number_scan.h"

namespace talvexor::scan {

/// Significant digits that a decimal mantissa keeps; its digits then stay below 10^18 < 2^60.
inline constexpr int kMantissaDigits = 18;
/// An exponent's digits beyond this are read as this (the scale is out of range either way).
inline constexpr int32_t kMaxExponent = 32767;

/// Scales beyond these overflow or come to zero whatever the 18 digits are.
inline constexpr int64_t kMinScale = -346;
inline constexpr int64_t kMaxScale = 314;

/// The ranges of the "%" and "&" types, and of IntegerRange.
constexpr bool InInt16Range(double value) {
  return value >= -32768.0 && value <= 32767.0;
}
constexpr bool InInt32Range(double value) {
  return value >= -2147483648.0 && value <= 2147483647.0;
}

/// Blanks between fields.
constexpr bool IsFieldBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
/// Blanks that a decimal number passes over anywhere inside it.
constexpr bool IsNumberBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
constexpr bool IsSuffix(char c) {
  return c == '!' || c == '#' || c == '%' || c == '&';
}

/// What the text of a decimal number comes to: `digits` * 10^`exact_scale`, with `digits` the
/// significant digits kept (at most 18 of them; 0 when there is no significant digit), and the
/// position after its last byte (the type suffix not yet read).
struct DecimalParts {
  uint64_t digits = 0;
  int64_t exact_scale = 0;
  size_t stop = 0;
  bool negative = false;
  /// A digit, and neither a point nor an exponent letter.
  bool integer = false;
};

/// The plain reading of a decimal number at `p`: any form, blanks passed over anywhere inside.
DecimalParts ReadDecimal(std::string_view line, size_t p);

/// The value of `digits` * 10^`exact_scale` in double precision, for 1 <= digits < 10^18: the
/// digits filled up to 18 with zeros, scaled by the powers of ten in extended precision with
/// each product rounded to 64 bits, and the result rounded to double; the infinity from
/// (2 - 2^-53) * 2^1023 on, where there is no double.
double ScaleDigits(uint64_t digits, int64_t exact_scale);

/// The type suffix at `p`, if any: accepted (the stop moves past it) or a type mismatch. The
/// "%" range is that of `value`; the "&" range is that of `long_value`, which for a radix
/// number is its unsigned digits negated for a minus sign rather than its 16- or 32-bit reading.
ScanResult ApplySuffix(std::string_view line, size_t p, double value, bool integer,
                       double long_value);

/// A radix number, with `p` at its "&".
ScanResult ScanRadix(std::string_view line, size_t p);

/// The plain reading of a whole number: ScanNumber's definition.
ScanResult ScanNumberPlain(std::string_view line, size_t position);

inline IntegerRange RangeOf(double value) {
  if (InInt16Range(value)) return IntegerRange::kInt16;
  if (InInt32Range(value)) return IntegerRange::kInt32;
  return IntegerRange::kWider;
}

inline ScanResult Fault(ScanFault fault, size_t stop) {
  ScanResult result;
  result.stop = stop;
  result.fault = fault;
  return result;
}

/// The end of every decimal number: the signed value from its parts and their `magnitude` (not
/// read when there is no significant digit: the value is then +0, whatever the sign and the
/// exponent), an overflow for a magnitude beyond double precision, and the type suffix.
[[gnu::always_inline]] inline ScanResult ConcludeDecimal(std::string_view line,
                                                         const DecimalParts& parts,
                                                         double magnitude) {
  ScanResult result;
  result.stop = parts.stop;
  if (parts.digits != 0) {
    if (std::isinf(magnitude)) return Fault(ScanFault::kOverflow, parts.stop);
    result.value = parts.negative ? -magnitude : magnitude;
  }
  if (parts.stop < line.size() && IsSuffix(line[parts.stop])) [[unlikely]] {
    return ApplySuffix(line, parts.stop, result.value, parts.integer, result.value);
  }
  if (parts.integer) result.integer = RangeOf(result.value);
  return result;
}

}  // namespace talvexor::scan
