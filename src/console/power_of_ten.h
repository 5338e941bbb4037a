// Scaling by powers of ten in extended precision, for the number display and the number
// scanner of line input.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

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
  const auto high = static_cast<uint64_t>(product >> 64);
  const auto low = static_cast<uint64_t>(product);
  const bool carry = (high >> 63) != 0;
  uint64_t significand = carry ? high : (high << 1) | (low >> 63);
  const uint64_t rest = carry ? low : low << 1;
  // Up when the rest is over one half, or exactly one half and the significand odd: exactly
  // when rest + (2^63 - 1) + (significand & 1) carries out of 64 bits. No branch on the rest,
  // which is as good as random.
  uint64_t ignored;
  significand += static_cast<uint64_t>(
      __builtin_add_overflow(rest, (uint64_t{1} << 63) - 1 + (significand & 1), &ignored));
  int exponent = a.exponent + b.exponent + static_cast<int>(carry);
  if (significand == 0) [[unlikely]] {  // rounded up past 2^64 - 1
    significand = uint64_t{1} << 63;
    ++exponent;
  }
  return {significand, exponent};
}

/// The table's entries as magnitudes, for the integer form of the scaling, each group led by
/// the entry of the digit 0: exactly 1, whose product is the other factor unchanged.
struct PowerOfTenMagnitudeHalf {
  std::array<ExtendedMagnitude, 8> group0;
  std::array<ExtendedMagnitude, 8> group1;
  std::array<ExtendedMagnitude, 6> group2;
};
struct PowerOfTenMagnitudeTables {
  PowerOfTenMagnitudeHalf positive;
  PowerOfTenMagnitudeHalf negative;
};
extern const PowerOfTenMagnitudeTables PowerOfTenMagnitudeTable;

/// For each exponent n from -63 to 63, at [n + 63], the two entries that
/// ScaleMagnitudeByPowerOfTen multiplies by, in order (the digit 0's entry is exactly 1).
extern const std::array<std::array<ExtendedMagnitude, 2>, 127> PowerOfTenMagnitudePairs;

/// ScaleByPowerOfTen of a positive value in integer arithmetic: the same table entries in the
/// same order, each product rounded to nearest at 64 bits, so the result is the one the
/// run's control word gives, whatever the control word in force.
[[gnu::always_inline]] inline ExtendedMagnitude ScaleMagnitudeByPowerOfTen(ExtendedMagnitude x,
                                                                           int n) {
  // A digit 0 multiplies by exactly 1, which changes nothing: no branch on the digits.
  const PowerOfTenMagnitudeHalf& half =
      n > 0 ? PowerOfTenMagnitudeTable.positive : PowerOfTenMagnitudeTable.negative;
  const unsigned m = n > 0 ? static_cast<unsigned>(n) : static_cast<unsigned>(-n);
  x = MultiplyToNearest(x, half.group0[m & 7]);
  x = MultiplyToNearest(x, half.group1[(m >> 3) & 7]);
  if (m >= 64) [[unlikely]]
    x = MultiplyToNearest(x, half.group2[m >> 6]);
  return x;
}

/// The double nearest a positive extended magnitude (ties to even; subnormal or zero below the
/// smallest normal double; the infinity from (2 - 2^-53) * 2^1023 on), as the conversion of the
/// extended value to double gives it, in integer arithmetic.
inline double RoundMagnitudeToDouble(ExtendedMagnitude x) {
  uint64_t ignored;
  if (x.exponent >= -1022) [[likely]] {
    if (x.exponent > 1023) return std::numeric_limits<double>::infinity();
    // The 11 low bits that a normal double has no room for decide, half to even, as in
    // MultiplyToNearest. Adding q, which holds the leading bit, carries into the exponent
    // field, also when q rounded up to 2^53.
    const uint64_t q = x.significand >> 11;
    const uint64_t rest = x.significand << 53;
    const uint64_t up = static_cast<uint64_t>(
        __builtin_add_overflow(rest, (uint64_t{1} << 63) - 1 + (q & 1), &ignored));
    // Past the largest double the bits are those of the infinity already.
    return std::bit_cast<double>((static_cast<uint64_t>(x.exponent + 1022) << 52) + q + up);
  }
  // Below 2^-1022 the last place stays 2^-1074: more low bits go. A q that rounds up to 2^52
  // is the smallest normal double's bit pattern.
  const int shift = 11 + (-1022 - x.exponent);
  if (shift > 64) return 0.0;
  if (shift == 64) return x.significand > (uint64_t{1} << 63) ? 0x1p-1074 : 0.0;
  const uint64_t q = x.significand >> shift;
  const uint64_t rest = x.significand << (64 - shift);
  const uint64_t up = static_cast<uint64_t>(
      __builtin_add_overflow(rest, (uint64_t{1} << 63) - 1 + (q & 1), &ignored));
  return std::bit_cast<double>(q + up);
}

}  // namespace talvexor
