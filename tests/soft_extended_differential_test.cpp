// The software extended type against the x87 unit, bit for bit, over millions of random
// operands for every operation: uniformly spread encodings, and the classes where rounding and
// range go wrong first (cancellation, exact ties, results at the subnormal and overflow bounds,
// at the single and double bounds, zeros, infinities and NaNs, the non-canonical encodings,
// values at and just under an integer). Only where the processor has the x87 unit; in an
// unoptimized build (the sanitizer run) each class takes a sixteenth of the operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

#include "console/bit_cast.h"
#include "console/extended.h"
#include "console/power_of_ten.h"
#include "console/soft_extended.h"
#include "support/extended_reference.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__LDBL_MANT_DIG__) && \
    __LDBL_MANT_DIG__ == 64
#define TALVEXOR_HAVE_X87 1
#endif

namespace talvexor {
namespace {

#ifdef TALVEXOR_HAVE_X87

#ifdef __OPTIMIZE__
constexpr uint64_t kOperandsPerClass = uint64_t{1} << 21;
#else
constexpr uint64_t kOperandsPerClass = uint64_t{1} << 17;
#endif

constexpr int kBias = 16383;
constexpr uint64_t kLead = uint64_t{1} << 63;

struct Fields {
  uint64_t significand;
  uint16_t sign_exponent;
  bool operator==(const Fields&) const = default;
};

std::string Show(Fields f) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", f.sign_exponent,
                static_cast<unsigned long long>(f.significand));
  return text;
}

SoftExtended Soft(Fields f) {
  return SoftExtended::FromFields(f.significand, f.sign_exponent);
}
Fields FieldsOf(SoftExtended x) {
  return {x.significand(), x.sign_exponent()};
}

/// Random operands (splitmix64), each class a generator of canonical encodings.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  int Between(int low, int high) {  // inclusive
    return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1));
  }
  uint16_t Sign() { return (Next() & 1) != 0 ? 0x8000 : 0; }

  /// The value with this biased exponent (clamped to the format) and a random significand;
  /// field 0 gives a subnormal, 0x7FFF an infinity or a NaN.
  Fields WithField(int field, uint64_t significand) {
    if (field <= 0) {
      const int shift = 1 - field;
      significand = shift >= 64 ? 0 : (significand | kLead) >> shift;
      return {significand, static_cast<uint16_t>(Sign())};
    }
    if (field >= 0x7FFF) return Special();
    return {significand | kLead, static_cast<uint16_t>(Sign() | field)};
  }
  Fields WithField(int field) { return WithField(field, Next()); }

  /// Uniform over the exponent fields, now and then a subnormal or a special.
  Fields Any() {
    const uint64_t choice = Next() % 64;
    if (choice == 0) return WithField(Between(-64, 0));
    if (choice == 1) return Special();
    return WithField(Between(1, 0x7FFE));
  }

  /// A significand with a few bits set (products and sums of such land on exact ties).
  uint64_t ShortSignificand() {
    uint64_t s = kLead;
    const int bits = Between(0, 6);
    for (int i = 0; i < bits; ++i) s |= uint64_t{1} << Between(0, 62);
    if ((Next() & 3) == 0) s |= (uint64_t{1} << Between(1, 40)) - 1;  // a run of ones
    return s;
  }

  /// Zero, the infinities, NaNs quiet and signalling, the smallest and largest values.
  Fields Special() {
    const uint16_t sign = Sign();
    switch (Next() % 10) {
      case 0:
        return {0, sign};
      case 1:
        return {kLead, static_cast<uint16_t>(sign | 0x7FFF)};
      case 2:  // quiet NaN
        return {kLead | (uint64_t{1} << 62) | (Next() >> Between(2, 64 - 1)),
                static_cast<uint16_t>(sign | 0x7FFF)};
      case 3: {  // signalling NaN
        uint64_t payload = (Next() >> 2) | 1;
        if ((Next() & 1) != 0) payload = uint64_t{1} << Between(0, 61);
        return {kLead | payload, static_cast<uint16_t>(sign | 0x7FFF)};
      }
      case 4:
        return {kLead | (uint64_t{1} << 62), static_cast<uint16_t>(0xFFFF)};  // default NaN
      case 5:
        return {1, sign};  // the smallest subnormal
      case 6:
        return {kLead, static_cast<uint16_t>(sign | 1)};  // the smallest normal
      case 7:
        return {kLead - 1, sign};  // the largest subnormal
      case 8:
        return {~uint64_t{0}, static_cast<uint16_t>(sign | 0x7FFE)};  // the largest
      default:
        return {kLead, static_cast<uint16_t>(sign | kBias)};  // one
    }
  }

  /// The encodings the x87 unit does not make itself: an unnormal (no leading bit under a
  /// nonzero exponent), a pseudo-infinity or pseudo-NaN (likewise under the top exponent), a
  /// pseudo-denormal (the leading bit under exponent 0).
  Fields NonCanonical() {
    const uint16_t sign = Sign();
    const uint64_t s = Next();
    switch (Next() % 3) {
      case 0:
        return {(s & ~kLead) >> Between(0, 63), static_cast<uint16_t>(sign | Between(1, 0x7FFE))};
      case 1:
        return {s & ~kLead, static_cast<uint16_t>(sign | 0x7FFF)};
      default:
        return {s | kLead, sign};
    }
  }

  /// A single or a double widened, the values the program computes on.
  Fields Widened() {
    SoftExtended x;
    if ((Next() & 1) != 0) {
      x = SoftExtended(talvexor::BitCast<float>(static_cast<uint32_t>(Next())));
    } else {
      x = SoftExtended(talvexor::BitCast<double>(Next()));
    }
    return FieldsOf(x);
  }

 private:
  uint64_t state_;
};

int FieldOf(Fields f) {
  return f.sign_exponent & 0x7FFF;
}

/// One class of operand pairs for a binary operation.
struct PairClass {
  const char* name;
  std::function<std::pair<Fields, Fields>(Random&)> make;
};

enum class Operation { kAdd, kSubtract, kMultiply, kDivide };

std::vector<PairClass> PairClasses(Operation op) {
  std::vector<PairClass> classes;
  classes.push_back({"uniform", [](Random& r) { return std::pair{r.Any(), r.Any()}; }});
  classes.push_back({"specials", [](Random& r) {
                       return (r.Next() & 1) != 0 ? std::pair{r.Special(), r.Any()}
                                                  : std::pair{r.Any(), r.Special()};
                     }});
  classes.push_back({"non-canonical encodings", [](Random& r) {
                       return (r.Next() & 1) != 0 ? std::pair{r.NonCanonical(), r.Any()}
                                                  : std::pair{r.Any(), r.NonCanonical()};
                     }});
  classes.push_back({"program values", [](Random& r) {
                       const Fields constants[] = {FieldsOf(SoftExtended(3600)),
                                                   FieldsOf(SoftExtended(60)),
                                                   FieldsOf(SoftExtended(10))};
                       const Fields b = (r.Next() & 1) != 0 ? constants[r.Next() % 3] : r.Widened();
                       return std::pair{r.Widened(), b};
                     }});
  // Exponents close together: cancellation, and every alignment distance up to 70.
  classes.push_back({"near exponents", [](Random& r) {
                       const Fields a = r.WithField(kBias + r.Between(-40, 40));
                       const Fields b = r.WithField(FieldOf(a) + r.Between(-70, 70));
                       return std::pair{a, b};
                     }});
  // Few significand bits at distances that put the lower operand's bits at the rounding
  // position: exact ties and the values next to them.
  classes.push_back({"exact ties", [op](Random& r) {
                       const int fa = kBias + r.Between(-8, 8);
                       const Fields a = r.WithField(fa, r.ShortSignificand());
                       const int fb = op == Operation::kAdd || op == Operation::kSubtract
                                          ? fa - r.Between(0, 68)
                                          : kBias + r.Between(-8, 8);
                       return std::pair{a, r.WithField(fb, r.ShortSignificand())};
                     }});
  // Results about the smallest normal: subnormal, rounded into the normals, or to zero.
  classes.push_back(
      {"subnormal results", [op](Random& r) {
         if (op == Operation::kAdd || op == Operation::kSubtract) {
           return std::pair{r.WithField(r.Between(-2, 66)), r.WithField(r.Between(-2, 66))};
         }
         const int fa = r.Between(1, 0x7FFE);
         const int target = r.Between(-70, 4);  // the result's field
         const int fb = op == Operation::kMultiply ? target - fa + kBias : fa - target + kBias;
         if (fb < 1 || fb > 0x7FFE) return std::pair{r.Any(), r.Any()};
         return std::pair{r.WithField(fa), r.WithField(fb)};
       }});
  // Results about the largest finite value: rounded to it, or beyond to the infinity.
  classes.push_back({"overflowing results", [op](Random& r) {
                       uint64_t significand = r.Next();
                       if ((r.Next() & 1) != 0) significand |= ~uint64_t{0} >> r.Between(1, 8);
                       if (op == Operation::kAdd || op == Operation::kSubtract) {
                         return std::pair{r.WithField(0x7FFE - r.Between(0, 2), significand),
                                          r.WithField(0x7FFE - r.Between(0, 66))};
                       }
                       const int fa = r.Between(kBias, 0x7FFE);
                       const int target = 0x7FFE + r.Between(-2, 1);
                       const int fb =
                           op == Operation::kMultiply ? target - fa + kBias : fa - target + kBias;
                       if (fb < 1 || fb > 0x7FFE) return std::pair{r.Any(), r.Any()};
                       return std::pair{r.WithField(fa, significand), r.WithField(fb)};
                     }});
  return classes;
}

long double Hard(Fields f) {
  long double value = 0;
  std::memcpy(&value, &f.significand, sizeof f.significand);
  std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &f.sign_exponent,
              sizeof f.sign_exponent);
  return value;
}
Fields FieldsOf(long double value) {
  Fields f;
  std::memcpy(&f.significand, &value, sizeof f.significand);
  std::memcpy(&f.sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8,
              sizeof f.sign_exponent);
  return f;
}

/// Counts the operands where the two disagree, showing the first few.
class Tally {
 public:
  explicit Tally(const char* what) : what_(what) {}
  ~Tally() {
    std::printf("%s: %llu operands, %llu differences\n", what_,
                static_cast<unsigned long long>(count_),
                static_cast<unsigned long long>(differences_));
    EXPECT_EQ(differences_, 0u) << what_;
  }
  template <typename T>
  void Check(bool same, const char* cls, T describe) {
    ++count_;
    if (same) return;
    if (++differences_ <= 10) ADD_FAILURE() << what_ << ", " << cls << ": " << describe();
  }

 private:
  const char* what_;
  uint64_t count_ = 0;
  uint64_t differences_ = 0;
};

// The x87 unit with a 64-bit significand and rounding to nearest, as the run sets it.
class X87 : public ::testing::Test {
 protected:
  void SetUp() override { SetFloatControlWord(); }
};

void CheckBinary(Operation op, const char* what, uint64_t seed) {
  Tally tally(what);
  for (const PairClass& cls : PairClasses(op)) {
    Random r(seed++);
    for (uint64_t i = 0; i < kOperandsPerClass; ++i) {
      // Not a structured binding: clang before 16 cannot capture one in the report's lambda.
      const std::pair<Fields, Fields> operands = cls.make(r);
      const Fields& a = operands.first;
      const Fields& b = operands.second;
      const long double x = Hard(a);
      const long double y = Hard(b);
      long double hard;
      SoftExtended soft;
      switch (op) {
        case Operation::kAdd:
          hard = x + y;
          soft = Soft(a) + Soft(b);
          break;
        case Operation::kSubtract:
          hard = x - y;
          soft = Soft(a) - Soft(b);
          break;
        case Operation::kMultiply:
          hard = x * y;
          soft = Soft(a) * Soft(b);
          break;
        case Operation::kDivide:
          hard = x / y;
          soft = Soft(a) / Soft(b);
          break;
      }
      const Fields h = FieldsOf(hard);
      const Fields s = FieldsOf(soft);
      tally.Check(h == s, cls.name, [&] {
        return Show(a) + " and " + Show(b) + ": x87 " + Show(h) + ", software " + Show(s);
      });
    }
  }
}

TEST_F(X87, Addition) {
  CheckBinary(Operation::kAdd, "addition", 100);
}
TEST_F(X87, Subtraction) {
  CheckBinary(Operation::kSubtract, "subtraction", 200);
}
TEST_F(X87, Multiplication) {
  CheckBinary(Operation::kMultiply, "multiplication", 300);
}
TEST_F(X87, Division) {
  CheckBinary(Operation::kDivide, "division", 400);
}

// Products whose exact result lies below the smallest normal, of significands with few bits
// set: once shifted into the subnormal range, the bits kept often end in exactly half a unit,
// and only the bits shifted out beyond that tell a tie (to even) from a value above it (up).
// Random significands almost never land there.
TEST_F(X87, SubnormalProductsOfShortSignificands) {
  Tally tally("subnormal products of short significands");
  const uint64_t kExtraBits[] = {0,
                                 1,
                                 2,
                                 3,
                                 5,
                                 uint64_t{1} << 31,
                                 (uint64_t{1} << 31) | 1,
                                 uint64_t{1} << 32,
                                 (uint64_t{1} << 32) | 1,
                                 uint64_t{1} << 62,
                                 (uint64_t{1} << 62) | 1,
                                 (uint64_t{1} << 62) | (uint64_t{1} << 31),
                                 ~kLead,
                                 ~kLead >> 31,
                                 ~kLead << 31 & ~kLead};
  for (const uint64_t a_bits : kExtraBits) {
    for (const uint64_t b_bits : kExtraBits) {
      // The result's exponent field from 0 (just below the normals) to 66 below that.
      for (int field = 0; field >= -66; --field) {
        const Fields a = {kLead | a_bits, 1};
        const Fields b = {kLead | b_bits, static_cast<uint16_t>(field - 1 + kBias)};
        const Fields h = FieldsOf(Hard(a) * Hard(b));
        const Fields s = FieldsOf(Soft(a) * Soft(b));
        tally.Check(h == s, "crafted", [&] {
          return Show(a) + " and " + Show(b) + ": x87 " + Show(h) + ", software " + Show(s);
        });
      }
    }
  }
}

TEST_F(X87, Comparisons) {
  Tally tally("comparisons");
  std::vector<PairClass> classes = PairClasses(Operation::kSubtract);
  classes.push_back({"equal values", [](Random& r) {
                       Fields a = (r.Next() & 3) == 0 ? r.Special() : r.Any();
                       Fields b = a;
                       if (FieldOf(a) == 0 && a.significand == 0) b.sign_exponent ^= 0x8000;
                       return std::pair{a, b};
                     }});
  uint64_t seed = 500;
  for (const PairClass& cls : classes) {
    Random r(seed++);
    for (uint64_t i = 0; i < kOperandsPerClass; ++i) {
      // Not a structured binding: clang before 16 cannot capture one in the report's lambda.
      const std::pair<Fields, Fields> operands = cls.make(r);
      const Fields& a = operands.first;
      const Fields& b = operands.second;
      const long double x = Hard(a);
      const long double y = Hard(b);
      const SoftExtended p = Soft(a);
      const SoftExtended q = Soft(b);
      const bool same = (x < y) == (p < q) && (x <= y) == (p <= q) && (x > y) == (p > q) &&
                        (x >= y) == (p >= q) && (x == y) == (p == q) && (x != y) == (p != q);
      tally.Check(same, cls.name, [&] { return Show(a) + " against " + Show(b); });
    }
  }
}

/// One class of operands for a conversion or Floor.
struct UnaryClass {
  const char* name;
  std::function<Fields(Random&)> make;
};

/// Values whose bits below the first `precision` significant ones are exactly one half (or one
/// unit of the last place either side of it), for fields about `field`.
Fields TieFor(Random& r, int precision, int field) {
  uint64_t significand = (r.Next() | kLead) & ~(~uint64_t{0} >> precision);
  significand |= uint64_t{1} << (63 - precision);
  const int nudge = r.Between(-1, 1);
  significand = static_cast<uint64_t>(static_cast<int64_t>(significand) + nudge);
  return r.WithField(field, significand);
}

std::vector<UnaryClass> ConversionClasses(int precision, int max_exponent) {
  const int min_exponent = 2 - max_exponent;
  return {
      {"uniform", [](Random& r) { return r.Any(); }},
      {"specials", [](Random& r) { return r.Special(); }},
      {"non-canonical encodings", [](Random& r) { return r.NonCanonical(); }},
      {"ties",
       [=](Random& r) {
         return TieFor(r, precision, kBias + r.Between(min_exponent, max_exponent - 1));
       }},
      {"at the largest finite value",
       [=](Random& r) {
         return (r.Next() & 1) != 0 ? TieFor(r, precision, kBias + max_exponent - 1)
                                    : r.WithField(kBias + max_exponent - r.Between(-1, 1));
       }},
      {"subnormal in the target",
       [=](Random& r) {
         const int field = kBias + min_exponent - r.Between(-1, precision + 2);
         return (r.Next() & 1) != 0 ? TieFor(r, r.Between(1, precision), field)
                                    : r.WithField(field);
       }},
      {"in the target's range",
       [=](Random& r) { return r.WithField(kBias + r.Between(min_exponent, max_exponent)); }},
  };
}

// The conversions to single and to double: one row per format, its precision and largest
// exponent for the classes of operands, and the conversion by either type as bits.
TEST_F(X87, ToSingleAndDouble) {
  struct Format {
    const char* what;
    int precision;
    int max_exponent;
    uint64_t seed;
    uint64_t (*hard)(long double);
    uint64_t (*soft)(SoftExtended);
  };
  const Format formats[] = {
      {"conversion to single", 24, 128, 600,
       [](long double x) -> uint64_t { return talvexor::BitCast<uint32_t>(static_cast<float>(x)); },
       [](SoftExtended x) -> uint64_t {
         return talvexor::BitCast<uint32_t>(static_cast<float>(x));
       }},
      {"conversion to double", 53, 1024, 700,
       [](long double x) { return talvexor::BitCast<uint64_t>(static_cast<double>(x)); },
       [](SoftExtended x) { return talvexor::BitCast<uint64_t>(static_cast<double>(x)); }},
  };
  for (const Format& format : formats) {
    Tally tally(format.what);
    uint64_t seed = format.seed;
    for (const UnaryClass& cls : ConversionClasses(format.precision, format.max_exponent)) {
      Random r(seed++);
      for (uint64_t i = 0; i < kOperandsPerClass; ++i) {
        const Fields a = cls.make(r);
        const uint64_t h = format.hard(Hard(a));
        const uint64_t s = format.soft(Soft(a));
        tally.Check(h == s, cls.name, [&] {
          return Show(a) + ": x87 " + std::to_string(h) + ", software " + std::to_string(s);
        });
      }
    }
  }
}

TEST_F(X87, FromSingleDoubleAndIntegers) {
  Tally tally("conversion from single, double and 64-bit integer");
  Random r(800);
  for (uint64_t i = 0; i < 2 * kOperandsPerClass; ++i) {
    const uint64_t bits = r.Next();
    const float f = talvexor::BitCast<float>(static_cast<uint32_t>(bits));
    tally.Check(FieldsOf(static_cast<long double>(f)) == FieldsOf(SoftExtended(f)), "single",
                [&] { return std::to_string(static_cast<uint32_t>(bits)); });
    const double d = talvexor::BitCast<double>(bits);
    tally.Check(FieldsOf(static_cast<long double>(d)) == FieldsOf(SoftExtended(d)), "double",
                [&] { return std::to_string(bits); });
    const auto n = static_cast<int64_t>(bits) >> r.Between(0, 63);
    tally.Check(FieldsOf(static_cast<long double>(n)) == FieldsOf(SoftExtended(n)), "integer",
                [&] { return std::to_string(n); });
  }
}

TEST_F(X87, ToIntegerTowardZero) {
  Tally tally("conversion to 64-bit integer");
  Random r(900);
  for (uint64_t i = 0; i < 2 * kOperandsPerClass; ++i) {
    // Every magnitude below 2^63, where the language's conversion is defined.
    const Fields a = (i & 1) != 0 ? r.WithField(kBias + r.Between(-3, 62))
                                  : r.WithField(r.Between(-2, kBias + 62));
    tally.Check(static_cast<int64_t>(Hard(a)) == static_cast<int64_t>(Soft(a)), "below 2^63",
                [&] { return Show(a); });
  }
}

TEST_F(X87, Floor) {
  Tally tally("Floor");
  const std::vector<UnaryClass> classes = {
      {"uniform", [](Random& r) { return r.Any(); }},
      {"specials", [](Random& r) { return r.Special(); }},
      {"non-canonical encodings", [](Random& r) { return r.NonCanonical(); }},
      {"below one", [](Random& r) { return r.WithField(kBias - r.Between(1, 70)); }},
      {"fractions", [](Random& r) { return r.WithField(kBias + r.Between(0, 66)); }},
      {"just under an integer",
       [](Random& r) {
         const int exponent = r.Between(0, 62);
         const uint64_t ones = ~uint64_t{0} >> (exponent + 1);  // every fraction bit set
         return r.WithField(kBias + exponent, r.Next() | ones);
       }},
      {"integers and halves",
       [](Random& r) {
         const int exponent = r.Between(0, 63);
         const int kept = std::min(63, exponent + r.Between(0, 1));
         const uint64_t mask = ~uint64_t{0} << (63 - kept);
         return r.WithField(kBias + exponent, r.Next() & mask);
       }},
  };
  uint64_t seed = 1000;
  for (const UnaryClass& cls : classes) {
    Random r(seed++);
    for (uint64_t i = 0; i < kOperandsPerClass; ++i) {
      const Fields a = cls.make(r);
      const Fields h = FieldsOf(std::floor(Hard(a)));
      const Fields s = FieldsOf(SoftExtended::Floor(Soft(a)));
      tally.Check(h == s, cls.name,
                  [&] { return Show(a) + ": x87 " + Show(h) + ", software " + Show(s); });
    }
  }
}

// The decimal scaling of the number display and the scanner: the table's entries for the
// octal digits of n, multiplied in turn, with either type; and the program's own
// ScaleByPowerOfTen, in whichever type this build computes, gives the x87 result too.
TEST_F(X87, ScalingByPowersOfTen) {
  Tally tally("scaling by powers of ten");
  Random r(1100);
  for (uint64_t i = 0; i < 2 * kOperandsPerClass; ++i) {
    const Fields a = (i & 1) != 0 ? r.Widened() : r.WithField(kBias + r.Between(-70, 70));
    const int n = r.Between(kMinScaleExponent, kMaxScaleExponent);
    const PowerOfTenHalf& half = n > 0 ? PowerOfTenTable.positive : PowerOfTenTable.negative;
    const int m = n > 0 ? n : -n;
    long double hard = Hard(a);
    SoftExtended soft = Soft(a);
    const auto multiply = [&](ExtendedMagnitude entry) {
      const Fields bits = {entry.significand, static_cast<uint16_t>(entry.exponent + kBias)};
      hard *= Hard(bits);
      soft *= Soft(bits);
    };
    if (m % 8 != 0) multiply(half.group0[static_cast<size_t>(m % 8)]);
    if (m / 8 % 8 != 0) multiply(half.group1[static_cast<size_t>(m / 8 % 8)]);
    if (m / 64 != 0) multiply(half.group2[static_cast<size_t>(m / 64)]);
    const ExtendedBits program =
        BitsOf(support::ScaleByPowerOfTen(ExtendedFromBits({a.significand, a.sign_exponent}), n));
    const Fields h = FieldsOf(hard);
    const Fields s = FieldsOf(soft);
    tally.Check(h == s && h == Fields{program.significand, program.sign_exponent}, "random", [&] {
      return Show(a) + " * 10^" + std::to_string(n) + ": x87 " + Show(h) + ", software " + Show(s) +
             ", ScaleByPowerOfTen " + Show({program.significand, program.sign_exponent});
    });
  }
}

#else

// No x87 unit to compare with (the software type's own tests stand alone): the build computes
// in the software type, not in this processor's long double, whatever that is here.
TEST(X87, NotOnThisProcessor) {
  EXPECT_FALSE(kHardwareExtended);
  EXPECT_TRUE((std::is_same_v<Extended, SoftExtended>));
  // The software type's 64-bit significand, where a long double of another format would round:
  // 1 + 2^-63 is kept exactly, and half a unit more is a tie that goes to the even neighbour.
  const Extended one_and_a_bit = Extended(1.0) + ExtendedFromBits({uint64_t{1} << 63, 16383 - 63});
  EXPECT_EQ(BitsOf(one_and_a_bit).significand, 0x8000000000000001u);
  EXPECT_EQ(BitsOf(one_and_a_bit + ExtendedFromBits({uint64_t{1} << 63, 16383 - 64})).significand,
            0x8000000000000002u);
}

#endif

}  // namespace
}  // namespace talvexor
