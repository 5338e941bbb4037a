// The software extended type on its own, on every processor: the rounding ties, the bounds of
// the format and of single and double, subnormals, the infinities and NaNs, Floor, the
// conversions and the comparisons, each case worked out by hand. (Where the x87 unit exists,
// soft_extended_differential_test compares the two over millions of operands.)
#include "console/soft_extended.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "console/bit_cast.h"

namespace talvexor {
namespace {

// Bit 63 is the explicit leading bit of the significand. A finite value is significand *
// 2^(exponent field - 0x3FFF - 63), so with this bit alone the significand stands for 1.0, and at
// exponent field kOne the lowest bit is worth 2^-63.
constexpr uint64_t kLead = uint64_t{1} << 63;
constexpr uint16_t kOne = 0x3FFF;  // the biased exponent of 1

// Takes the fields in the order Show prints them, the reverse of FromFields. Bit 15 of the first
// argument is the sign and the rest the biased exponent: X(0x8000 | (kOne + 2),
// 0xE000000000000000) is -(1.75 * 2^2) = -7.
constexpr SoftExtended X(uint16_t sign_exponent, uint64_t significand) {
  return SoftExtended::FromFields(significand, sign_exponent);
}

// Comparing this text rather than the values makes the checks bit for bit: -0 differs from +0, and
// a NaN matches itself, which == would deny. A failure then also prints both fields in hex. The
// text takes 21 characters and a terminator, so it fits the buffer.
std::string Show(SoftExtended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", x.sign_exponent(),
                static_cast<unsigned long long>(x.significand()));
  return text;
}

// The result expected of an invalid operation such as 0/0: sign set, exponent all ones, and of the
// significand just the leading bit and the quiet bit, bit 62.
constexpr SoftExtended kDefaultNaN = X(0xFFFF, 0xC000000000000000);
constexpr SoftExtended kInfinity = X(0x7FFF, kLead);
constexpr SoftExtended kLargest = X(0x7FFE, ~uint64_t{0});
constexpr SoftExtended kSmallestNormal = X(0x0001, kLead);
// Exponent field 0 has the same scale as field 1, so this is 2^-16382 * 2^-63 = 2^-16445.
constexpr SoftExtended kSmallestSubnormal = X(0x0000, 1);

enum class Op : char { kAdd = '+', kSub = '-', kMul = '*', kDiv = '/' };

SoftExtended Apply(Op op, SoftExtended a, SoftExtended b) {
  switch (op) {
    case Op::kAdd:
      return a + b;
    case Op::kSub:
      return a - b;
    case Op::kMul:
      return a * b;
    case Op::kDiv:
      return a / b;
  }
  // Reached just for a value outside the four enumerators; it gives every path a return value.
  return {};
}

// One operation and the result it must give, bit for bit.
struct ArithmeticCase {
  const char* what;
  SoftExtended a;
  Op op;
  SoftExtended b;
  SoftExtended result;
};

// The array is taken by reference so that N is deduced from the table. EXPECT_EQ does not stop at
// a mismatch, so the remaining cases still run, and c.what names the one that failed.
template <size_t N>
void ExpectResults(const ArithmeticCase (&cases)[N]) {
  for (const ArithmeticCase& c : cases) {
    EXPECT_EQ(Show(Apply(c.op, c.a, c.b)), Show(c.result)) << c.what;
  }
}

TEST(SoftExtended, ArithmeticRoundsToNearestTiesToEven) {
  // At 1 the last bit is worth 2^-63, so adding 2^-64 is an exact tie. Below 1 the spacing halves,
  // which moves the tie for subtraction to 2^-65. In the first product, 1.5 * (1 + 3 * 2^-63) is
  // 1.5 + 4.5 * 2^-63, and the tie between 4 and 5 goes to 4. The square is 4 - 2^-61 + 2^-126,
  // whose last term is too small to count.
  const ArithmeticCase cases[] = {
      {"a tie at an even significand stays", X(kOne, kLead), Op::kAdd, X(kOne - 64, kLead),
       X(kOne, kLead)},
      {"a tie at an odd significand goes up", X(kOne, kLead | 1), Op::kAdd, X(kOne - 64, kLead),
       X(kOne, kLead | 2)},
      {"just past the tie goes up", X(kOne, kLead), Op::kAdd, X(kOne - 64, kLead | 1),
       X(kOne, kLead | 1)},
      {"the carry out of the significand", X(kOne, ~uint64_t{0}), Op::kAdd, X(kOne - 64, kLead),
       X(kOne + 1, kLead)},
      {"cancellation is exact", X(kOne, kLead | 1), Op::kSub, X(kOne, kLead), X(kOne - 63, kLead)},
      {"1 - 2^-65, a tie below a power of two, goes to the even 1", X(kOne, kLead), Op::kSub,
       X(kOne - 65, kLead), X(kOne, kLead)},
      {"1 - 2^-65 - 2^-128, past that tie, goes down", X(kOne, kLead), Op::kSub,
       X(kOne - 65, kLead | 1), X(kOne - 1, ~uint64_t{0})},
      {"a far smaller operand leaves the larger", X(kOne, kLead), Op::kSub, X(kOne - 200, kLead),
       X(kOne, kLead)},
      {"x - x is +0", X(kOne, 0xC90FDAA22168C235), Op::kSub, X(kOne, 0xC90FDAA22168C235), X(0, 0)},
      {"-0 + -0 is -0", X(0x8000, 0), Op::kAdd, X(0x8000, 0), X(0x8000, 0)},
      {"+0 + -0 is +0", X(0, 0), Op::kAdd, X(0x8000, 0), X(0, 0)},
      {"a product tie goes to even", X(kOne, 0xC000000000000000), Op::kMul,
       X(kOne, 0x8000000000000003), X(kOne, 0xC000000000000004)},
      {"a product tie at an odd significand goes up", X(kOne, 0xC000000000000000), Op::kMul,
       X(kOne, 0x8000000000000001), X(kOne, 0xC000000000000002)},
      {"(2 - 2^-63)^2", X(kOne, ~uint64_t{0}), Op::kMul, X(kOne, ~uint64_t{0}),
       X(kOne + 1, 0xFFFFFFFFFFFFFFFE)},
      {"1/3", X(kOne, kLead), Op::kDiv, X(kOne + 1, 0xC000000000000000),
       X(kOne - 2, 0xAAAAAAAAAAAAAAAB)},
      {"2/3", X(kOne + 1, kLead), Op::kDiv, X(kOne + 1, 0xC000000000000000),
       X(kOne - 1, 0xAAAAAAAAAAAAAAAB)},
      {"-7/2", X(0x8000 | (kOne + 2), 0xE000000000000000), Op::kDiv, X(kOne + 1, kLead),
       X(0x8000 | (kOne + 1), 0xE000000000000000)},
  };
  ExpectResults(cases);
}

TEST(SoftExtended, SubnormalsOverflowAndTheSpecialValues) {
  // Below the normals the spacing is fixed, so a result is shifted to exponent field 1 before it
  // is rounded. In the second case the exponent comes to 16 - 30 = -14, a right shift of 15, which
  // turns 0xC000000000000001 into 0x0001800000000000 and a remainder far below half. The addend
  // that leaves kLargest unchanged is just under half of its last bit; a full half would tie and
  // carry to the infinity.
  const ArithmeticCase cases[] = {
      {"half the smallest normal is subnormal", kSmallestNormal, Op::kDiv, 2,
       X(0, 0x4000000000000000)},
      {"a subnormal product rounds on the subnormal grid", X(0x0010, 0xC000000000000001), Op::kMul,
       X(kOne - 30, kLead), X(0, 0x0001800000000000)},
      {"half the smallest subnormal is a tie to 0", kSmallestSubnormal, Op::kDiv, 2, X(0, 0)},
      {"three halves of it a tie to 2", X(0, 3), Op::kDiv, 2, X(0, 2)},
      {"a subnormal sum carrying into the normals", X(0, 0x7FFFFFFFFFFFFFFF), Op::kAdd,
       kSmallestSubnormal, kSmallestNormal},
      {"far below the smallest subnormal: a signed 0", X(0x8001, kLead), Op::kMul,
       X(kOne - 200, kLead), X(0x8000, 0)},
      {"beyond the largest value: the infinity", kLargest, Op::kAdd, kLargest, kInfinity},
      {"the largest value stays below the rounding bound", kLargest, Op::kAdd,
       X(0x7FFE - 65, ~uint64_t{0}), kLargest},
      {"division by zero: the infinity", -SoftExtended(5), Op::kDiv, 0, -kInfinity},
      {"0/0 is invalid", 0, Op::kDiv, 0, kDefaultNaN},
      {"inf - inf is invalid", kInfinity, Op::kSub, kInfinity, kDefaultNaN},
      {"0 * inf is invalid", 0, Op::kMul, -kInfinity, kDefaultNaN},
      {"x / inf is 0", -SoftExtended(3), Op::kDiv, kInfinity, X(0x8000, 0)},
      {"a quiet NaN passes through", X(0x7FFF, 0xC000000000001234), Op::kAdd, 1,
       X(0x7FFF, 0xC000000000001234)},
      {"a signalling NaN comes out quiet", 1, Op::kMul, X(0xFFFF, 0x8000000000000001),
       X(0xFFFF, 0xC000000000000001)},
      {"of two NaNs the larger significand", X(0x7FFF, 0xC000000000000001), Op::kSub,
       X(0xFFFF, 0xC000000000000002), X(0xFFFF, 0xC000000000000002)},
      {"of two equal NaNs the positive one", X(0xFFFF, 0xC000000000000001), Op::kAdd,
       X(0x7FFF, 0xC000000000000001), X(0x7FFF, 0xC000000000000001)},
      {"an unnormal is an invalid operand", X(kOne, 0x4000000000000000), Op::kAdd, 1, kDefaultNaN},
      {"a pseudo-denormal counts as the smallest normal", X(0, kLead), Op::kMul, 1,
       kSmallestNormal},
  };
  ExpectResults(cases);
}

TEST(SoftExtended, FloorRoundsTowardMinusInfinity) {
  // Cutting off the fraction is right for positive values; a negative value with any fraction must
  // also go one further from zero. For -(2 - 2^-63) the cut leaves 1, and the step makes it 2,
  // which needs a higher exponent. From kOne + 63 up the lowest bit is worth at least 1, so no
  // fraction is left to cut.
  const struct {
    SoftExtended value;
    SoftExtended floor;
  } cases[] = {
      {2.5, 2},
      {-2.5, -3},
      {-0.5, -1},
      {0.75, 0},
      {X(0x8000, 0), X(0x8000, 0)},                    // -0 stays -0
      {-kSmallestSubnormal, -1},                       // the least negative value
      {X(0x8000 | kOne, ~uint64_t{0}), -2},            // -(2 - 2^-63): the carry to the next power
      {X(kOne + 62, kLead | 1), X(kOne + 62, kLead)},  // 2^62 + 1/2
      {X(kOne + 63, ~uint64_t{0}), X(kOne + 63, ~uint64_t{0})},  // already whole
      {-SoftExtended(int64_t{1} << 40), -SoftExtended(int64_t{1} << 40)},
      {kInfinity, kInfinity},
      {X(0x7FFF, 0x8000000000000005), X(0x7FFF, 0xC000000000000005)},  // NaN made quiet
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(SoftExtended::Floor(c.value)), Show(c.floor)) << Show(c.value);
  }
}

TEST(SoftExtended, ConversionsToSingleAndDouble) {
  // The single must be rounded straight from the extended value, not by way of the double. The two
  // cases around the single overflow bound share one double, yet one gives the largest single and
  // the other the infinity. Likewise -(2^-150 + 2^-213) rounds to the double -2^-150, from which a
  // second rounding would tie to -0 instead of giving 0x80000001.
  const struct {
    SoftExtended value;
    uint32_t single;
    uint64_t dbl;
  } cases[] = {
      {1, 0x3F800000, 0x3FF0000000000000},
      {X(kOne, kLead | (kLead >> 24)), 0x3F800000, 0x3FF0000010000000},  // single tie: even
      {X(kOne, kLead | (kLead >> 23) | (kLead >> 24)), 0x3F800002, 0x3FF0000030000000},
      {X(kOne, kLead | (kLead >> 53)), 0x3F800000, 0x3FF0000000000000},      // double tie
      {X(kOne, kLead | (kLead >> 53) | 1), 0x3F800000, 0x3FF0000000000001},  // past it
      {X(kOne + 127, 0xFFFFFF7FFFFFFFFF), 0x7F7FFFFF, 0x47EFFFFFF0000000},   // below the bound
      {X(kOne + 127, 0xFFFFFF8000000000), 0x7F800000, 0x47EFFFFFF0000000},   // the bound
      {X(kOne - 149, kLead), 0x00000001, 0x36A0000000000000},  // the smallest subnormal
      {X(kOne - 150, kLead), 0x00000000, 0x3690000000000000},  // its half: a tie to 0
      {X(0x8000 | (kOne - 150), kLead | 1), 0x80000001, 0xB690000000000000},
      {X(kOne - 127, ~uint64_t{0}), 0x00800000, 0x3810000000000000},  // rounds up to normal
      {X(kOne + 1023, ~uint64_t{0}), 0x7F800000, 0x7FF0000000000000},
      {X(kOne - 1075, kLead), 0, 0},  // half the smallest double
      {X(kOne - 1075, kLead | 1), 0, 1},
      {X(0xFFFF, 0xC000000000000000), 0xFFC00000, 0xFFF8000000000000},
      {X(0x7FFF, 0x8000000000000001 | (uint64_t{1} << 40)), 0x7FC00001,
       0x7FF8000020000000},  // a signalling NaN, quiet and cut to the target's payload
  };
  for (const auto& c : cases) {
    // Comparing bit patterns checks the sign of a zero and the payload of a NaN, and lets the NaN
    // cases match, which a floating comparison would not.
    EXPECT_EQ(talvexor::BitCast<uint32_t>(static_cast<float>(c.value)), c.single) << Show(c.value);
    EXPECT_EQ(talvexor::BitCast<uint64_t>(static_cast<double>(c.value)), c.dbl) << Show(c.value);
  }
}

TEST(SoftExtended, ExactConversionsFromSingleDoubleAndIntegers) {
  // The 24 significant bits of 0.1f move to the top of the significand and zeros fill the rest.
  // The double on the next line keeps its own 53 bits, so the two results differ.
  EXPECT_EQ(Show(SoftExtended(0.1f)), Show(X(kOne - 4, 0xCCCCCD0000000000)));
  EXPECT_EQ(Show(SoftExtended(0.1)), Show(X(kOne - 4, 0xCCCCCCCCCCCCD000)));
  // This is -2^-149, a subnormal single. The wider exponent range makes it a normal value here, so
  // its one set bit has to be shifted up to bit 63 and the exponent lowered to match.
  EXPECT_EQ(Show(SoftExtended(talvexor::BitCast<float>(0x80000001u))),
            Show(X(0x8000 | (kOne - 149), kLead)));
  EXPECT_EQ(Show(SoftExtended(talvexor::BitCast<double>(uint64_t{1}))),
            Show(X(kOne - 1074, kLead)));
  EXPECT_EQ(Show(SoftExtended(-0.0)), Show(X(0x8000, 0)));
  // A signalling NaN is made quiet while being widened: payload bit 0 of the single lands on bit
  // 40, and bit 62 is set.
  EXPECT_EQ(Show(SoftExtended(talvexor::BitCast<float>(0x7F800001u))),
            Show(X(0x7FFF, 0xC000010000000000)));
  // The magnitude 2^63 does not fit in int64_t, so it cannot be had by negating the integer in
  // that type.
  EXPECT_EQ(Show(SoftExtended(INT64_MIN)), Show(X(0x8000 | (kOne + 63), kLead)));
  // 2^63 - 1 has 63 significant bits, so it is shifted up by one and its lowest bit becomes 0.
  // UINT64_MAX, below, fills all 64 bits and needs no shift.
  EXPECT_EQ(Show(SoftExtended(INT64_MAX)), Show(X(kOne + 62, ~uint64_t{0} - 1)));
  EXPECT_EQ(Show(SoftExtended(UINT64_MAX)), Show(X(kOne + 63, ~uint64_t{0})));
  EXPECT_EQ(Show(SoftExtended(0)), Show(X(0, 0)));
  // 3600 is 0xE10, twelve bits long, hence the exponent 11 and the digits E10 at the top of the
  // significand.
  EXPECT_EQ(Show(SoftExtended(-3600)), Show(X(0x8000 | (kOne + 11), 0xE100000000000000)));
}

TEST(SoftExtended, ConversionToIntegerTowardZero) {
  // The fraction is dropped, so -2.75 gives -2 where Floor would give -3. X(kOne + 62,
  // ~uint64_t{0}) is 2^63 - 1/2 and still fits once cut. INT64_MIN also stands for a result out of
  // range, an infinity or a NaN, so that result alone does not tell them from a true -2^63.
  const struct {
    SoftExtended value;
    int64_t integer;
  } cases[] = {
      {2.75, 2},
      {-2.75, -2},
      {-0.5, 0},
      {X(kOne + 62, ~uint64_t{0}), INT64_MAX},  // 2^63 - 1
      {-SoftExtended(INT64_MIN), INT64_MIN},    // 2^63 does not fit: the indefinite
      {kInfinity, INT64_MIN},
      {kDefaultNaN, INT64_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int64_t>(c.value), c.integer) << Show(c.value);
  }
}

TEST(SoftExtended, ComparisonsOrderTheValuesAndLeaveNaNsUnordered) {
  // The operators are called directly here, since Show would tell apart encodings that compare
  // equal, such as the two zeros.
  EXPECT_TRUE(X(0x8000, 0) == X(0, 0));
  EXPECT_TRUE(SoftExtended(-1) < SoftExtended(-0.5));
  EXPECT_TRUE(kSmallestSubnormal < kSmallestNormal);
  EXPECT_TRUE(-kSmallestSubnormal < X(0x8000, 0));
  EXPECT_TRUE(kLargest < kInfinity);
  // Between negative values the order of the magnitudes is reversed.
  EXPECT_TRUE(-kInfinity < -kLargest);
  EXPECT_TRUE(X(0, kLead) == kSmallestNormal) << "a pseudo-denormal is the smallest normal";
  EXPECT_TRUE(X(kOne, kLead | 1) > SoftExtended(1));
  const SoftExtended nan = X(0x7FFF, 0xC000000000000000);
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  // With a NaN on either side all four orderings are false, so a <= b cannot be computed as !(a >
  // b).
  EXPECT_FALSE(nan < 1 || nan > 1 || nan <= 1 || nan >= 1);
  // An unnormal has a nonzero exponent field but a clear leading bit. It compares as a NaN does,
  // unequal even to the same bits.
  EXPECT_FALSE(X(kOne, 0x4000000000000000) == X(kOne, 0x4000000000000000)) << "an unnormal";
}

// The type works in constant expressions, where the table of powers of ten is built.
TEST(SoftExtended, ConstantExpressions) {
  // Declaring the result constexpr forces the division to run in the compiler, and the
  // static_assert stops the build if its bits are wrong.
  constexpr SoftExtended third = SoftExtended(1) / SoftExtended(3);
  static_assert(third.significand() == 0xAAAAAAAAAAAAAAAB && third.sign_exponent() == kOne - 2);
  // The product is exact: 134217730 * 2^-27 = 1 + 2^-26, and 2^-26 is bit 37 of the significand.
  // It is not 1, because 0.1f lies slightly above a tenth.
  constexpr SoftExtended ten_tenths = SoftExtended(0.1f) * 10;  // 0.1f is 13421773 * 2^-27
  EXPECT_EQ(Show(ten_tenths), Show(X(kOne, 0x8000002000000000)));
}

}  // namespace
}  // namespace talvexor
