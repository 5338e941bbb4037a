// The number syntax of line input: decimal numbers scaled in extended precision (on integer
// significands, or by one division or multiplication of doubles where that is certain to give
// the same), radix numbers read in 16 or 32 bits, the type suffixes, and the comma-separated
// fields of a line.
#include "console/number_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "console/extended.h"
#include "console/power_of_ten.h"

namespace talvexor {

namespace {

/// Significant digits that a decimal mantissa keeps; M then stays below 10^18 < 2^60.
constexpr int kMantissaDigits = 18;
/// Scales beyond these overflow or come to zero whatever the 18 digits are.
constexpr int64_t kMinScale = -346;
constexpr int64_t kMaxScale = 314;
constexpr int32_t kMaxExponent = 32767;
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

/// Blanks between fields.
constexpr bool IsFieldBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
/// Blanks that a decimal number passes over anywhere inside it.
constexpr bool IsNumberBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
constexpr bool IsSuffix(char c) {
  return c == '!' || c == '#' || c == '%' || c == '&';
}
constexpr char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

IntegerRange RangeOf(double value) {
  if (value >= -32768.0 && value <= 32767.0) return IntegerRange::kInt16;
  if (value >= -2147483648.0 && value <= 2147483647.0) return IntegerRange::kInt32;
  return IntegerRange::kWider;
}

ScanResult Fault(ScanFault fault, size_t stop) {
  ScanResult result;
  result.stop = stop;
  result.fault = fault;
  return result;
}

/// The type suffix at `p`, if any: accepted (the stop moves past it) or a type mismatch. The
/// "%" range is that of the value as read; the "&" range is that of `long_value`, which for a
/// radix number is its unsigned digits negated for a minus sign rather than its 16- or 32-bit
/// reading.
[[gnu::noinline]] ScanResult ApplySuffix(std::string_view line, size_t p, double value,
                                         bool integer, double long_value) {
  ScanResult result;
  result.value = value;
  result.stop = p;
  result.integer = integer ? RangeOf(value) : IntegerRange::kNotInteger;
  if (p >= line.size()) return result;
  switch (line[p]) {
    case '!':
    case '#':
      break;
    case '%':
      if (!integer || !(value >= -32768.0 && value <= 32767.0)) {
        return Fault(ScanFault::kTypeMismatch, p);
      }
      break;
    case '&':
      if (!integer || !(long_value >= -2147483648.0 && long_value <= 2147483647.0)) {
        return Fault(ScanFault::kTypeMismatch, p);
      }
      break;
    default:
      return result;
  }
  result.stop = p + 1;
  return result;
}

/// digits * 10^exact_scale, for 1 <= digits < 10^18 with at most 18 digits, in double
/// precision: the digits filled up to 18 with zeros (M, exact in extended precision), scaled
/// with each product rounded to 64 bits, and the result rounded once more, to double; empty
/// from (2 - 2^-53) * 2^1023 on, where there is no double, only the infinity. All of it on the
/// integer significands, bit for bit the extended products and their rounding.
[[gnu::noinline]] double ScaleDigits(uint64_t digits, int64_t exact_scale) {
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
inline double QuotientWhenCertain(uint64_t digits, int k) {
  const double q = static_cast<double>(static_cast<int64_t>(digits)) /
                   kDoublePowersOfTen[static_cast<size_t>(k)];
  const auto bits = std::bit_cast<uint64_t>(q);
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
  const auto bits = std::bit_cast<uint64_t>(q);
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
  return ScaleDigits(digits, exact_scale);
}

/// The rest of a decimal number once its parts are read: the value of the significant digits
/// kept (`mantissa`, `kept` of them, none when `mantissa` is 0), which stand for mantissa *
/// 10^exact_scale, and the type suffix at `p`.
[[gnu::always_inline]] inline ScanResult ConcludeDecimal(std::string_view line, size_t p,
                                                         bool negative, uint64_t mantissa,
                                                         int64_t exact_scale, bool integer) {
  ScanResult result;
  result.stop = p;
  if (mantissa != 0) {  // otherwise +0, whatever the sign and the exponent
    const double magnitude = DecimalMagnitude(mantissa, exact_scale);
    if (std::isinf(magnitude)) return Fault(ScanFault::kOverflow, p);
    result.value = negative ? -magnitude : magnitude;
  }
  const char* const text = line.data();
  if (p < line.size() && IsSuffix(text[p])) {
    return ApplySuffix(line, p, result.value, integer, result.value);
  }
  if (integer) result.integer = RangeOf(result.value);
  return result;
}

/// Any decimal number: blanks passed over anywhere inside it, any number of digits.
[[gnu::noinline]] ScanResult ScanDecimalGeneral(std::string_view line, size_t p) {
  const size_t n = line.size();
  const char* const text = line.data();
  const auto skip_blanks = [&] {
    while (p < n && IsNumberBlank(text[p])) ++p;
  };
  skip_blanks();

  bool negative = false;
  if (p < n && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }

  // The mantissa, blanks passed over. `place` is P: the mantissa is 0.d1d2d3... * 10^P.
  uint64_t mantissa = 0;
  int kept = 0;
  int64_t place = 0;
  bool any_digit = false;
  bool significant = false;
  bool point = false;
  for (; p < n; ++p) {
    const char c = text[p];
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(c) - '0');
    if (digit <= 9) {
      any_digit = true;
      if (digit == 0 && !significant) {
        if (point) --place;  // a zero between the point and the first significant digit
        continue;
      }
      significant = true;
      if (kept < kMantissaDigits) {
        mantissa = mantissa * 10 + digit;
        ++kept;
      }
      if (!point) ++place;
    } else if (c == '.') {
      if (!point) {
        point = true;
        continue;
      }
      // A second point ends the mantissa; before any digit it still belongs to the number.
      if (!any_digit) {
        ++p;
        skip_blanks();
      }
      break;
    } else if (!IsNumberBlank(c)) {
      break;
    }
  }

  // The exponent: the letter always starts one, even with no digits after it.
  int32_t exponent = 0;
  bool exponent_letter = false;
  if (p < n && (Upper(text[p]) == 'E' || Upper(text[p]) == 'D')) {
    exponent_letter = true;
    ++p;
    skip_blanks();
    bool exponent_negative = false;
    if (p < n && (text[p] == '+' || text[p] == '-')) {
      exponent_negative = text[p] == '-';
      ++p;
    }
    for (; p < n; ++p) {
      const char c = text[p];
      const auto digit = static_cast<unsigned>(static_cast<unsigned char>(c) - '0');
      if (digit <= 9) {
        exponent = exponent * 10 + static_cast<int32_t>(digit);
        if (exponent > kMaxExponent) exponent = kMaxExponent;
      } else if (!IsNumberBlank(c)) {
        break;
      }
    }
    if (exponent_negative) exponent = -exponent;
  }

  const bool integer = any_digit && !point && !exponent_letter;
  return ConcludeDecimal(line, p, negative, significant ? mantissa : 0, exponent + place - kept,
                         integer);
}

/// A decimal number, read at once in its usual form: a sign, at most 18 digits with one point
/// among them and an exponent, with no blank inside and no second point after the digits. Any
/// other form is read by ScanDecimalGeneral, which gives the same for the usual form too.
[[gnu::always_inline]] inline ScanResult ScanDecimal(std::string_view line, size_t position) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* s = begin + position;
  const auto digit = [](char c) {
    return static_cast<uint64_t>(static_cast<unsigned char>(c)) - '0';
  };
  // The digits from s on into `digits`, two at a time while two are left.
  const auto read_digits = [&](uint64_t& digits) {
    while (end - s >= 2) {
      const uint64_t d0 = digit(s[0]);
      const uint64_t d1 = digit(s[1]);
      if (d0 > 9) return;
      if (d1 > 9) {
        digits = digits * 10 + d0;
        ++s;
        return;
      }
      digits = digits * 100 + d0 * 10 + d1;
      s += 2;
    }
    if (s != end && digit(*s) <= 9) {
      digits = digits * 10 + digit(*s);
      ++s;
    }
  };

  bool negative = false;
  if (s != end && (*s == '+' || *s == '-')) {
    negative = *s == '-';
    ++s;
  }
  uint64_t digits = 0;
  const char* const first_digit = s;
  read_digits(digits);
  int64_t count = s - first_digit;
  int64_t fraction = 0;
  const bool point = s != end && *s == '.';
  if (point) {
    const char* const first_fraction = ++s;
    read_digits(digits);
    fraction = s - first_fraction;
    count += fraction;
  }
  if (count > kMantissaDigits || (s != end && (IsNumberBlank(*s) || *s == '.'))) {
    return ScanDecimalGeneral(line, position);
  }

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
    if (s != end && IsNumberBlank(*s)) return ScanDecimalGeneral(line, position);
    if (exponent_negative) exponent = -exponent;
  }

  const auto stop = static_cast<size_t>(s - begin);
  ScanResult result;
  result.stop = stop;
  if (digits != 0) {
    const double magnitude = DecimalMagnitude(digits, exponent - fraction);
    if (std::isinf(magnitude)) return Fault(ScanFault::kOverflow, stop);
    result.value = negative ? -magnitude : magnitude;
  }
  const bool integer = count > 0 && !point && !exponent_letter;
  if (s != end && IsSuffix(*s)) [[unlikely]] {
    return ApplySuffix(line, stop, result.value, integer, result.value);
  }
  if (integer) result.integer = RangeOf(result.value);
  return result;
}

/// A radix number, with `p` at its "&".
[[gnu::noinline]] ScanResult ScanRadix(std::string_view line, size_t p) {
  const size_t n = line.size();
  ++p;
  unsigned radix = 8;
  if (p < n && Upper(line[p]) == 'H') {
    radix = 16;
    ++p;
  } else if (p < n && Upper(line[p]) == 'O') {
    ++p;
  }
  bool negative = false;
  if (p < n && (line[p] == '+' || line[p] == '-')) {
    negative = line[p] == '-';
    ++p;
  }

  uint64_t digits = 0;
  bool any_digit = false;
  bool too_large = false;
  for (; p < n; ++p) {
    const char c = Upper(line[p]);
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    if (d >= radix) break;
    any_digit = true;
    digits = digits * radix + d;
    if (digits > 0xFFFFFFFFu) {
      too_large = true;
      digits = 0xFFFFFFFFu;  // keep reading the digits, so that the whole number is taken
    }
  }
  // Beyond 32 bits neither two's-complement reading has a meaning: refused as an overflow.
  if (too_large) return Fault(ScanFault::kOverflow, p);

  const bool long_suffix = p < n && line[p] == '&';
  const auto bits = digits;
  int32_t value;
  if (negative) {
    value = static_cast<int32_t>(0u - bits);
  } else if (!long_suffix && bits <= 0xFFFFu) {
    value = static_cast<int16_t>(bits);
  } else {
    value = static_cast<int32_t>(bits);
  }
  const double unsigned_value = static_cast<double>(digits);
  return ApplySuffix(line, p, static_cast<double>(value), any_digit,
                     negative ? -unsigned_value : unsigned_value);
}

}  // namespace

uint16_t FaultError(ScanFault fault) {
  switch (fault) {
    case ScanFault::kOverflow:
      return kErrorOverflow;
    case ScanFault::kTypeMismatch:
      return kErrorTypeMismatch;
    case ScanFault::kNone:
    case ScanFault::kSyntax:
      break;
  }
  return 0;
}

ScanResult ScanNumber(std::string_view line, size_t position) {
  size_t p = position < line.size() ? position : line.size();
  while (p < line.size() && IsFieldBlank(line[p])) ++p;
  if (p < line.size() && line[p] == '&') [[unlikely]]
    return ScanRadix(line, p);
  return ScanDecimal(line, p);
}

namespace {

/// The field parser into `values`, which has room for every destination.
ScanFault ParseInto(std::string_view line, std::span<float* const> destinations, float* values) {
  const size_t count = destinations.size();
  const size_t n = line.size();
  size_t p = 0;
  for (size_t i = 0; i < count; ++i) {
    const ScanResult number = ScanNumber(line, p);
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

}  // namespace

ScanFault ParseFields(std::string_view line, std::span<float* const> destinations) {
  std::array<float, 8> values;
  if (destinations.size() <= values.size()) return ParseInto(line, destinations, values.data());
  std::vector<float> more_values(destinations.size());
  return ParseInto(line, destinations, more_values.data());
}

}  // namespace talvexor
