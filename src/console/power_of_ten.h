// Scaling by powers of ten in extended precision, on the integer significands, for the number
// display and the number scanner of line input.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "console/bit_cast.h"
#include "console/extended.h"
#include "console/round_to_nearest.h"

namespace talvexor {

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
constexpr ExtendedMagnitude MultiplyToNearest(ExtendedMagnitude a, ExtendedMagnitude b) {
  using Product = unsigned __int128;
  const Product product = Product{a.significand} * b.significand;
  // Both significands lie in [2^63, 2^64), so the product's leading bit is bit 126 or 127;
  // it is moved to bit 127 and the low 64 bits decide the rounding.
  const auto high = static_cast<uint64_t>(product >> 64);
  const auto low = static_cast<uint64_t>(product);
  const bool carry = (high >> 63) != 0;
  uint64_t significand = carry ? high : (high << 1) | (low >> 63);
  const uint64_t rest = carry ? low : low << 1;
  significand += uint64_t{RoundsUpToNearestEven(rest, significand)};
  int exponent = a.exponent + b.exponent + static_cast<int>(carry);
  if (significand == 0) [[unlikely]] {  // rounded up past 2^64 - 1
    significand = uint64_t{1} << 63;
    ++exponent;
  }
  return {significand, exponent};
}

/// One half of the table of powers of ten: the entries for the three octal digits of an
/// exponent m = a0 + 8*a1 + 64*a2, each group indexed by its digit. The positive half holds
/// 10^a0, 10^(8*a1) and 10^(64*a2), the negative half their reciprocals; each entry is the
/// exact power rounded to the nearest extended value (ties to even), the positive ones up to
/// 10^24 exact. The digit 0's entry is exactly 1, whose product is the other factor unchanged.
struct PowerOfTenHalf {
  std::array<ExtendedMagnitude, 8> group0;  ///< 1, 10^±1 ... 10^±7
  std::array<ExtendedMagnitude, 8> group1;  ///< 1, 10^±8, 10^±16 ... 10^±56
  std::array<ExtendedMagnitude, 6> group2;  ///< 1, 10^±64, 10^±128 ... 10^±320
};

/// Both halves.
struct PowerOfTenTables {
  PowerOfTenHalf positive;
  PowerOfTenHalf negative;
};
extern const PowerOfTenTables PowerOfTenTable;

/// The exponents whose powers the table makes: |n| has at most three octal digits, the highest
/// at most 5.
inline constexpr int kMinScaleExponent = -383;
inline constexpr int kMaxScaleExponent = 383;

/// The three octal digits of |n|, lowest first: the table entries that 10^n is made of.
struct OctalDigits {
  unsigned low;     ///< group0
  unsigned middle;  ///< group1
  unsigned high;    ///< group2
};
constexpr OctalDigits OctalDigitsOf(int n) {
  const unsigned m = n > 0 ? static_cast<unsigned>(n) : static_cast<unsigned>(-n);
  return {m & 7, (m >> 3) & 7, m >> 6};
}

/// The half of the table that 10^n is made from.
inline const PowerOfTenHalf& HalfFor(int n) {
  return n > 0 ? PowerOfTenTable.positive : PowerOfTenTable.negative;
}

/// For each exponent n from -63 to 63, at [n + 63], the two entries that
/// ScaleMagnitudeByPowerOfTen multiplies by, in order (the digit 0's entry is exactly 1).
extern const std::array<std::array<ExtendedMagnitude, 2>, 127> PowerOfTenMagnitudePairs;

/// x * 10^n for a positive x and kMinScaleExponent <= n <= kMaxScaleExponent: x multiplied by
/// the table entries for the octal digits of |n|, lowest digit first, each product rounded to
/// nearest at 64 bits, as the extended products under the run's control word give them,
/// whatever the control word in force.
[[gnu::always_inline]] inline ExtendedMagnitude ScaleMagnitudeByPowerOfTen(ExtendedMagnitude x,
                                                                           int n) {
  // A digit 0 multiplies by exactly 1, which changes nothing: no branch on the digits.
  const PowerOfTenHalf& half = HalfFor(n);
  const OctalDigits digits = OctalDigitsOf(n);
  x = MultiplyToNearest(x, half.group0[digits.low]);
  x = MultiplyToNearest(x, half.group1[digits.middle]);
  if (digits.high != 0) [[unlikely]]
    x = MultiplyToNearest(x, half.group2[digits.high]);
  return x;
}

/// The double nearest a positive extended magnitude (ties to even; subnormal or zero below the
/// smallest normal double; the infinity from (2 - 2^-53) * 2^1023 on), as the conversion of the
/// extended value to double gives it, in integer arithmetic.
inline double RoundMagnitudeToDouble(ExtendedMagnitude x) {
  if (x.exponent >= -1022) [[likely]] {
    if (x.exponent > 1023) return std::numeric_limits<double>::infinity();
    // The 11 low bits that a normal double has no room for decide. Adding q, which holds the
    // leading bit, carries into the exponent field, also when q rounded up to 2^53.
    const uint64_t q = x.significand >> 11;
    const uint64_t up = uint64_t{RoundsUpToNearestEven(x.significand << 53, q)};
    // Past the largest double the bits are those of the infinity already.
    return BitCast<double>((static_cast<uint64_t>(x.exponent + 1022) << 52) + q + up);
  }
  // Below 2^-1022 the last place stays 2^-1074: more low bits go. A q that rounds up to 2^52
  // is the smallest normal double's bit pattern.
  const int shift = 11 + (-1022 - x.exponent);
  if (shift > 64) return 0.0;
  if (shift == 64) return x.significand > (uint64_t{1} << 63) ? 0x1p-1074 : 0.0;
  const uint64_t q = x.significand >> shift;
  return BitCast<double>(q + uint64_t{RoundsUpToNearestEven(x.significand << (64 - shift), q)});
}

}  // namespace talvexor
