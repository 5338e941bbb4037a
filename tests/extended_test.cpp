// The arithmetic layer: rounding to single and double on store (ties to even, the overflow
// bounds, subnormals), Floor, Divide and the run's control word. Values are written as hex
// literals so that every case sits exactly on the boundary it names.
#include "console/extended.h"
#include "extended_literal.h"
#include "machine/float_control.h"
#include "support/extended_reference.h"
#include "support/float_control_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "console/bit_cast.h"

namespace talvexor {
namespace {

using support::RoundToDouble;
using support::StoreDouble;

using testing::operator""_x;

uint32_t Bits(float value) {
  return talvexor::BitCast<uint32_t>(value);
}
uint64_t Bits(double value) {
  return talvexor::BitCast<uint64_t>(value);
}

TEST(StoreSingle, RoundsToNearestTiesToEven) {
  const struct {
    Extended value;
    float stored;
  } cases[] = {
      {0x1.000001p0_x, 1.0f},                         // half an ulp above 1: down to even
      {0x1.000003p0_x, 0x1.000004p0f},                // half an ulp above odd: up to even
      {0x1.0000010000000002p0_x, 0x1.000002p0f},      // just past the tie: up
      {-0x1.000003p0_x, -0x1.000004p0f},              // the sign plays no part
      {0x1p-150_x, 0.0f},                             // half the smallest subnormal: to 0
      {0x1.8p-150_x, 0x1p-149f},                      // more than half: the smallest subnormal
      {-0x1p-151_x, -0.0f},                           // a negative underflow keeps its sign
      {0x1.fffffefffffffffep127_x, 0x1.fffffep127f},  // just below the bound: the largest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(Bits(StoreSingle(c.value)), Bits(c.stored));
    ASSERT_TRUE(RoundToSingle(c.value).has_value());
    EXPECT_EQ(Bits(*RoundToSingle(c.value)), Bits(c.stored));
  }
}

// From 2^128 - 2^103 on (the tie above the largest single, which rounds to even: up) there is
// no single: the store is the overflow error, with the place of the store as its address.
TEST(StoreSingle, BeyondTheLargestSingleIsTheOverflowError) {
  for (const Extended value : {0x1.ffffffp127_x, -0x1.ffffffp127_x, 0x1p128_x, 0x1p16000_x}) {
    SCOPED_TRACE(static_cast<double>(value));
    EXPECT_FALSE(RoundToSingle(value).has_value());
    try {
      StoreSingle(value);
      ADD_FAILURE() << "no overflow";
    } catch (const FloatingPointTrap& trap) {
      EXPECT_EQ(trap.error, kErrorOverflow);
      EXPECT_NE(trap.return_point, nullptr);
    }
  }
}

TEST(StoreDouble, RoundsTiesToEvenAndTrapsBeyondTheLargestDouble) {
  EXPECT_EQ(Bits(StoreDouble(0x1.00000000000008p0_x)), Bits(1.0));
  EXPECT_EQ(Bits(StoreDouble(0x1.00000000000018p0_x)), Bits(0x1.0000000000002p0));
  EXPECT_EQ(Bits(StoreDouble(0x1.fffffffffffff7fep1023_x)), Bits(0x1.fffffffffffffp1023));
  EXPECT_FALSE(RoundToDouble(0x1.fffffffffffff8p1023_x).has_value());
  for (const Extended value : {0x1.fffffffffffff8p1023_x, -0x1p1024_x}) {
    try {
      StoreDouble(value);
      ADD_FAILURE() << "no overflow for " << static_cast<double>(value / 2);
    } catch (const FloatingPointTrap& trap) {
      EXPECT_EQ(trap.error, kErrorOverflow);
    }
  }
}

TEST(Floor, RoundsTowardMinusInfinityWithoutLosingBits) {
  const struct {
    Extended value, floor;
  } cases[] = {
      {2.5, 2},
      {-0.5, -1},
      {-0x1p-40_x, -1},
      {0x1.0000000000000002p62_x, 0x1p62_x},
      {-3, -3},
      {0x1.8p0_x, 1},
      {0x1.fffffffffffffffep63_x, 0x1.fffffffffffffffep63_x},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Floor(c.value), c.floor) << static_cast<double>(c.value);
  }
}

TEST(Divide, QuotientInExtendedAndZeroDivisorIsError11) {
  EXPECT_EQ(Divide(7, 2), 3.5);
  // 1/3 rounded to 64 bits: 0xAAAA...AAAB * 2^-65, which no double holds.
  EXPECT_EQ(Divide(1, 3), 0xAAAAAAAAAAAAAAABp-65_x);
  try {
    Divide(1, 0);
    ADD_FAILURE() << "no trap";
  } catch (const FloatingPointTrap& trap) {
    EXPECT_EQ(trap.error, kErrorDivisionByZero);
  }
}

// The faults that the run's setting traps, found where a value is divided or stored: a
// division by zero (error 11); the invalid operations 0/0 and inf/inf, an overflow beyond the
// extended range, and the infinity or NaN that such an operation left behind (error 6).
TEST(Traps, DivisionsAndStoresOfWhatTheSettingTraps) {
  const Extended largest = ExtendedFromBits({~uint64_t{0}, 0x7FFE});
  const Extended infinity = largest * 2;
  const Extended nan = infinity - infinity;
  const struct {
    const char* what;
    std::function<void()> operation;
    uint16_t error;
  } cases[] = {
      {"1/0", [] { Divide(1, 0); }, kErrorDivisionByZero},
      {"-3/-0",
       [] {
         Divide(-3, -ExtendedFromBits({0, 0}));
       },
       kErrorDivisionByZero},
      {"0/0", [] { Divide(0, 0); }, kErrorOverflow},
      {"inf/inf", [&] { Divide(infinity, infinity); }, kErrorOverflow},
      {"a NaN dividend", [&] { Divide(nan, 3); }, kErrorOverflow},
      {"an infinite divisor", [&] { Divide(1, infinity); }, kErrorOverflow},
      {"a quotient beyond the range", [&] { Divide(largest, 0x1p-10_x); }, kErrorOverflow},
      {"a NaN stored as a single", [&] { StoreSingle(nan); }, kErrorOverflow},
      {"a NaN stored as a double", [&] { StoreDouble(nan); }, kErrorOverflow},
      {"an infinity stored", [&] { StoreSingle(-infinity); }, kErrorOverflow},
  };
  for (const auto& c : cases) {
    try {
      c.operation();
      ADD_FAILURE() << c.what << ": no trap";
    } catch (const FloatingPointTrap& trap) {
      EXPECT_EQ(trap.error, c.error) << c.what;
      EXPECT_NE(trap.return_point, nullptr) << c.what;
    }
  }
  EXPECT_FALSE(RoundToSingle(nan).has_value());
  EXPECT_FALSE(RoundToDouble(infinity).has_value());
  // The smallest quotients are no fault: they become subnormal or zero.
  EXPECT_EQ(BitsOf(Divide(ExtendedFromBits({uint64_t{1} << 63, 1}), 4)).significand,
            uint64_t{1} << 61);
  EXPECT_EQ(Divide(ExtendedFromBits({1, 0}), 0x1p10_x), 0);
}

TEST(FloatControlWord, RunSettingIsExtendedPrecisionRoundToNearest) {
  if (!support::HasFloatControlWord()) GTEST_SKIP() << "no x87 control word on this processor";
  const uint16_t before = support::ReadFloatControlWord();
  machine::LoadFloatControlWord(0x007F);  // 24-bit precision, to nearest
  SetFloatControlWord();
  const uint16_t control = support::ReadFloatControlWord();
  machine::LoadFloatControlWord(before);
  EXPECT_EQ((control >> 8) & 3, 3) << "64-bit significand";
  EXPECT_EQ((control >> 10) & 3, 0) << "round to nearest";
  EXPECT_EQ(control & 0x3F, 0x3F) << "faults are found where values are stored, not trapped";
}

}  // namespace
}  // namespace talvexor
