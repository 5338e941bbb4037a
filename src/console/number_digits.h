// The digits of a single's magnitude, which both display routes are made from: the plain one
// (number_format.cpp, the definition of the display) and the fast one (number_format_fast.cpp).
#pragma once

#include <bit>
#include <cstdint>

#include "console/power_of_ten.h"

namespace talvexor::digits {

using Fraction72 = unsigned __int128;

/// The scale limit L = 1 - 922 * 2^-64: a scaled value at or above it would give a first digit
/// of ten once the rounding bias is added, so it is brought down by another factor of ten.
inline constexpr ExtendedMagnitude kScaleLimit = {0xFFFFFFFFFFFFFC66, -1};
/// The nearest extended value to one tenth, the same as the 10^-1 entry of the table.
inline constexpr ExtendedMagnitude kOneTenth = {0xCCCCCCCCCCCCCCCD, -4};

/// 922 units of 2^-64 as a 72-bit fraction: just under half a unit of the 16th decimal place
/// (half a unit is 922.34 such units), so the 16 digits cut below come out rounded.
inline constexpr Fraction72 kDigitBias = Fraction72{922} << 8;

/// The 72-bit fraction is kept as two 36-bit halves, so that multiplying it by ten takes two
/// plain 64-bit products and the carry between them.
inline constexpr uint64_t kHalfMask = (uint64_t{1} << 36) - 1;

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

/// The 16 digits of a nonzero magnitude as digit values 0 to 9, eight to a word with the
/// earlier digit in the lower byte, and the decimal exponent k of the scaled value: the
/// magnitude is 0.d1d2...d16 times 10^k.
struct SixteenDigits {
  uint64_t first;   ///< digits 1 to 8
  uint64_t second;  ///< digits 9 to 16
  int k;
};

// The products are formed in integer arithmetic on the significands (MultiplyToNearest),
// each rounded to nearest at 64 bits, so the digits are the same under any control word and
// the floating-point unit is not touched at all.
// With `all` false only the first eight digits are made; `second` is then 0.
[[gnu::always_inline]] inline SixteenDigits DigitsOfMagnitude(uint32_t magnitude_bits,
                                                              bool all = true) {
  // The decimal exponent k with x * 10^-k in [0.1, 1.07), from the biased exponent E and the
  // top 8 significand bits t of the extended form: 19728 / 65536 is log10(2) per binary place,
  // the other terms correct for the position within the binade.
  const ExtendedMagnitude x = WidenMagnitude(magnitude_bits);
  const int32_t biased = x.exponent + 16383;
  const int32_t top_byte = static_cast<int32_t>(x.significand >> 56);
  const int32_t estimate = 19728 * biased + 77 * (biased >> 8) + 154 * top_byte - 323162868;
  int k = estimate >> 16;  // floor(estimate / 65536)

  ExtendedMagnitude y = ScaleMagnitudeByPowerOfTen(x, -k);  // -k lies in -39 to 44
  if (y.exponent > kScaleLimit.exponent ||
      (y.exponent == kScaleLimit.exponent && y.significand >= kScaleLimit.significand)) {
    y = MultiplyToNearest(y, kOneTenth);
    ++k;
  }
  // 1/16 < y < 1 (exponent -4 to -1), so y * 2^72 is a whole number of at most 72 bits.
  const Fraction72 f = (Fraction72{y.significand} << (y.exponent + 9)) + kDigitBias;

  // 16 times: the fraction times ten, its whole part the next digit, its fraction kept.
  uint64_t high = static_cast<uint64_t>(f >> 36);
  uint64_t low = static_cast<uint64_t>(f) & kHalfMask;
  SixteenDigits digits = {0, 0, k};
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) digits.first |= TimesTen(high, low) << (8 * i);
  if (all) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) digits.second |= TimesTen(high, low) << (8 * i);
  }
  return digits;
}

/// The first eight of DigitsOfMagnitude's digits, the same bytes, made at once rather than one
/// after the other: the eight digits cut from the biased fraction are floor(f * 10^8 / 2^72),
/// which one product of 128 bits gives, and that number's digits come apart in parallel lanes
/// (4 and 4 in 32-bit lanes, then 2 and 2 in 16-bit ones, then 1 and 1 in bytes), each split a
/// product by a reciprocal exact for the lane's range.
[[gnu::always_inline]] inline SixteenDigits FirstEightDigitsOfMagnitude(uint32_t magnitude_bits) {
  const ExtendedMagnitude x = WidenMagnitude(magnitude_bits);
  const int32_t biased = x.exponent + 16383;
  const int32_t top_byte = static_cast<int32_t>(x.significand >> 56);
  const int32_t estimate = 19728 * biased + 77 * (biased >> 8) + 154 * top_byte - 323162868;
  int k = estimate >> 16;
  ExtendedMagnitude y = ScaleMagnitudeByPowerOfTen(x, -k);
  if (y.exponent > kScaleLimit.exponent ||
      (y.exponent == kScaleLimit.exponent && y.significand >= kScaleLimit.significand)) {
    y = MultiplyToNearest(y, kOneTenth);
    ++k;
  }
  const Fraction72 f = (Fraction72{y.significand} << (y.exponent + 9)) + kDigitBias;
  const auto n = static_cast<uint64_t>((f * 100000000u) >> 72);  // below 10^8
  // n = abcdefgh: abcd in the low lane, efgh in the high one (the text's order in memory).
  const uint64_t high4 = n / 10000;
  uint64_t v = high4 | ((n - high4 * 10000) << 32);
  // Each 32-bit lane below 10^4: its hundreds by * 10486 >> 20 (exact below 43699).
  const uint64_t high2 = ((v * 10486) >> 20) & 0x0000007F0000007F;
  v = high2 | ((v - high2 * 100) << 16);
  // Each 16-bit lane below 100: its tens by * 103 >> 10 (exact below 179).
  const uint64_t high1 = ((v * 103) >> 10) & 0x000F000F000F000F;
  v = high1 | ((v - high1 * 10) << 8);
  return {v, 0, k};
}

/// The number of digits up to the last that is not 0, 1 to 16 (the first digit never is 0).
inline int SignificantDigitCount(const SixteenDigits& digits) {
  return digits.second != 0 ? 16 - std::countl_zero(digits.second) / 8
                            : 8 - std::countl_zero(digits.first) / 8;
}

// The digit words are read and written as bytes in memory order.
static_assert(std::endian::native == std::endian::little);

/// Eight '0' characters.
inline constexpr uint64_t kZeroCharacters = 0x3030303030303030;

}  // namespace talvexor::digits
