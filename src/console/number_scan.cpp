// The number syntax of line input, read plainly: the definition of what ScanNumber gives. A
// decimal number is read into its significant digits and scale, and its value is those digits
// scaled in extended precision; radix numbers are read in 16 or 32 bits; then the type
// suffixes, and the comma-separated fields of a line. ScanNumber itself reads the usual forms
// by a faster route (number_scan_fast.cpp) to the same results.
#include "console/number_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "console/extended.h"
#include "console/number_scan_parts.h"
#include "console/power_of_ten.h"

namespace talvexor {

namespace scan {

namespace {

constexpr char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

/// The smallest number of 18 digits.
constexpr uint64_t kEighteenDigits = 100'000'000'000'000'000;

/// A position in a line that reads a decimal number's pieces. Past the end it reads a NUL, which
/// continues no number (as a NUL inside the line does not).
class Reader {
 public:
  Reader(std::string_view line, size_t p) : line_(line), p_(p) {}
  size_t position() const { return p_; }
  char Peek() const { return p_ < line_.size() ? line_[p_] : '\0'; }
  void Next() { ++p_; }
  void SkipBlanks() {
    while (IsNumberBlank(Peek())) ++p_;
  }
  /// A sign, when there is one: whether it is a minus.
  bool Sign() {
    const char c = Peek();
    if (c != '+' && c != '-') return false;
    ++p_;
    return c == '-';
  }

 private:
  std::string_view line_;
  size_t p_;
};

/// A mantissa: its significant digits (the first 18 kept) and `place`, the power of ten of the
/// place before the first of them (the mantissa is 0.d1d2d3... * 10^place).
struct Mantissa {
  uint64_t digits = 0;
  int kept = 0;
  int64_t place = 0;
  bool any_digit = false;
  bool point = false;
};

void TakeDigit(Mantissa& m, char c) {
  m.any_digit = true;
  if (c == '0' && m.digits == 0) {  // not significant yet
    if (m.point) --m.place;         // a zero between the point and the first significant digit
    return;
  }
  if (m.kept < kMantissaDigits) {
    m.digits = m.digits * 10 + static_cast<uint64_t>(c - '0');
    ++m.kept;
  }
  if (!m.point) ++m.place;
}

/// The digits and the point of a mantissa, blanks passed over.
Mantissa ReadMantissa(Reader& r) {
  Mantissa m;
  for (;; r.Next()) {
    const char c = r.Peek();
    if (IsDigit(c)) {
      TakeDigit(m, c);
    } else if (c == '.' && !m.point) {
      m.point = true;
    } else if (c == '.') {
      // A second point ends the mantissa; before any digit it still belongs to the number.
      if (!m.any_digit) {
        r.Next();
        r.SkipBlanks();
      }
      return m;
    } else if (!IsNumberBlank(c)) {
      return m;
    }
  }
}

/// The exponent after its letter, blanks passed over; its digits beyond kMaxExponent are read
/// as kMaxExponent. No digit at all is the exponent 0.
int32_t ReadExponent(Reader& r) {
  r.SkipBlanks();
  const bool negative = r.Sign();
  int32_t exponent = 0;
  for (char c = r.Peek(); IsDigit(c) || IsNumberBlank(c); r.Next(), c = r.Peek()) {
    if (IsDigit(c)) exponent = std::min(exponent * 10 + (c - '0'), kMaxExponent);
  }
  return negative ? -exponent : exponent;
}

}  // namespace

DecimalParts ReadDecimal(std::string_view line, size_t p) {
  Reader r(line, p);
  r.SkipBlanks();
  DecimalParts parts;
  parts.negative = r.Sign();
  const Mantissa m = ReadMantissa(r);
  // The exponent: the letter always starts one, even with no digits after it.
  const char letter = Upper(r.Peek());
  const bool exponent_letter = letter == 'E' || letter == 'D';
  int32_t exponent = 0;
  if (exponent_letter) {
    r.Next();
    exponent = ReadExponent(r);
  }
  parts.digits = m.digits;
  parts.exact_scale = exponent + m.place - m.kept;
  parts.stop = r.position();
  parts.integer = m.any_digit && !m.point && !exponent_letter;
  return parts;
}

double ScaleDigits(uint64_t digits, int64_t exact_scale) {
  // M: the digits filled up to 18 with zeros, exact in extended precision.
  uint64_t mantissa = digits;
  int64_t scale = exact_scale;
  while (mantissa < kEighteenDigits) {
    mantissa *= 10;
    --scale;
  }
  scale = std::clamp(scale, kMinScale, kMaxScale);
  const int zeros = std::countl_zero(mantissa);
  const ExtendedMagnitude m = {mantissa << zeros, 63 - zeros};
  return RoundMagnitudeToDouble(ScaleMagnitudeByPowerOfTen(m, static_cast<int>(scale)));
}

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
      if (!integer || !InInt16Range(value)) return Fault(ScanFault::kTypeMismatch, p);
      break;
    case '&':
      if (!integer || !InInt32Range(long_value)) return Fault(ScanFault::kTypeMismatch, p);
      break;
    default:
      return result;
  }
  result.stop = p + 1;
  return result;
}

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

ScanResult ScanNumberPlain(std::string_view line, size_t position) {
  size_t p = std::min(position, line.size());
  while (p < line.size() && IsFieldBlank(line[p])) ++p;
  if (p < line.size() && line[p] == '&') return ScanRadix(line, p);
  const DecimalParts parts = ReadDecimal(line, p);
  return ConcludeDecimal(line, parts,
                         parts.digits != 0 ? ScaleDigits(parts.digits, parts.exact_scale) : 0);
}

}  // namespace scan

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

}  // namespace talvexor
