#include "console/number_scan.h"

#include <array>
#include <optional>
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

/// Blanks between fields.
constexpr bool IsFieldBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
/// Blanks that a decimal number passes over anywhere inside it.
constexpr bool IsNumberBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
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
  const auto skip_blanks = [&] {
    while (p < n && IsNumberBlank(line[p])) ++p;
  };
  skip_blanks();

  bool negative = false;
  if (p < n && (line[p] == '+' || line[p] == '-')) {
    negative = line[p] == '-';
    ++p;
    skip_blanks();
  }

  // The mantissa. `place` is P: the mantissa is 0.d1d2d3... * 10^P.
  uint64_t mantissa = 0;
  int kept = 0;
  int64_t place = 0;
  bool any_digit = false;
  bool significant = false;
  bool point = false;
  while (p < n) {
    const char c = line[p];
    if (IsDigit(c)) {
      any_digit = true;
      if (significant || c != '0') {
        significant = true;
        if (kept < kMantissaDigits) {
          mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
          ++kept;
        }
        if (!point) ++place;
      } else if (point) {
        --place;  // a zero between the point and the first significant digit
      }
      ++p;
      skip_blanks();
    } else if (c == '.' && !point) {
      point = true;
      ++p;
      skip_blanks();
    } else {
      // A second point ends the mantissa; before any digit it still belongs to the number.
      if (c == '.' && !any_digit) {
        ++p;
        skip_blanks();
      }
      break;
    }
  }

  // The exponent: the letter always starts one, even with no digits after it.
  int32_t exponent = 0;
  bool exponent_letter = false;
  if (p < n && (Upper(line[p]) == 'E' || Upper(line[p]) == 'D')) {
    exponent_letter = true;
    ++p;
    skip_blanks();
    bool exponent_negative = false;
    if (p < n && (line[p] == '+' || line[p] == '-')) {
      exponent_negative = line[p] == '-';
      ++p;
      skip_blanks();
    }
    while (p < n && IsDigit(line[p])) {
      exponent = exponent * 10 + (line[p] - '0');
      if (exponent > kMaxExponent) exponent = kMaxExponent;
      ++p;
      skip_blanks();
    }
    if (exponent_negative) exponent = -exponent;
  }

  double value = 0;  // +0 without a significant digit, whatever the sign and the exponent
  if (significant) {
    for (int i = kept; i < kMantissaDigits; ++i) mantissa *= 10;
    int64_t scale = exponent + place - kMantissaDigits;
    if (scale < kMinScale) scale = kMinScale;
    if (scale > kMaxScale) scale = kMaxScale;
    // M is exact in extended precision; the scaling rounds each product to 64 bits, and the
    // result is rounded once more, to double. From (2 - 2^-53) * 2^1023 on it has no double.
    const std::optional<double> rounded =
        RoundToDouble(ScaleByPowerOfTen(static_cast<Extended>(mantissa), static_cast<int>(scale)));
    if (!rounded) return Fault(ScanFault::kOverflow, p);
    value = negative ? -*rounded : *rounded;
  }
  const bool integer = any_digit && !point && !exponent_letter;
  return ApplySuffix(line, p, value, integer, value);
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

ScanFault ParseFields(std::string_view line, std::span<float* const> destinations) {
  const size_t count = destinations.size();
  std::array<float, 8> inline_values;
  std::vector<float> more_values;
  float* values = inline_values.data();
  if (count > inline_values.size()) {
    more_values.resize(count);
    values = more_values.data();
  }

  const size_t n = line.size();
  size_t p = 0;
  for (size_t i = 0; i < count; ++i) {
    const ScanResult number = ScanNumber(line, p);
    if (number.fault != ScanFault::kNone) return number.fault;
    // From 2^128 - 2^103 on a magnitude rounds beyond the largest single.
    const std::optional<float> single = RoundToSingle(number.value);
    if (!single) return ScanFault::kOverflow;
    values[i] = *single;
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

}  // namespace talvexor
