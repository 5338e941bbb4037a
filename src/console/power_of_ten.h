// Scaling by powers of ten in extended precision, for the number display and the number
// scanner of line input.
#pragma once

#include <array>
#include <cstdint>

#include "console/extended.h"

namespace talvexor {

/// One half of the table of powers of ten: the entries for the three octal digits a0, a1, a2
/// of an exponent m = a0 + 8*a1 + 64*a2. The positive half holds 10^a0, 10^(8*a1) and
/// 10^(64*a2); the negative half their reciprocals. Entry [a - 1] belongs to the digit a.
struct PowerOfTenHalf {
  std::array<Extended, 7> group0;  ///< 10^±1 ... 10^±7
  std::array<Extended, 7> group1;  ///< 10^±8, 10^±16 ... 10^±56
  std::array<Extended, 5> group2;  ///< 10^±64, 10^±128 ... 10^±320
};

/// Both halves.
struct PowerOfTenTables {
  PowerOfTenHalf positive;
  PowerOfTenHalf negative;
};

/// Every entry is the exact power of ten rounded to the nearest extended value (ties to even);
/// the positive entries up to 10^24 are exact.
extern const PowerOfTenTables PowerOfTenTable;

/// The smallest and largest exponent that ScaleByPowerOfTen takes.
inline constexpr int kMinScaleExponent = -383;
inline constexpr int kMaxScaleExponent = 383;

/// x * 10^n for kMinScaleExponent <= n <= kMaxScaleExponent: x multiplied by the table entries
/// for the octal digits of |n|, lowest digit first, each product rounded to nearest extended.
/// At most three multiplications; n = 0 gives x unchanged. Runs under the current control
/// word (the run's: 64-bit significand, round to nearest).
Extended ScaleByPowerOfTen(Extended x, int n);

/// A positive extended value as its fields: the 64-bit significand with its leading bit set,
/// and the power of two of that leading bit. The value is significand * 2^(exponent - 63).
struct ExtendedMagnitude {
  uint64_t significand;
  int exponent;
};

/// The fields of a positive extended value.
inline ExtendedMagnitude MagnitudeOf(Extended value) {
  const ExtendedBits bits = BitsOf(value);
  return {bits.significand, (bits.sign_exponent & 0x7FFF) - 16383};
}

/// The product, rounded to nearest extended (ties to even), in integer arithmetic.
inline ExtendedMagnitude MultiplyToNearest(ExtendedMagnitude a, ExtendedMagnitude b) {
  using Product = unsigned __int128;
  const Product product = Product{a.significand} * b.significand;
  // Both significands lie in [2^63, 2^64), so the product's leading bit is bit 126 or 127;
  // it is moved to bit 127 and the low 64 bits decide the rounding.
  const int carry = static_cast<int>(product >> 127);
  const Product aligned = product << (1 - carry);
  uint64_t significand = static_cast<uint64_t>(aligned >> 64);
  const uint64_t rest = static_cast<uint64_t>(aligned);
  constexpr uint64_t kHalf = uint64_t{1} << 63;
  // Up when the rest is over one half, or exactly one half and the significand odd; written
  // without branches, since the rest is as good as random.
  significand += static_cast<uint64_t>(rest > kHalf) |
                 (static_cast<uint64_t>(rest == kHalf) & significand & 1);
  int exponent = a.exponent + b.exponent + carry;
  if (significand == 0) {  // rounded up past 2^64 - 1
    significand = kHalf;
    ++exponent;
  }
  return {significand, exponent};
}

/// ScaleByPowerOfTen of a positive value in integer arithmetic: the same table entries in the
/// same order, each product rounded to nearest at 64 bits, so the result is the one the
/// run's control word gives, whatever the control word in force.
inline ExtendedMagnitude ScaleMagnitudeByPowerOfTen(ExtendedMagnitude x, int n) {
  if (n == 0) return x;
  const PowerOfTenHalf& half = n > 0 ? PowerOfTenTable.positive : PowerOfTenTable.negative;
  const unsigned m = n > 0 ? static_cast<unsigned>(n) : static_cast<unsigned>(-n);
  const unsigned a0 = m & 7;
  const unsigned a1 = (m >> 3) & 7;
  const unsigned a2 = m >> 6;
  if (a0 != 0) x = MultiplyToNearest(x, MagnitudeOf(half.group0[a0 - 1]));
  if (a1 != 0) x = MultiplyToNearest(x, MagnitudeOf(half.group1[a1 - 1]));
  if (a2 != 0) x = MultiplyToNearest(x, MagnitudeOf(half.group2[a2 - 1]));
  return x;
}

}  // namespace talvexor
