// The display form of a single, made plainly: the definition of what FormatNumber shows. The
// magnitude's 16 digits, cut to 7 by the 8th, laid out in plain or exponent notation.
// FormatNumber itself makes the same texts by a faster route (number_format_fast.cpp).
#include "console/number_format.h"

#include <cstring>
#include <string>

#include "console/bit_cast.h"
#include "console/number_digits.h"
#include "console/number_format_plain.h"

namespace talvexor {

using digits::DigitsOfMagnitude;
using digits::kZeroCharacters;
using digits::SignificantDigitCount;
using digits::SixteenDigits;

DecimalDigits ToDecimalDigits(float value) {
  DecimalDigits d;
  const uint32_t bits = BitCast<uint32_t>(value);
  const uint32_t magnitude_bits = bits & 0x7FFFFFFF;
  if (magnitude_bits == 0) {
    d.sign = ' ';  // negative zero displays like zero
    d.digits[0] = '0';
    d.count = 1;
    d.exponent = 0;
    return d;
  }
  d.sign = (bits >> 31) != 0 ? '-' : ' ';
  const SixteenDigits sixteen = DigitsOfMagnitude(magnitude_bits);
  const uint64_t first = sixteen.first + kZeroCharacters;
  const uint64_t second = sixteen.second + kZeroCharacters;
  std::memcpy(d.digits.data(), &first, sizeof first);
  std::memcpy(d.digits.data() + 8, &second, sizeof second);
  const int n = SignificantDigitCount(sixteen);
  d.count = static_cast<uint8_t>(n);  // the trailing zeros dropped
  d.exponent = static_cast<int16_t>(sixteen.k - n);
  return d;
}

DecimalDigits RoundDigits(DecimalDigits d) {
  if (d.count > 7) {
    d.exponent = static_cast<int16_t>(d.exponent + (d.count - 7));
    const bool round_up = d.digits[7] >= '5';
    d.count = 7;
    if (round_up) {
      // A digit that becomes ten is dropped and carries into the one before it.
      while (d.count > 0 && d.digits[d.count - 1] == '9') {
        --d.count;
        ++d.exponent;
      }
      if (d.count == 0) {
        d.digits[0] = '1';
        d.count = 1;
      } else {
        ++d.digits[d.count - 1];
      }
    }
  }
  while (d.count > 1 && d.digits[d.count - 1] == '0') {
    --d.count;
    ++d.exponent;
  }
  return d;
}

NumberText FormatNumberPlain(float value) {
  const DecimalDigits d = RoundDigits(ToDecimalDigits(value));
  const std::string_view digits = d.view();
  const int n = d.count;
  const int e = d.exponent;  // the value is the digits times 10^e
  std::string text(1, d.sign);
  // Plain notation while at most 7 digits stand before the point and the last digit at most 7
  // places after it.
  if (e + n > 7 || e < -7) {
    // Exponent notation: the first digit, the point and the others if there are any, then the
    // letter E, the sign and two digits of the first digit's power of ten.
    const int x = e + n - 1;
    text += digits[0];
    if (n > 1) {
      text += '.';
      text += digits.substr(1);
    }
    text += x < 0 ? "E-" : "E+";
    const int units = x < 0 ? -x : x;
    text += static_cast<char>('0' + units / 10);
    text += static_cast<char>('0' + units % 10);
  } else if (e >= 0) {
    text += digits;  // a whole number: the digits and e zeros
    text.append(static_cast<size_t>(e), '0');
  } else if (e + n > 0) {
    const int before = e + n;  // digits before the point
    text += digits.substr(0, static_cast<size_t>(before));
    text += '.';
    text += digits.substr(static_cast<size_t>(before));
  } else {
    text += '.';  // below one: no 0 before the point
    text.append(static_cast<size_t>(-(e + n)), '0');
    text += digits;
  }
  NumberText result;
  text.copy(result.chars.data(), text.size());
  result.length = text.size();
  return result;
}

}  // namespace talvexor
