#include "console/number_format.h"

#include <bit>

#include "console/power_of_ten.h"

namespace talvexor {
namespace {

using Fraction72 = unsigned __int128;

/// The scale limit L = 1 - 922 * 2^-64: a scaled value at or above it would give a first digit
/// of ten once the rounding bias is added, so it is brought down by another factor of ten.
constexpr ExtendedMagnitude kScaleLimit = {0xFFFFFFFFFFFFFC66, -1};
/// The nearest extended value to one tenth, the same as the 10^-1 entry of the table.
constexpr ExtendedMagnitude kOneTenth = {0xCCCCCCCCCCCCCCCD, -4};

/// 922 units of 2^-64 as a 72-bit fraction: just under half a unit of the 16th decimal place
/// (half a unit is 922.34 such units), so the 16 digits cut below come out rounded.
constexpr Fraction72 kDigitBias = Fraction72{922} << 8;

/// The 72-bit fraction is kept as two 36-bit halves, so that multiplying it by ten takes two
/// plain 64-bit products and the carry between them.
constexpr uint64_t kHalfMask = (uint64_t{1} << 36) - 1;

/// One step of the digits: the 72-bit fraction (high and low halves) times ten; returns the
/// whole part and keeps the fraction.
inline uint64_t TimesTen(uint64_t& high, uint64_t& low) {
  low *= 10;
  high = high * 10 + (low >> 36);
  low &= kHalfMask;
  const uint64_t digit = high >> 36;
  high &= kHalfMask;
  return digit;
}

/// The magnitude of a nonzero single widened to extended, which is exact: a subnormal single
/// is a normal extended value.
inline ExtendedMagnitude WidenMagnitude(uint32_t magnitude_bits) {
  const int single_exponent = static_cast<int>(magnitude_bits >> 23);
  const uint32_t fraction = magnitude_bits & 0x7FFFFF;
  if (single_exponent != 0) {
    return {uint64_t{0x800000 | fraction} << 40, single_exponent - 127};
  }
  const int top = 31 - std::countl_zero(fraction);  // the leading bit, 0 to 22
  return {uint64_t{fraction} << (63 - top), top - 149};
}

// The products are formed in integer arithmetic on the significands (MultiplyToNearest),
// each rounded to nearest at 64 bits, so the digits are the same under any control word and
// the floating-point unit is not touched at all.
inline void ToDecimalDigitsOf(uint32_t bits, DecimalDigits& d) {
  const uint32_t magnitude_bits = bits & 0x7FFFFFFF;
  if (magnitude_bits == 0) {
    d.sign = ' ';  // negative zero displays like zero
    d.digits[0] = '0';
    d.count = 1;
    d.exponent = 0;
    return;
  }
  d.sign = (bits >> 31) != 0 ? '-' : ' ';

  // The decimal exponent k with x * 10^-k in [0.1, 1.07), from the biased exponent E and the
  // top 8 significand bits t of the extended form: 19728 / 65536 is log10(2) per binary place,
  // the other terms correct for the position within the binade.
  const ExtendedMagnitude x = WidenMagnitude(magnitude_bits);
  const int32_t biased = x.exponent + 16383;
  const int32_t top_byte = static_cast<int32_t>(x.significand >> 56);
  const int32_t estimate = 19728 * biased + 77 * (biased >> 8) + 154 * top_byte - 323162868;
  int k = estimate >> 16;  // floor(estimate / 65536)

  ExtendedMagnitude y = ScaleMagnitudeByPowerOfTen(x, -k);
  if (y.exponent > kScaleLimit.exponent ||
      (y.exponent == kScaleLimit.exponent && y.significand >= kScaleLimit.significand)) {
    y = MultiplyToNearest(y, kOneTenth);
    ++k;
  }
  // 1/16 < y < 1 (exponent -4 to -1), so y * 2^72 is a whole number of at most 72 bits.
  const Fraction72 f = (Fraction72{y.significand} << (y.exponent + 9)) + kDigitBias;

  // 16 times: the fraction times ten, its whole part the next digit, its fraction kept. The
  // last digit that is not 0 is noted on the way; the first digit never is.
  uint64_t high = static_cast<uint64_t>(f >> 36);
  uint64_t low = static_cast<uint64_t>(f) & kHalfMask;
  int n = 1;
  for (int i = 0; i < 16; ++i) {
    const int digit = static_cast<int>(TimesTen(high, low));
    d.digits[i] = static_cast<char>('0' + digit);
    n = digit != 0 ? i + 1 : n;
  }
  d.count = static_cast<uint8_t>(n);  // the trailing zeros dropped
  d.exponent = static_cast<int16_t>(k - n);
}

inline void RoundDigitsOf(DecimalDigits& d) {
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
}

}  // namespace

DecimalDigits ToDecimalDigits(float value) {
  DecimalDigits d;
  ToDecimalDigitsOf(std::bit_cast<uint32_t>(value), d);
  return d;
}

DecimalDigits RoundDigits(DecimalDigits d) {
  RoundDigitsOf(d);
  return d;
}

NumberText FormatNumber(float value) {
  DecimalDigits d;
  ToDecimalDigitsOf(std::bit_cast<uint32_t>(value), d);
  RoundDigitsOf(d);
  const int n = d.count;
  const int e = d.exponent;
  const char* digits = d.digits.data();

  NumberText text;
  char* out = text.chars.data();
  *out++ = d.sign;
  if (e > 7 || e < -7 || e + n > 7) {
    const int x = e + n - 1;  // the decimal exponent of the first digit
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      for (int i = 1; i < n; ++i) *out++ = digits[i];
    }
    *out++ = 'E';
    *out++ = x >= 0 ? '+' : '-';
    // A single's decimal exponent lies between -45 and 38: always two digits, never three.
    int units = x >= 0 ? x : -x;
    char tens = '0';
    while (units >= 10) {
      units -= 10;
      ++tens;
    }
    *out++ = tens;
    *out++ = static_cast<char>('0' + units);
  } else {
    const int p = e + n;  // digits before the point
    if (p <= 0) {
      *out++ = '.';
      for (int i = 0; i < -p; ++i) *out++ = '0';
      for (int i = 0; i < n; ++i) *out++ = digits[i];
    } else if (p < n) {
      for (int i = 0; i < p; ++i) *out++ = digits[i];
      *out++ = '.';
      for (int i = p; i < n; ++i) *out++ = digits[i];
    } else {
      for (int i = 0; i < n; ++i) *out++ = digits[i];
      for (int i = n; i < p; ++i) *out++ = '0';
    }
  }
  text.length = static_cast<size_t>(out - text.chars.data());
  return text;
}

}  // namespace talvexor
