// The display form of a single: a sign position, at most seven significant digits rounded
// half up, and plain or exponent notation (1.234568E+07).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

/// A display text in a fixed buffer: at most 13 characters, with room for the trailing blank
/// of a written number item.
struct NumberText {
  std::array<char, 14> chars{};
  size_t length = 0;

  std::string_view view() const { return std::string_view(chars.data(), length); }
  std::string str() const { return std::string(view()); }
};

/// The display text of a value: the sign character, then plain notation (.05, 32.50834,
/// 1234567) while the rounded value has at most 7 digits before the point and its last digit
/// at most 7 places after it, otherwise exponent notation (1.234568E+07, 1E-08). Negative zero
/// shows as " 0". No trailing blank.
NumberText FormatNumber(float value);

}  // namespace talvexor
