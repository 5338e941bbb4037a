#include "console/power_of_ten.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "console/bit_cast.h"
#include "console/extended.h"
#include "support/extended_reference.h"

namespace talvexor {
namespace {

/// An index into a group of the table, from the arithmetic on exponents.
size_t Index(int i) {
  return static_cast<size_t>(i);
}

using support::ExtendedOf;
using support::ScaleByPowerOfTen;

// A non-negative whole number of any size, 32 bits per limb, lowest limb first.
class Natural {
 public:
  explicit Natural(uint32_t value) : limbs_{value} { Trim(); }

  static Natural PowerOfTen(int exponent) {
    Natural p(1);
    for (int i = 0; i < exponent; ++i) p.MultiplySmall(10);
    return p;
  }

  void MultiplySmall(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      const uint64_t product = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
  }

  void Double() { MultiplySmall(2); }

  /// this -= other; other must not be larger.
  void Subtract(const Natural& other) {
    int64_t borrow = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
      int64_t difference = int64_t{limbs_[i]} - borrow;
      if (i < other.limbs_.size()) difference -= other.limbs_[i];
      borrow = difference < 0 ? 1 : 0;
      limbs_[i] = static_cast<uint32_t>(difference + (borrow << 32));
    }
    Trim();
  }

  int Compare(const Natural& other) const {
    if (limbs_.size() != other.limbs_.size()) return limbs_.size() < other.limbs_.size() ? -1 : 1;
    for (size_t i = limbs_.size(); i-- > 0;) {
      if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  bool IsZero() const { return limbs_.size() == 1 && limbs_[0] == 0; }

  int BitLength() const {
    int top = 31;
    while (top > 0 && ((limbs_.back() >> top) & 1) == 0) --top;
    return static_cast<int>(limbs_.size() - 1) * 32 + top + 1;
  }

  bool Bit(int index) const {
    const size_t limb = static_cast<size_t>(index) / 32;
    return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1) != 0;
  }

 private:
  void Trim() {
    while (limbs_.size() > 1 && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<uint32_t> limbs_;
};

// An extended value as its fields, and whether it is the exact value it was rounded from.
struct RoundedExtended {
  uint64_t significand;
  int biased_exponent;
  bool exact;
};

// 64 significand bits, the rest rounded to nearest, ties to even; a carry out of the top bit
// renormalizes. `unbiased` is the power of two of the significand's leading bit.
RoundedExtended Round(uint64_t top64, bool half, bool below_half_nonzero, int unbiased) {
  const bool up = half && (below_half_nonzero || (top64 & 1) != 0);
  RoundedExtended r{top64, unbiased + 16383, !half && !below_half_nonzero};
  if (up) {
    ++r.significand;
    if (r.significand == 0) {
      r.significand = uint64_t{1} << 63;
      ++r.biased_exponent;
    }
  }
  return r;
}

// 10^m rounded to extended: its top 64 bits, the next bit and whether any lower bit is set.
RoundedExtended NearestToPowerOfTen(int m) {
  const Natural p = Natural::PowerOfTen(m);
  const int b = p.BitLength();
  uint64_t top64 = 0;
  for (int i = 0; i < 64; ++i) top64 = (top64 << 1) | (b - 1 - i >= 0 && p.Bit(b - 1 - i));
  const int cut = b - 65;  // the highest bit that is not kept
  bool half = cut >= 0 && p.Bit(cut);
  bool lower = false;
  for (int i = 0; i < cut; ++i) lower = lower || p.Bit(i);
  return Round(top64, half, lower, b - 1);
}

// 10^-m rounded to extended: with 2^(b-1) < 10^m < 2^b, the quotient 2^(b+63) / 10^m has 64
// bits; it comes from long division, one bit per step, and the remainder decides the rounding.
RoundedExtended NearestToReciprocalOfPowerOfTen(int m) {
  const Natural p = Natural::PowerOfTen(m);
  const int b = p.BitLength();
  Natural remainder(1);
  for (int i = 0; i < b - 1; ++i) remainder.Double();  // 2^(b-1), below 10^m
  uint64_t quotient = 0;
  for (int i = 0; i < 64; ++i) {
    remainder.Double();
    quotient <<= 1;
    if (remainder.Compare(p) >= 0) {
      remainder.Subtract(p);
      quotient |= 1;
    }
  }
  // The next quotient bit is set when 2 * remainder >= 10^m; the bits after it are not all
  // zero when that doubled remainder is not exactly 10^m.
  Natural doubled = remainder;
  doubled.Double();
  const int against_half = doubled.Compare(p);
  const bool half = against_half >= 0;
  const bool lower = half ? against_half > 0 : !remainder.IsZero();
  return Round(quotient, half, lower, -b);
}

struct Entry {
  int power;  // m for 10^m, -m for 10^-m
  Extended value;
};

std::vector<Entry> AllEntries() {
  std::vector<Entry> entries;
  for (const int sign : {1, -1}) {
    const PowerOfTenHalf& half = sign > 0 ? PowerOfTenTable.positive : PowerOfTenTable.negative;
    for (int a = 1; a <= 7; ++a) entries.push_back({sign * a, ExtendedOf(half.group0[Index(a)])});
    for (int a = 1; a <= 7; ++a)
      entries.push_back({sign * 8 * a, ExtendedOf(half.group1[Index(a)])});
    for (int a = 1; a <= 5; ++a)
      entries.push_back({sign * 64 * a, ExtendedOf(half.group2[Index(a)])});
  }
  return entries;
}

// Every entry of both halves is the exact power rounded to the nearest extended value, and
// the positive entries up to 10^24 are the exact powers.
TEST(PowerOfTenTable, EveryEntryIsTheNearestExtendedValue) {
  const std::vector<Entry> entries = AllEntries();
  ASSERT_EQ(entries.size(), 38u);
  for (const Entry& entry : entries) {
    SCOPED_TRACE(::testing::Message() << "10^" << entry.power);
    const RoundedExtended expected = entry.power > 0
                                         ? NearestToPowerOfTen(entry.power)
                                         : NearestToReciprocalOfPowerOfTen(-entry.power);
    const ExtendedBits bits = BitsOf(entry.value);
    EXPECT_EQ(bits.significand, expected.significand);
    EXPECT_EQ(bits.sign_exponent, expected.biased_exponent);
    EXPECT_EQ(expected.exact, entry.power > 0 && entry.power <= 24);
  }
}

// The integer model above, checked where the answer is known by hand: 10^3 = 1000 = 0x3E8,
// whose significand is 0xFA << 56 with the leading bit at 2^9; 0.1 is 0xCCCC...CCCD * 2^-67.
TEST(PowerOfTenTable, ModelAgreesWithKnownValues) {
  const RoundedExtended thousand = NearestToPowerOfTen(3);
  EXPECT_EQ(thousand.significand, 0xFA00000000000000u);
  EXPECT_EQ(thousand.biased_exponent, 16383 + 9);
  EXPECT_TRUE(thousand.exact);
  const RoundedExtended tenth = NearestToReciprocalOfPowerOfTen(1);
  EXPECT_EQ(tenth.significand, 0xCCCCCCCCCCCCCCCDu);
  EXPECT_EQ(tenth.biased_exponent, 0x3FFB);
  EXPECT_FALSE(tenth.exact);
}

// The product of two extended values rounded to nearest extended, ties to even, in integer
// arithmetic: a model of one step of the scaling.
Extended MultiplyRounded(Extended a, Extended b) {
  const ExtendedBits x = BitsOf(a);
  const ExtendedBits y = BitsOf(b);
  const unsigned __int128 product = static_cast<unsigned __int128>(x.significand) * y.significand;
  // The product of two significands in [2^63, 2^64) has its leading bit at 2^126 or 2^127.
  const int shift = (product >> 127) != 0 ? 64 : 63;
  const uint64_t top64 = static_cast<uint64_t>(product >> shift);
  const unsigned __int128 rest = product & ((static_cast<unsigned __int128>(1) << shift) - 1);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  const int unbiased = (x.sign_exponent & 0x7FFF) - 16383 + (y.sign_exponent & 0x7FFF) - 16383 +
                       (shift == 64 ? 1 : 0);
  const RoundedExtended r = Round(top64, rest >= half, (rest & (half - 1)) != 0, unbiased);
  const uint16_t sign = (x.sign_exponent ^ y.sign_exponent) & 0x8000;
  return ExtendedFromBits(
      {r.significand, static_cast<uint16_t>(sign | static_cast<uint16_t>(r.biased_exponent))});
}

// The scaling multiplies by the entries of the octal digits of |n|, lowest digit first, each
// product rounded: checked against the integer model for exponents that use one, two and three
// groups, in both halves, for operands whose products really round.
TEST(ScaleByPowerOfTen, RoundsEachProductInGroupOrder) {
  const Extended operands[] = {
      1.0,
      ExtendedFromBits({0xFFFFFFFFFFFFFFFFu, 16383}),  // 2 - 2^-63
      ExtendedFromBits({0xAAAAAAAAAAAAAAABu, 16382}),  // about 2/3
      ExtendedFromBits({0x8000000000000001u, 16383 + 20}),
      ExtendedFromBits({0xD6BF94D5E57A42BCu, 16383 - 24}),
      -ExtendedFromBits({0x9E3779B97F4A7C15u, 16383 + 3}),
  };
  const int exponents[] = {1,   7,  8,  9,  45, 63,  64,  65,  100, 127, 300,  320,
                           383, -1, -7, -8, -9, -39, -44, -63, -64, -65, -200, -383};
  for (const Extended x : operands) {
    for (const int n : exponents) {
      SCOPED_TRACE(::testing::Message()
                   << "n = " << n << ", x bits " << std::hex << BitsOf(x).significand);
      const PowerOfTenHalf& half = n > 0 ? PowerOfTenTable.positive : PowerOfTenTable.negative;
      const int m = n > 0 ? n : -n;
      Extended expected = x;
      if (m % 8 != 0) expected = MultiplyRounded(expected, ExtendedOf(half.group0[Index(m % 8)]));
      if (m / 8 % 8 != 0)
        expected = MultiplyRounded(expected, ExtendedOf(half.group1[Index(m / 8 % 8)]));
      if (m / 64 != 0) expected = MultiplyRounded(expected, ExtendedOf(half.group2[Index(m / 64)]));
      const Extended scaled = ScaleByPowerOfTen(x, n);
      EXPECT_EQ(BitsOf(scaled).significand, BitsOf(expected).significand);
      EXPECT_EQ(BitsOf(scaled).sign_exponent, BitsOf(expected).sign_exponent);
    }
  }
}

// The integer form of the scaling gives the hardware's result bit for bit, for every exponent.
TEST(ScaleMagnitudeByPowerOfTen, AgreesWithTheHardwareScaling) {
  const Extended operands[] = {
      1.0,
      ExtendedFromBits({0xFFFFFFFFFFFFFFFFu, 16383}),
      ExtendedFromBits({0xAAAAAAAAAAAAAAABu, 16382}),
      ExtendedFromBits({0x8000000000000001u, 16383 + 20}),
      ExtendedFromBits({0xC90FDAA22168C235u, 16383 - 140}),  // a subnormal single's range
      ExtendedFromBits({0xFFFFFF0000000000u, 16383 + 127}),  // the largest single
  };
  for (const Extended x : operands) {
    for (int n = kMinScaleExponent; n <= kMaxScaleExponent; ++n) {
      SCOPED_TRACE(::testing::Message()
                   << "n = " << n << ", x bits " << std::hex << BitsOf(x).significand);
      const ExtendedMagnitude scaled = ScaleMagnitudeByPowerOfTen(MagnitudeOf(x), n);
      const ExtendedBits expected = BitsOf(ScaleByPowerOfTen(x, n));
      ASSERT_EQ(scaled.significand, expected.significand);
      ASSERT_EQ(scaled.exponent, expected.sign_exponent - 16383);
    }
  }
}

// One product, ties included: an exact half goes to the even significand.
TEST(MultiplyToNearest, RoundsLikeTheHardware) {
  struct Row {
    uint64_t a;
    uint64_t b;
    uint64_t rounded;
  };
  constexpr Row kRows[] = {
      // 1.5 * (1 + 2^-63): exactly half way between 0xC000000000000001 and ...02.
      {0xC000000000000000u, 0x8000000000000001u, 0xC000000000000002u},
      // 1.5 * (1 + 3 * 2^-63): exactly half way between ...04 and ...05, down to the even one.
      {0xC000000000000000u, 0x8000000000000003u, 0xC000000000000004u},
      // 1.25 * (1 + 3 * 2^-63) = 1.25 + 3.75 * 2^-63: the rest 0.75 rounds up.
      {0xA000000000000000u, 0x8000000000000003u, 0xA000000000000004u},
      // (2 - 2^-63)^2 = 4 - 2^-61 + 2^-126: the leading bit at 2^127, rounded up to ...FF.
      {0xFFFFFFFFFFFFFFFFu, 0xFFFFFFFFFFFFFFFFu, 0xFFFFFFFFFFFFFFFEu},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.a << " * " << row.b);
    const ExtendedMagnitude product = MultiplyToNearest({row.a, 0}, {row.b, 0});
    const ExtendedBits hardware =
        BitsOf(ExtendedFromBits({row.a, 16383}) * ExtendedFromBits({row.b, 16383}));
    EXPECT_EQ(product.significand, row.rounded);
    EXPECT_EQ(product.significand, hardware.significand);
    EXPECT_EQ(product.exponent, hardware.sign_exponent - 16383);
  }
}

// The integer rounding to double gives the hardware's conversion bit for bit: normal values
// with rests below, at and above one half, the subnormal range down to zero, and the edge where
// the largest double gives way to the infinity.
TEST(RoundMagnitudeToDouble, AgreesWithTheHardwareConversion) {
  std::mt19937_64 random(1107);
  std::vector<uint64_t> significands = {
      0x8000000000000000u, 0xFFFFFFFFFFFFFFFFu, 0x8000000000000400u, 0x8000000000000C00u,
      0x80000000000003FFu, 0x8000000000000401u, 0xFFFFFFFFFFFFFC00u, 0xFFFFFFFFFFFFFBFFu,
  };
  for (int i = 0; i < 2000; ++i) significands.push_back(random() | 0x8000000000000000u);
  std::vector<int> exponents;
  for (int e = -1090; e <= -1010; ++e) exponents.push_back(e);
  for (int e = -200; e <= 200; e += 7) exponents.push_back(e);
  for (int e = 1015; e <= 1026; ++e) exponents.push_back(e);
  exponents.push_back(5000);
  for (const uint64_t significand : significands) {
    for (const int exponent : exponents) {
      SCOPED_TRACE(::testing::Message()
                   << std::hex << significand << std::dec << " * 2^" << exponent - 63);
      const Extended value =
          ExtendedFromBits({significand, static_cast<uint16_t>(exponent + 16383)});
      const double hardware = static_cast<double>(value);
      const double rounded = RoundMagnitudeToDouble({significand, exponent});
      ASSERT_EQ(talvexor::BitCast<uint64_t>(rounded), talvexor::BitCast<uint64_t>(hardware));
    }
  }
}

// Whole powers that extended precision holds exactly come out exact, and n = 0 leaves the
// operand as it is.
TEST(ScaleByPowerOfTen, ExactPowersAndTheZeroExponent) {
  unsigned __int128 power = 1;
  for (int n = 1; n <= 27; ++n) {
    power *= 10;
    SCOPED_TRACE(n);
    const Extended scaled = ScaleByPowerOfTen(1.0, n);
    // 10^n = 5^n * 2^n, and 5^n has at most 64 bits up to n = 27.
    const ExtendedBits bits = BitsOf(scaled);
    const int unbiased = bits.sign_exponent - 16383;
    const unsigned __int128 value =
        unbiased >= 63 ? static_cast<unsigned __int128>(bits.significand) << (unbiased - 63)
                       : bits.significand >> (63 - unbiased);
    EXPECT_EQ(static_cast<uint64_t>(value >> 64), static_cast<uint64_t>(power >> 64));
    EXPECT_EQ(static_cast<uint64_t>(value), static_cast<uint64_t>(power));
  }
  const Extended x = ExtendedFromBits({0xC90FDAA22168C235u, 16384});
  EXPECT_EQ(BitsOf(ScaleByPowerOfTen(x, 0)).significand, 0xC90FDAA22168C235u);
  EXPECT_EQ(BitsOf(ScaleByPowerOfTen(x, 0)).sign_exponent, 16384);
}

}  // namespace
}  // namespace talvexor
