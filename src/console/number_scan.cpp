// The number syntax of line input: decimal numbers scaled in extended precision, radix
// numbers read in 16 or 32 bits, the type suffixes, and the comma-separated fields of a line.
#include "console/number_scan.h"

#include <array>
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
/// 10^0 to 10^17, for filling M with zeros on the right.
constexpr std::array<uint64_t, kMantissaDigits> kPowersOfTen = [] {
  std::array<uint64_t, kMantissaDigits> powers{};
  uint64_t power = 1;
  for (uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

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
ScanResult ApplySuffix(std::string_view line, size_t p, double value, bool integer,
                       double long_value) {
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

ScanResult ScanDecimal(std::string_view line, size_t p) {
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

  ScanResult result;
  result.stop = p;
  if (significant) {  // otherwise +0, whatever the sign and the exponent
    // The digits kept, D, stand for D * 10^(e + P - kept). When that is an integer below
    // 2^53 it is a double itself, and the scaling below cannot miss it: its three products
    // and three table entries are each within 2^-64 of exact, together within 2^-61 of the
    // value, far inside the half unit (at least 2^-54 of the value) that rounding to double
    // forgives. Typed integers then take no extended arithmetic at all.
    const int64_t exact_scale = exponent + place - kept;
    if (exact_scale >= 0 && exact_scale < kMantissaDigits &&
        mantissa <= kExactLimit[static_cast<size_t>(exact_scale)]) {
      const auto exact = static_cast<double>(
          static_cast<int64_t>(mantissa * kPowersOfTen[static_cast<size_t>(exact_scale)]));
      result.value = negative ? -exact : exact;
    } else {
      mantissa *= kPowersOfTen[static_cast<size_t>(kMantissaDigits - kept)];
      int64_t scale = exact_scale + kept - kMantissaDigits;
      if (scale < kMinScale) scale = kMinScale;
      if (scale > kMaxScale) scale = kMaxScale;
      // M is exact in extended precision; the scaling rounds each product to 64 bits, and the
      // result is rounded once more, to double (as RoundToDouble does, here without the
      // call): from (2 - 2^-53) * 2^1023 on there is no double, only the infinity.
      const Extended x = ScaleByPowerOfTen(static_cast<Extended>(static_cast<int64_t>(mantissa)),
                                           static_cast<int>(scale));
      const double rounded = static_cast<double>(x);
      if (std::isinf(rounded)) return Fault(ScanFault::kOverflow, p);
      result.value = negative ? -rounded : rounded;
    }
  }
  const bool integer = any_digit && !point && !exponent_letter;
  if (p < n && IsSuffix(text[p])) return ApplySuffix(line, p, result.value, integer, result.value);
  if (integer) result.integer = RangeOf(result.value);
  return result;
}

/// A radix number, with `p` at its "&".
ScanResult ScanRadix(std::string_view line, size_t p) {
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
  const auto bits = static_cast<uint32_t>(digits);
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
  if (p < line.size() && line[p] == '&') return ScanRadix(line, p);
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
