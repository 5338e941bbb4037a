// The number scanner's fast route: the usual form of a decimal number read in one pass, and its
// value by one product or quotient of doubles, or as an exact integer, wherever that is certain
// to be the extended scaling's. Every result is the plain reading's (number_scan.cpp, which
// defines them); number_scan_sweep_test and fuzz/number_scan_fuzz.cpp compare the two.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <vector>

#include "console/bit_cast.h"
#include "console/number_scan.h"
#include "console/number_scan_parts.h"
#include "console/power_of_ten.h"

namespace talvexor {

namespace {

using scan::ConcludeDecimal;
using scan::DecimalParts;
using scan::IsNumberBlank;
using scan::kMantissaDigits;
using scan::kMaxExponent;
using scan::kMaxScale;
using scan::kMinScale;
using scan::ReadDecimal;

/// 10^0 to 10^18: for filling M with zeros on the right, and for counting digits.
constexpr std::array<uint64_t, kMantissaDigits + 1> kPowersOfTen = [] {
  std::array<uint64_t, kMantissaDigits + 1> powers{};
  uint64_t power = 1;
  for (uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

/// The number of decimal digits of 1 <= d < 10^18.
inline int DecimalDigits(uint64_t d) {
  // The bit length times log10(2) is the digit count or one less.
  const int guess = ((64 - std::countl_zero(d)) * 1233) >> 12;
  return guess + static_cast<int>(d >= kPowersOfTen[static_cast<size_t>(guess)]);
}

/// For each scale s, the largest D with D * 10^s at most 2^53.
constexpr std::array<uint64_t, kMantissaDigits> kExactLimit = [] {
  std::array<uint64_t, kMantissaDigits> limits{};
  for (size_t s = 0; s < limits.size(); ++s) limits[s] = (uint64_t{1} << 53) / kPowersOfTen[s];
  return limits;
}();

/// ScaleDigits, its scaling's two table entries found at once for scales of -63 to 63.
[[gnu::noinline]] double ScaleDigitsFast(uint64_t digits, int64_t exact_scale) {
  const int kept = DecimalDigits(digits);
  const uint64_t mantissa = digits * kPowersOfTen[static_cast<size_t>(kMantissaDigits - kept)];
  const int64_t scale = std::clamp(exact_scale + kept - kMantissaDigits, kMinScale, kMaxScale);
  const int zeros = std::countl_zero(mantissa);
  ExtendedMagnitude x = {mantissa << zeros, 63 - zeros};
  if (scale > -64 && scale < 64) {
    // The two products of ScaleMagnitudeByPowerOfTen, their entries found at once.
    const std::array<ExtendedMagnitude, 2>& pair =
        PowerOfTenMagnitudePairs[static_cast<size_t>(scale + 63)];
    return RoundMagnitudeToDouble(MultiplyToNearest(MultiplyToNearest(x, pair[0]), pair[1]));
  }
  return RoundMagnitudeToDouble(ScaleMagnitudeByPowerOfTen(x, static_cast<int>(scale)));
}

/// 10^0 to 10^18 as doubles (all of them exact).
constexpr std::array<double, kMantissaDigits + 1> kDoublePowersOfTen = [] {
  std::array<double, kMantissaDigits + 1> powers{};
  for (size_t i = 0; i < powers.size(); ++i) powers[i] = static_cast<double>(kPowersOfTen[i]);
  return powers;
}();

/// digits / 10^k for 1 <= digits < 2^53 and 1 <= k <= 18, as one division of doubles, when it
/// is certain to be what ScaleDigits gives; 0 otherwise.
///
/// The division of two exact doubles is the exact value V rounded to nearest. The scaling's
/// extended result is within 2^-61.9 of V (two table entries and two products, each within
/// 2^-64 of exact), and rounding it to double gives the same double unless a point half way
/// between two doubles lies within that distance of V. With q = Q * 2^E the quotient, the two
/// half-way points next to it are (2Q -+ 1) * 2^(E-1); in units of 10^-k * 2^(E-1), V is
/// A = digits * 2^(1-E), q is B = 2Q * 10^k, and the points are B -+ 10^k. Then |A - B| is at
/// most 10^k < 2^60, so the low 64 bits of A and B give it, and V is clear of both points when
/// |A - B| falls short of 10^k by more than A / 2^61, which B / 2^61 + 2 bounds. (At Q = 2^52
/// the point below lies closer: left to ScaleDigits.)
///
/// For k <= 2 no check is needed: A - B -+ 10^k is a nonzero integer (V is a half-way point only
/// when it is a double itself), so V lies at least 2^(E-2) / 10^k from each point (the closer
/// one below at Q = 2^52 included), at least 2^-55 / 100 > 2^-61.7 of V, beyond the scaling's
/// error: every quotient of one or two decimals is certain.
inline double QuotientWhenCertain(uint64_t digits, int k) {
  const double q = static_cast<double>(static_cast<int64_t>(digits)) /
                   kDoublePowersOfTen[static_cast<size_t>(k)];
  if (k <= 2) return q;
  const auto bits = BitCast<uint64_t>(q);
  constexpr uint64_t kLeadingBit = uint64_t{1} << 52;
  const uint64_t significand = (bits & (kLeadingBit - 1)) | kLeadingBit;
  if (significand == kLeadingBit) return 0;
  const int shift = 1076 - static_cast<int>(bits >> 52);  // 1 - E: from 1 to 114 here
  const uint64_t divisor = kPowersOfTen[static_cast<size_t>(k)];
  const unsigned __int128 b = static_cast<unsigned __int128>(2 * significand) * divisor;
  const auto b_low = static_cast<uint64_t>(b);
  const auto b_high = static_cast<uint64_t>(b >> 64);
  const uint64_t a_low = shift < 64 ? digits << shift : 0;
  const auto difference = static_cast<int64_t>(a_low - b_low);
  const uint64_t distance =
      difference < 0 ? 0 - static_cast<uint64_t>(difference) : static_cast<uint64_t>(difference);
  const uint64_t margin = ((b_high << 3) | (b_low >> 61)) + 2;
  if (distance + margin >= divisor) return 0;
  return q;
}

/// digits * 10^s for 1 <= digits < 2^53 and 1 <= s <= 18 when that is more than 2^53, as one
/// multiplication of doubles, when it is certain to be what ScaleDigits gives; 0 otherwise.
/// As in QuotientWhenCertain, now in units of 1/2: V is A = 2 * digits * 10^s, q = Q * 2^E is
/// B = Q * 2^(E+1), the half-way points are B -+ 2^E, and |A - B| <= 2^E < 2^62 (V < 2^113, so
/// E <= 61) comes from the low 64 bits; A / 2^61 is bounded by B / 2^61 + 2.
inline double ProductWhenCertain(uint64_t digits, int s) {
  const double q = static_cast<double>(static_cast<int64_t>(digits)) *
                   kDoublePowersOfTen[static_cast<size_t>(s)];
  const auto bits = BitCast<uint64_t>(q);
  constexpr uint64_t kLeadingBit = uint64_t{1} << 52;
  const uint64_t significand = (bits & (kLeadingBit - 1)) | kLeadingBit;
  if (significand == kLeadingBit) return 0;
  const int e = static_cast<int>(bits >> 52) - 1075;                         // from 1 to 61 here
  const uint64_t a_low = 2 * digits * kPowersOfTen[static_cast<size_t>(s)];  // modulo 2^64
  const uint64_t b_low = e < 63 ? significand << (e + 1) : 0;
  const auto difference = static_cast<int64_t>(a_low - b_low);
  const uint64_t distance =
      difference < 0 ? 0 - static_cast<uint64_t>(difference) : static_cast<uint64_t>(difference);
  const uint64_t margin = (e >= 60 ? significand << (e - 60) : significand >> (60 - e)) + 2;
  if (distance + margin >= uint64_t{1} << e) return 0;
  return q;
}

/// digits * 10^exact_scale in double precision, for 1 <= digits < 10^18; empty when it is too
/// large for a double. When the value is an integer below 2^53 it is a double itself, and the
/// scaling cannot miss it: its three products and three table entries are each within 2^-64
/// of exact, together within 2^-61 of the value, far inside the half unit (at least 2^-54 of
/// the value) that rounding to double forgives. Typed integers then take no scaling, and most
/// typed fractions one division.
inline double DecimalMagnitude(uint64_t digits, int64_t exact_scale) {
  if (static_cast<uint64_t>(exact_scale) < kMantissaDigits &&
      digits <= kExactLimit[static_cast<size_t>(exact_scale)]) {
    return static_cast<double>(
        static_cast<int64_t>(digits * kPowersOfTen[static_cast<size_t>(exact_scale)]));
  }
  if (exact_scale > 0 && exact_scale <= kMantissaDigits && digits < (uint64_t{1} << 53)) {
    const double product = ProductWhenCertain(digits, static_cast<int>(exact_scale));
    if (product != 0) return product;
  }
  if (exact_scale < 0 && exact_scale >= -kMantissaDigits && digits < (uint64_t{1} << 53)) {
    const double quotient = QuotientWhenCertain(digits, static_cast<int>(-exact_scale));
    if (quotient != 0) return quotient;
  }
  return ScaleDigitsFast(digits, exact_scale);
}

/// 10^-64 to 10^63 as doubles, each the nearest double to the power (the argument below needs
/// each only within one unit in the last place of it).
constexpr std::array<double, 128> kNearPowersOfTen = {
    1e-64, 1e-63, 1e-62, 1e-61, 1e-60, 1e-59, 1e-58, 1e-57, 1e-56, 1e-55, 1e-54, 1e-53, 1e-52,
    1e-51, 1e-50, 1e-49, 1e-48, 1e-47, 1e-46, 1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39,
    1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26,
    1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13,
    1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,
    1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
    1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,
    1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,
    1e40,  1e41,  1e42,  1e43,  1e44,  1e45,  1e46,  1e47,  1e48,  1e49,  1e50,  1e51,  1e52,
    1e53,  1e54,  1e55,  1e56,  1e57,  1e58,  1e59,  1e60,  1e61,  1e62,  1e63};

/// A double whose rounding to single is the rounding to single of ScaleDigits(digits,
/// exact_scale), for 1 <= digits < 10^18, by one product of doubles; 0 when that is not certain.
///
/// Let V be the exact value digits * 10^exact_scale and q the product of `digits` as a double
/// (within 2^-53 of it), the table's power (within 2^-52) rounded to double (within 2^-53):
/// |q - V| < 4.001 * 2^-53 * V. With q in [2^e, 2^(e+1)) and u = 2^(e-52) its unit in the last
/// place, 2^-53 * V < 1.001 u, so |q - V| < 4.01 u. The scaling's extended result X lies within
/// 2^-61.4 * V < 0.01 u of V (three table entries and three products, each within 2^-64), and
/// its double D within ulp(X) / 2 <= u of X: all of V, X, D and q lie within 5.02 u of q. The
/// points half way between two singles, where rounding to single changes its result, are in
/// q's binade the doubles whose 29 low significand bits are 2^28 (every 2^29 u); the nearest
/// ones outside it are 2^27 u below 2^e and 2^29 u above 2^(e+1). So when q's 29 low bits
/// differ from 2^28 by more than 8, no such point lies between q and D, and the two round to
/// the same single (the infinity included, from the point 2^128 - 2^103 on). Singles below
/// 2^-125 (the subnormal ones near) and scales beyond the table are left to the caller.
[[maybe_unused]] inline double SingleMagnitude(uint64_t digits, int64_t exact_scale) {
  const auto index = static_cast<uint64_t>(exact_scale + 64);
  if (index >= kNearPowersOfTen.size()) return 0;
  const double q = static_cast<double>(static_cast<int64_t>(digits)) *
                   kNearPowersOfTen[static_cast<size_t>(index)];
  const auto bits = BitCast<uint64_t>(q);
  if ((bits >> 52) < 1023 - 125) return 0;
  constexpr uint64_t kHalfWay = uint64_t{1} << 28;
  const uint64_t low = bits & (2 * kHalfWay - 1);
  if (low - (kHalfWay - 8) <= 16) return 0;
  return q;
}

/// The end of a decimal number read by either route, its value by the fast one.
[[gnu::always_inline]] inline ScanResult ConcludeFast(std::string_view line,
                                                      const DecimalParts& parts) {
  return ConcludeDecimal(line, parts,
                         parts.digits != 0 ? DecimalMagnitude(parts.digits, parts.exact_scale) : 0);
}

/// Any other form of a decimal number: the plain reading's parts, the value by the fast route.
[[gnu::noinline]] ScanResult ScanUnusual(std::string_view line, size_t position) {
  return ConcludeFast(line, ReadDecimal(line, position));
}

/// A decimal number, read at once in its usual form: a sign, digits with one point among them
/// (as many as there are: those after the 18th significant one counted, not kept, as the plain
/// reading truncates them) and an exponent, with no blank inside and no second point after the
/// digits. Any other form is left to the plain reading, ReadDecimal. For kSingle (the field
/// parser), the value of a number with no suffix is only one whose rounding to single is the
/// plain reading's: SingleMagnitude where it is certain.
// One pass over the text in one body, over the size and complexity guides on purpose: it is the
// hot path of every typed number and of the batch conversion, and each split into helpers tried
// cost up to 1 ns a number on the coordinate and 19-digit sets (docs/performance.md).
template <bool kSingle>
// NOLINTNEXTLINE(readability-function-size,readability-function-cognitive-complexity)
[[gnu::always_inline]] inline ScanResult ScanDecimal(std::string_view line, size_t position) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* s = begin + position;
  const auto digit = [](char c) {
    return static_cast<uint64_t>(static_cast<unsigned char>(c)) - '0';
  };
  // Below these, two more digits (or one) keep `digits` within 18 significant digits.
  constexpr uint64_t kRoomForTwo = kPowersOfTen[kMantissaDigits - 2];
  constexpr uint64_t kRoomForOne = kPowersOfTen[kMantissaDigits - 1];
  // The digits from s on into `digits`, two at a time while two are left and there is room for
  // them, then one at a time; a digit beyond the 18th significant one is counted and dropped.
  // Returns the count of those dropped.
  const auto read_digits = [&](uint64_t& digits) -> int64_t {
    while (end - s >= 2 && digits < kRoomForTwo) {
      const uint64_t d0 = digit(s[0]);
      const uint64_t d1 = digit(s[1]);
      if (d0 > 9) return 0;
      if (d1 > 9) {
        digits = digits * 10 + d0;
        ++s;
        return 0;
      }
      digits = digits * 100 + d0 * 10 + d1;
      s += 2;
    }
    int64_t dropped = 0;
    for (uint64_t d; s != end && (d = digit(*s)) <= 9; ++s) {
      if (digits < kRoomForOne) {
        digits = digits * 10 + d;
      } else {
        ++dropped;
      }
    }
    return dropped;
  };

  bool negative = false;
  if (s != end && (*s == '+' || *s == '-')) {
    negative = *s == '-';
    ++s;
  }
  uint64_t digits = 0;
  const char* const first_digit = s;
  // Each integer digit dropped is a power of ten on the scale; each fraction digit kept one off.
  const int64_t integer_dropped = read_digits(digits);
  int64_t count = s - first_digit;
  int64_t fraction = 0;
  const bool point = s != end && *s == '.';
  if (point) {
    const char* const first_fraction = ++s;
    const int64_t fraction_dropped = read_digits(digits);
    count += s - first_fraction;
    fraction = (s - first_fraction) - fraction_dropped;
  }
  if (s != end && (IsNumberBlank(*s) || *s == '.')) return ScanUnusual(line, position);

  int32_t exponent = 0;
  // An ASCII letter's bit 5 is its case: only E, e, D and d become e or d.
  const bool exponent_letter = s != end && ((*s | 0x20) == 'e' || (*s | 0x20) == 'd');
  if (exponent_letter) {
    ++s;
    bool exponent_negative = false;
    if (s != end && (*s == '+' || *s == '-')) {
      exponent_negative = *s == '-';
      ++s;
    }
    for (uint64_t d; s != end && (d = digit(*s)) <= 9; ++s) {
      exponent = std::min(exponent * 10 + static_cast<int32_t>(d), kMaxExponent);
    }
    if (s != end && IsNumberBlank(*s)) return ScanUnusual(line, position);
    if (exponent_negative) exponent = -exponent;
  }

  DecimalParts parts;
  parts.digits = digits;
  parts.exact_scale = exponent + integer_dropped - fraction;
  parts.stop = static_cast<size_t>(s - begin);
  parts.negative = negative;
  parts.integer = count > 0 && !point && !exponent_letter;
  if constexpr (kSingle) {
    if (digits != 0 && (s == end || !scan::IsSuffix(*s))) {
      const double magnitude = SingleMagnitude(digits, parts.exact_scale);
      if (magnitude != 0) {
        ScanResult result;
        result.value = negative ? -magnitude : magnitude;
        result.stop = parts.stop;
        return result;
      }
    }
  }
  return ConcludeFast(line, parts);
}

/// ScanNumber's body, inlined into the field parser as well (kSingle: ScanDecimal's).
template <bool kSingle>
[[gnu::always_inline]] inline ScanResult ScanField(std::string_view line, size_t position) {
  size_t p = position < line.size() ? position : line.size();
  while (p < line.size() && scan::IsFieldBlank(line[p])) ++p;
  if (p < line.size() && line[p] == '&') [[unlikely]]
    return scan::ScanRadix(line, p);
  return ScanDecimal<kSingle>(line, p);
}

}  // namespace

ScanResult ScanNumber(std::string_view line, size_t position) {
  return ScanField<false>(line, position);
}

// The field parser is here, beside the fast route, so that each field's reading is inlined into
// it: the F1 and F2 entries then cost little more than the scanner.
namespace {

using scan::IsFieldBlank;

// The field parser's own fast routes (the single by SingleMagnitude and its table, the one
// field unrolled) are left out where small code matters more than the parser's speed (the web
// page's build): every field is then read by the scanner's route, whose single is the plain
// reading's by its own proof (ScanNumber, not a copy of it), and one copy of the parser serves
// every count of fields.
#if defined(TALVEXOR_SMALL_CODE)
constexpr bool kFastEntry = false;
#else
constexpr bool kFastEntry = true;
#endif

/// The field parser into `values`, which has room for every destination.
[[gnu::always_inline]] inline ScanFault ParseInto(std::string_view line,
                                                  std::span<float* const> destinations,
                                                  float* values) {
  const size_t count = destinations.size();
  const size_t n = line.size();
  size_t p = 0;
  for (size_t i = 0; i < count; ++i) {
    const ScanResult number = kFastEntry ? ScanField<true>(line, p) : ScanNumber(line, p);
    if (number.fault != ScanFault::kNone) return number.fault;
    // Rounded to nearest, ties to even, as RoundToSingle does: from 2^128 - 2^103 on the
    // magnitude rounds beyond the largest single, to the infinity.
    const float single = static_cast<float>(number.value);
    if (std::isinf(single)) return ScanFault::kOverflow;
    values[i] = single;
    p = number.stop;
    while (p < n && IsFieldBlank(line[p])) ++p;
    if (i + 1 < count) {
      if (p >= n || line[p] != ',') return ScanFault::kSyntax;
      ++p;
    } else if (p != n) {
      return ScanFault::kSyntax;
    }
  }
  for (size_t i = 0; i < count; ++i) *destinations[i] = values[i];
  return ScanFault::kNone;
}

/// ParseFields for more fields than one.
[[gnu::noinline]] ScanFault ParseMany(std::string_view line, std::span<float* const> destinations) {
  // One call of the inlined parser, whichever room the values take (its body is large).
  std::array<float, 8> values;
  std::vector<float> more_values;
  float* room = values.data();
  if (destinations.size() > values.size()) {
    more_values.resize(destinations.size());
    room = more_values.data();
  }
  return ParseInto(line, destinations, room);
}

}  // namespace

ScanFault ParseFields(std::string_view line, std::span<float* const> destinations) {
  // One field (the F1 entry) with the loop over the fields unrolled.
  if (kFastEntry && destinations.size() == 1) {
    float value;
    return ParseInto(line, destinations.first<1>(), &value);
  }
  return ParseMany(line, destinations);
}

}  // namespace talvexor
