// The plain formatter, the definition of the display form that FormatNumber gives by its fast
// route, and its two steps: the value's 16 digits, and those cut to the 7 that are shown.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/number_format.h"

namespace talvexor {

/// A value as decimal digits: Digits, read as a whole number, times 10^exponent, with the sign.
struct DecimalDigits {
  /// ' ' for zero and positive values, '-' for negative ones.
  char sign = ' ';
  /// 1 to 16 digit characters. The first is 0 only for the value zero ("0"); the last is 0
  /// only when it is the only one.
  std::array<char, 16> digits{};
  uint8_t count = 0;
  int16_t exponent = 0;

  std::string_view view() const { return std::string_view(digits.data(), count); }
};

/// The value with up to 16 significant digits: the magnitude scaled into [0.1, 1) in extended
/// precision, then 16 digits of its 72-bit binary fraction, rounded to nearest at the 16th.
DecimalDigits ToDecimalDigits(float value);

/// The same value cut to at most 7 significant digits: the 8th digit alone decides, 5 or more
/// rounding the magnitude up; trailing zeros are dropped.
DecimalDigits RoundDigits(DecimalDigits d);

/// The display text of a value made plainly from RoundDigits(ToDecimalDigits(value)): the same
/// text as FormatNumber's.
NumberText FormatNumberPlain(float value);

}  // namespace talvexor
