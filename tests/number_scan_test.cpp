#include "console/number_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console/bit_cast.h"
#include "console/extended.h"
#include "console/power_of_ten.h"
#include "support/extended_reference.h"

namespace talvexor {
namespace {

/// A value that no field gives, so that an unwritten destination shows.
constexpr uint32_t kUntouched = 0x7FC0BEEF;

/// What ParseFields gives for a line: the fault, and on success the stored bit patterns.
struct Outcome {
  ScanFault fault = ScanFault::kNone;
  std::vector<uint32_t> bits;
};

Outcome Values(std::vector<uint32_t> bits) {
  return {ScanFault::kNone, std::move(bits)};
}
const Outcome kRedo{ScanFault::kSyntax, {}};
const Outcome kOverflow{ScanFault::kOverflow, {}};
const Outcome kTypeMismatch{ScanFault::kTypeMismatch, {}};

Outcome Parse(std::string_view line, size_t n) {
  std::vector<float> values(n, talvexor::BitCast<float>(kUntouched));
  std::vector<float*> pointers;
  for (float& v : values) pointers.push_back(&v);
  Outcome outcome;
  outcome.fault = ParseFields(line, pointers);
  for (const float v : values) outcome.bits.push_back(talvexor::BitCast<uint32_t>(v));
  if (outcome.fault != ScanFault::kNone) {
    // A refused line writes no variable at all; report that as a broken outcome.
    for (const uint32_t b : outcome.bits) {
      if (b != kUntouched) return {ScanFault::kNone, {0xBAD0BAD0}};
    }
    outcome.bits.clear();
  }
  return outcome;
}

std::string Describe(const Outcome& o) {
  static constexpr const char* kNames[] = {"values", "redo", "Overflow", "Type mismatch"};
  std::string s = kNames[static_cast<int>(o.fault)];
  char hex[16];
  for (const uint32_t b : o.bits) {
    std::snprintf(hex, sizeof hex, " %08X", b);
    s += hex;
  }
  return s;
}

struct TableRow {
  std::string line;
  Outcome one;    // one field, as F1 asks
  Outcome three;  // three fields, as F2 asks
};

// The lines of the edge-case table with the bit patterns of the singles stored.
TEST(ParseFieldsTest, EdgeCaseTable) {
  constexpr uint32_t k32 = 0x42000000, k30 = 0x41F00000, k0 = 0;
  const std::vector<TableRow> rows = {
      {"32.50834", Values({0x4202088A}), kRedo},
      {" 32.5 ", Values({0x42020000}), kRedo},
      {"-32.5", Values({0xC2020000}), kRedo},
      {"1e3", Values({0x447A0000}), kRedo},
      {"1D3", Values({0x447A0000}), kRedo},
      {"1 e 3", Values({0x447A0000}), kRedo},
      {"&H20", Values({k32}), kRedo},
      {"&HFFFF", Values({0xBF800000}), kRedo},
      {"&H-1", Values({0xBF800000}), kRedo},
      {"&H", Values({k0}), kRedo},
      {"abc", kRedo, kRedo},
      {"", Values({k0}), kRedo},
      {"E", Values({k0}), kRedo},
      {"-0", Values({k0}), kRedo},
      {".", Values({k0}), kRedo},
      {"32,30", kRedo, kRedo},
      {"32,30,30", kRedo, Values({k32, k30, k30})},
      {"32, 30 ,30", kRedo, Values({k32, k30, k30})},
      {"32 30 30", Values({0x489DBAC0}), kRedo},
      {"32,,30", kRedo, Values({k32, k0, k30})},
      {"32,30,", kRedo, Values({k32, k30, k0})},
      {",,", kRedo, Values({k0, k0, k0})},
      {"32,30,30,", kRedo, kRedo},
      {"32;30;30", kRedo, kRedo},
      {"1.2.3", kRedo, kRedo},
      {"32.5!", Values({0x42020000}), kRedo},
      {"32.5#", Values({0x42020000}), kRedo},
      {"32%", Values({k32}), kRedo},
      {"32.5%", kTypeMismatch, kTypeMismatch},
      {"1e39", kOverflow, kOverflow},
      {"1e400", kOverflow, kOverflow},
      {"32,1e39,30", kRedo, kOverflow},
      {"3.4028235e38", Values({0x7F7FFFFF}), kRedo},
      {"3.4028236e38", kOverflow, kOverflow},
      {"1e-40", Values({0x000116C2}), kRedo},
      {"1e-50", Values({k0}), kRedo},
      {"-1e-50", Values({0x80000000}), kRedo},
      {"16777217", Values({0x4B800000}), kRedo},
  };
  for (const TableRow& row : rows) {
    SCOPED_TRACE("line \"" + row.line + "\"");
    EXPECT_EQ(Describe(Parse(row.line, 1)), Describe(row.one));
    EXPECT_EQ(Describe(Parse(row.line, 3)), Describe(row.three));
  }
}

// The fault of a later field discards the fields before it, and a fault after the last
// field (a stray byte) discards them all as well.
TEST(ParseFieldsTest, FaultInALaterFieldWritesNothing) {
  EXPECT_EQ(Describe(Parse("1,2,3%x", 3)), Describe(kRedo));
  EXPECT_EQ(Describe(Parse("1,2,&H10000%", 3)), Describe(kTypeMismatch));
  EXPECT_EQ(Describe(Parse("1,2,1e39", 3)), Describe(kOverflow));
  EXPECT_EQ(Describe(Parse("1,2", 3)), Describe(kRedo));
}

// The single-precision bound lies halfway between the largest single and 2^128, where
// rounding to nearest, ties to even first goes to infinity.
TEST(ParseFieldsTest, SinglePrecisionBound) {
  // 2^128 - 2^103 is 3.4028235677973366e38; the double below it, 3.4028235677973362e38, still
  // rounds to the largest single.
  EXPECT_EQ(Describe(Parse("3.4028235677973362e38", 1)), Describe(Values({0x7F7FFFFF})));
  EXPECT_EQ(Describe(Parse("-3.4028235677973362e38", 1)), Describe(Values({0xFF7FFFFF})));
  EXPECT_EQ(Describe(Parse("3.4028235677973366e38", 1)), Describe(kOverflow));
  EXPECT_EQ(Describe(Parse("-3.4028235677973366e38", 1)), Describe(kOverflow));
  // The smallest subnormal single, and half of it, which ties to even: zero.
  EXPECT_EQ(Describe(Parse("1.401298464324817e-45", 1)), Describe(Values({0x00000001})));
  EXPECT_EQ(Describe(Parse("7.006492321624085e-46", 1)), Describe(Values({0x00000000})));
}

ScanResult Scan(std::string_view line) {
  return ScanNumber(line, 0);
}

// The double-precision bound: (2 - 2^-53) * 2^1023 and above is refused as an overflow;
// below it a number comes to the largest double (and is refused later by the field parser
// as too large for single precision).
TEST(ScanNumberTest, DoublePrecisionBound) {
  const ScanResult below = Scan("1.79769313486231580e308");
  EXPECT_EQ(below.fault, ScanFault::kNone);
  EXPECT_EQ(below.value, 0x1.fffffffffffffp1023);
  EXPECT_EQ(Scan("1.79769313486231581e308").fault, ScanFault::kOverflow);
  EXPECT_EQ(Scan("-1.8e308").fault, ScanFault::kOverflow);
  // Subnormal and zero without a fault, and the sign of a negative zero is kept.
  EXPECT_EQ(Scan("4.9406564584124654e-324").value, 0x1p-1074);
  const ScanResult tiny = Scan("-1e-330");
  EXPECT_EQ(tiny.fault, ScanFault::kNone);
  EXPECT_EQ(tiny.value, 0.0);
  EXPECT_TRUE(std::signbit(tiny.value));
}

// The scaling runs in extended precision with up to three rounded products, and its result is
// rounded once more to double, so a number need not come to the double nearest to it. In
// these rows it comes one unit of the last place away from the nearest double (what a
// correctly rounding reader such as strtod gives, shown beside).
TEST(ScanNumberTest, ScalesInExtendedPrecision) {
  struct Row {
    std::string line;
    uint64_t bits;
    uint64_t nearest;
  };
  const std::vector<Row> rows = {
      {"9.072682366661359E-9", 0x3E437BC28767EE06, 0x3E437BC28767EE07},
      {"7.70333906985303390E-14", 0x3D35AED73E4BEA2C, 0x3D35AED73E4BEA2D},
      {"1.71613983188079606E301", 0x7E79A032B80D02F2, 0x7E79A032B80D02F1},
      // Short fractions and products that one division or multiplication of doubles would
      // round to the nearest double: the scaling's result is kept all the same.
      {".0230271", 0x3F97946A85AFD7C9, 0x3F97946A85AFD7CA},
      {".000000001557", 0x3E1ABFC227AB1026, 0x3E1ABFC227AB1027},
      {"266757.438811", 0x41104815C157ABB8, 0x41104815C157ABB9},
      {".39955936345543", 0x3FD992616FB6816C, 0x3FD992616FB6816D},
      {"4767797128389E16", 0x45E341C964491CB0, 0x45E341C964491CAF},
      {"919476740204891E7", 0x447F27307EC32AAA, 0x447F27307EC32AA9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("line \"" + row.line + "\"");
    const ScanResult r = Scan(row.line);
    EXPECT_EQ(r.fault, ScanFault::kNone);
    EXPECT_EQ(talvexor::BitCast<uint64_t>(r.value), row.bits);
    EXPECT_EQ(talvexor::BitCast<uint64_t>(std::strtod(row.line.c_str(), nullptr)), row.nearest);
  }
}

/// The value of a decimal number by the full rule: M the significant digits filled with zeros
/// to 18, k = e + P - 18, M scaled in extended precision and rounded to double.
double FullRule(const std::string& significant_digits, int place, int exponent) {
  std::string digits = significant_digits.substr(0, 18);
  digits.resize(18, '0');
  const auto m = static_cast<Extended>(std::stoll(digits));
  return *support::RoundToDouble(support::ScaleByPowerOfTen(m, exponent + place - 18));
}

// Fractions and integers times a power of ten with up to 16 digits are mostly read with one
// division or multiplication of doubles, which must come to the very bits that the scaling
// gives: random digits with every count of places, and with exponents of both signs.
TEST(ScanNumberTest, ShortFractionsAndProductsMatchTheFullRule) {
  std::mt19937_64 random(20261224);
  int differences_from_nearest = 0;
  for (int i = 0; i < 400000; ++i) {
    const uint64_t d = (random() >> (11 + random() % 50)) | 1;  // below 2^53
    const std::string digits = std::to_string(d);
    const int exponent = static_cast<int>(random() % 41) - 20;
    const std::string line = "0." + digits + "E" + std::to_string(exponent);
    SCOPED_TRACE("line \"" + line + "\"");
    const ScanResult r = Scan(line);
    ASSERT_EQ(r.fault, ScanFault::kNone);
    const double expected = FullRule(digits, 0, exponent);
    ASSERT_EQ(talvexor::BitCast<uint64_t>(r.value), talvexor::BitCast<uint64_t>(expected));
    if (r.value != std::strtod(line.c_str(), nullptr)) ++differences_from_nearest;
  }
  // Among them are values that the scaling does not round to the nearest double.
  EXPECT_GT(differences_from_nearest, 0);
}

// Numbers whose value is an integer below 2^53 are read without the extended scaling; they
// must come to the very bits that the scaling gives. A sweep over small integers, integers
// written with a point or an exponent, and the integers around 2^53.
TEST(ScanNumberTest, IntegerValuesMatchTheFullRule) {
  for (int64_t v = 1; v <= 200000; ++v) {
    const std::string digits = std::to_string(v);
    const int place = static_cast<int>(digits.size());
    ASSERT_EQ(Scan(digits).value, FullRule(digits, place, 0)) << digits;
    ASSERT_EQ(Scan(digits + ".0").value, FullRule(digits, place, 0)) << digits;
    if (v % 7 == 0) {
      const std::string scaled = "0." + digits + "E" + std::to_string(place + v % 11);
      ASSERT_EQ(Scan(scaled).value, FullRule(digits, 0, place + static_cast<int>(v % 11)))
          << scaled;
    }
  }
  for (int64_t v = (int64_t{1} << 53) - 3000; v <= (int64_t{1} << 53) + 3000; ++v) {
    const std::string digits = std::to_string(v);
    ASSERT_EQ(Scan(digits).value, FullRule(digits, 16, 0)) << digits;
    ASSERT_EQ(Scan("-" + digits).value, -FullRule(digits, 16, 0)) << digits;
  }
}

struct ScanRow {
  std::string line;
  double value;
  size_t stop;
  IntegerRange integer;
};

// Where the number stops, its value, and whether it is an integer number.
TEST(ScanNumberTest, SyntaxAndStopPosition) {
  using R = IntegerRange;
  const std::vector<ScanRow> rows = {
      {"123", 123, 3, R::kInt16},
      {"1 2 3", 123, 5, R::kInt16},
      {"- 5", -5, 3, R::kInt16},
      {"+5", 5, 2, R::kInt16},
      {"1 e 3", 1000, 5, R::kNotInteger},
      {" \t\n12\r ,", 12, 7, R::kInt16},  // blanks before and, inside the number, after
      {"12 ,3", 12, 3, R::kInt16},
      {"1.5", 1.5, 3, R::kNotInteger},
      {"1.", 1, 2, R::kNotInteger},
      {".5", 0.5, 2, R::kNotInteger},
      {"1.2.3", 1.2, 3, R::kNotInteger},  // the second point ends the number
      {"..", 0, 2, R::kNotInteger},       // before any digit it is taken
      {"..5", 0, 2, R::kNotInteger},      // and the mantissa ends with it
      {"1E", 1, 2, R::kNotInteger},       // an exponent without digits is 0
      {"1E+", 1, 3, R::kNotInteger},
      {"1e-2", 0.01, 4, R::kNotInteger},
      {"1d2x", 100, 3, R::kNotInteger},
      {"2E1E1", 20, 3, R::kNotInteger},  // one exponent only
      {"--5", 0, 1, R::kNotInteger},     // one sign only: the number is empty
      {"-", 0, 1, R::kNotInteger},
      {"", 0, 0, R::kNotInteger},
      {",", 0, 0, R::kNotInteger},
      {"0", 0, 1, R::kInt16},  // a zero digit makes an integer number
      {"0000.0000", 0, 9, R::kNotInteger},
      {"E5", 0, 2, R::kNotInteger},
      {"-0E5", 0, 4, R::kNotInteger},
      {"40000", 40000, 5, R::kInt32},
      {"-2147483648", -2147483648.0, 11, R::kInt32},
      {"2147483648", 2147483648.0, 10, R::kWider},
      {"&H20", 32, 4, R::kInt16},
      {"&h7fff", 32767, 6, R::kInt16},
      {"&H8000", -32768, 6, R::kInt16},
      {"&HFFFF", -1, 6, R::kInt16},
      {"&H10000", 65536, 7, R::kInt32},
      {"&HFFFF&", 65535, 7, R::kInt32},
      {"&HFFFFFFFF", -1, 10, R::kInt16},
      {"&H80000000", -2147483648.0, 10, R::kInt32},
      {"&H-1", -1, 4, R::kInt16},
      {"&H+FFFF", -1, 7, R::kInt16},
      {"&H-8000", -32768, 7, R::kInt16},
      {"&H-FFFFFFFF", 1, 11, R::kInt16},  // negated in 32 bits
      {"&O777", 511, 5, R::kInt16},
      {"&777", 511, 4, R::kInt16},
      {"&o-10", -8, 5, R::kInt16},
      {"&78", 7, 2, R::kInt16},  // 8 is no octal digit
      {"&HFG", 15, 3, R::kInt16},
      {"&H 20", 0, 2, R::kNotInteger},  // a blank ends a radix number
      {"&", 0, 1, R::kNotInteger},
      {"&x", 0, 1, R::kNotInteger},
      {"&H00000000000012", 18, 16, R::kInt16},  // leading zeros do not count
      {"32!", 32, 3, R::kInt16},
      {"32 #", 32, 4, R::kInt16},    // a decimal number's suffix may follow blanks
      {"&H20 !", 32, 4, R::kInt16},  // a radix number's may not
      {"!", 0, 1, R::kNotInteger},
  };
  for (const ScanRow& row : rows) {
    SCOPED_TRACE("line \"" + row.line + "\"");
    const ScanResult r = Scan(row.line);
    EXPECT_EQ(r.fault, ScanFault::kNone);
    EXPECT_EQ(r.value, row.value);
    EXPECT_EQ(r.stop, row.stop);
    EXPECT_EQ(r.integer, row.integer);
  }
}

TEST(ScanNumberTest, StartsAtTheGivenPosition) {
  const ScanResult r = ScanNumber("32, -5 ,7", 3);
  EXPECT_EQ(r.value, -5);
  EXPECT_EQ(r.stop, 7u);
  EXPECT_EQ(ScanNumber("32", 9).stop, 2u);  // past the end: an empty number at the end
}

// "%" and "&" take only integer numbers of their range; "!" and "#" take every number.
TEST(ScanNumberTest, TypeSuffixes) {
  const std::vector<std::string> accepted = {
      "32%",         "-32768%",      "32767%",  "&HFFFF%",
      "&H-1%",       "&HFFFFFFFF%",  "0%",      "-0%",
      "2147483647&", "-2147483648&", "&HFFFF&", "&H-80000000&",
      "32.5!",       "1E2#",         "&H!",     "!",
      "#",           "1e39!",
  };
  for (const std::string& line : accepted) {
    SCOPED_TRACE("line \"" + line + "\"");
    const ScanResult r = Scan(line);
    EXPECT_EQ(r.fault, ScanFault::kNone);
    EXPECT_EQ(r.stop, line.size());
  }
  const std::vector<std::string> refused = {
      "32.5%", "1E2%",        "32768%",      "-32769%",      "40000%", "&H10000%",
      "&H%",   "%",           "-%",          "32.%",         "&%",     "2147483648&",
      "1.5&",  "&H80000000&", "&HFFFFFFFF&", "&H-FFFFFFFF&", "&H&",    "&&",
  };
  for (const std::string& line : refused) {
    SCOPED_TRACE("line \"" + line + "\"");
    EXPECT_EQ(Scan(line).fault, ScanFault::kTypeMismatch);
  }
  // A number too large for double precision is an overflow, whatever its suffix.
  EXPECT_EQ(Scan("1e400!").fault, ScanFault::kOverflow);
  // A suffix never changes the value.
  EXPECT_EQ(Scan("&HFFFF%").value, -1);
  EXPECT_EQ(Scan("&HFFFF#").value, -1);
  EXPECT_EQ(Scan("&HFFFF&").value, 65535);
  EXPECT_EQ(Scan("7%").value, 7);
}

// A radix number of 2^32 or more has no 16- or 32-bit reading: it is refused as an overflow.
TEST(ScanNumberTest, RadixNumberBeyond32Bits) {
  EXPECT_EQ(Scan("&HFFFFFFFF").fault, ScanFault::kNone);
  EXPECT_EQ(Scan("&H100000000").fault, ScanFault::kOverflow);
  EXPECT_EQ(Scan("&H-100000000").fault, ScanFault::kOverflow);
  EXPECT_EQ(Scan("&O40000000000").fault, ScanFault::kOverflow);
  EXPECT_EQ(Scan("&37777777777").value, -1);
  EXPECT_EQ(Describe(Parse("&H123456789ABCDEF0123", 1)), Describe(kOverflow));
}

// Only the first 18 significant digits count, and the rest is dropped, not rounded. The
// line below lies just above the midpoint between two doubles; its first 18 digits lie
// below it, and that double is the midpoint between two singles, which ties to even.
TEST(ScanNumberTest, DigitsBeyondEighteenAreDropped) {
  const std::string line = "16777217.00000000186264515";
  EXPECT_EQ(Describe(Parse(line, 1)), Describe(Values({0x4B800000})));  // 16777216
  // Rounded at the 18th digit, or read in full, it would be the next single up.
  EXPECT_EQ(talvexor::BitCast<uint32_t>(std::strtof(line.c_str(), nullptr)), 0x4B800001u);
  EXPECT_EQ(talvexor::BitCast<uint32_t>(std::strtof("16777217.0000000019", nullptr)), 0x4B800001u);

  // Dropped digits before the point still count for the magnitude.
  EXPECT_EQ(Describe(Parse("123456789012345678999999", 1)), Describe(Values({0x65D124D9})));
  EXPECT_EQ(Describe(Parse("1000000000000000000000000000000000000", 1)),
            Describe(Values({0x7B4097CE})));
  // Leading zeros are not significant digits.
  EXPECT_EQ(Scan("000000000000000000000032.5").value, 32.5);
  EXPECT_EQ(Scan("0.000000000000000000000001").value, 1e-24);
}

// The exponent is taken as at most 32767 before it is combined with the place of the first
// digit, and the scale is then limited to -346..314.
TEST(ScanNumberTest, ExponentClampAndScaleLimits) {
  const std::string zeros(40000, '0');
  // 0.(40000 zeros)1 * 10^99999: the exponent counts as 32767, so the number comes to zero.
  EXPECT_EQ(Scan("." + zeros + "1E99999").value, 0.0);
  // The place of the first digit is not clamped: 1 * 10^40000 * 10^-32767 still overflows.
  EXPECT_EQ(Scan("1" + zeros + "E-32767").fault, ScanFault::kOverflow);
  EXPECT_EQ(Scan("." + std::string(400, '0') + "1E400").value, 0.1);
  EXPECT_EQ(Scan("1E32767").fault, ScanFault::kOverflow);
  EXPECT_EQ(Scan("1E99999999999999999999").fault, ScanFault::kOverflow);
  EXPECT_EQ(Scan("1E-99999999999999999999").value, 0.0);
  EXPECT_EQ(Scan("0E99999").fault, ScanFault::kNone);  // no significant digit: +0
  EXPECT_EQ(Scan("1e308").value, 1e308);
  EXPECT_EQ(Scan("1e-323").value, 0x1p-1073);  // 9.88e-324: two units of the last place
}

TEST(FaultErrorTest, ErrorNumbers) {
  EXPECT_EQ(FaultError(ScanFault::kNone), 0);
  EXPECT_EQ(FaultError(ScanFault::kSyntax), 0);
  EXPECT_EQ(FaultError(ScanFault::kOverflow), 6);
  EXPECT_EQ(FaultError(ScanFault::kTypeMismatch), 13);
}

}  // namespace
}  // namespace talvexor
