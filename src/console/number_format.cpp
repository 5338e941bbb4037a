#include "console/number_format.h"

#include <bit>
#include <cstring>

#include "console/power_of_ten.h"

namespace talvexor {
namespace {

using Fraction72 = unsigned __int128;

/// The scale limit L = 1 - 922 * 2^-64: a scaled value at or above it would give a first digit
/// of ten once the rounding bias is added, so it is brought down by another factor of ten.
constexpr ExtendedMagnitude kScaleLimit = {0xFFFFFFFFFFFFFC66, -1};
/// The nearest extended value to one tenth, the same as the 10^-1 entry of the table.
constexpr ExtendedMagnitude kOneTenth = {0xCCCCCCCCCCCCCCCD, -4};

/// 922 units of 2^-64 as a 72-bit fraction: just under half a unit of the 16th decimal place
/// (half a unit is 922.34 such units), so the 16 digits cut below come out rounded.
constexpr Fraction72 kDigitBias = Fraction72{922} << 8;

/// The 72-bit fraction is kept as two 36-bit halves, so that multiplying it by ten takes two
/// plain 64-bit products and the carry between them.
constexpr uint64_t kHalfMask = (uint64_t{1} << 36) - 1;

/// One step of the digits: the 72-bit fraction (high and low halves) times ten; returns the
/// whole part and keeps the fraction.
inline uint64_t TimesTen(uint64_t& high, uint64_t& low) {
  low *= 10;
  high = high * 10 + (low >> 36);
  low &= kHalfMask;
  const uint64_t digit = high >> 36;
  high &= kHalfMask;
  return digit;
}

/// The magnitude of a nonzero single widened to extended, which is exact: a subnormal single
/// is a normal extended value.
inline ExtendedMagnitude WidenMagnitude(uint32_t magnitude_bits) {
  const int single_exponent = static_cast<int>(magnitude_bits >> 23);
  const uint32_t fraction = magnitude_bits & 0x7FFFFF;
  if (single_exponent != 0) {
    return {uint64_t{0x800000 | fraction} << 40, single_exponent - 127};
  }
  const int top = 31 - std::countl_zero(fraction);  // the leading bit, 0 to 22
  return {uint64_t{fraction} << (63 - top), top - 149};
}

/// The 16 digits of a nonzero magnitude as digit values 0 to 9, eight to a word with the
/// earlier digit in the lower byte, and the decimal exponent k of the scaled value: the
/// magnitude is 0.d1d2...d16 times 10^k.
struct SixteenDigits {
  uint64_t first;   ///< digits 1 to 8
  uint64_t second;  ///< digits 9 to 16
  int k;
};

// The products are formed in integer arithmetic on the significands (MultiplyToNearest),
// each rounded to nearest at 64 bits, so the digits are the same under any control word and
// the floating-point unit is not touched at all.
// With `all` false only the first eight digits are made; `second` is then 0.
[[gnu::always_inline]] inline SixteenDigits DigitsOfMagnitude(uint32_t magnitude_bits,
                                                              bool all = true) {
  // The decimal exponent k with x * 10^-k in [0.1, 1.07), from the biased exponent E and the
  // top 8 significand bits t of the extended form: 19728 / 65536 is log10(2) per binary place,
  // the other terms correct for the position within the binade.
  const ExtendedMagnitude x = WidenMagnitude(magnitude_bits);
  const int32_t biased = x.exponent + 16383;
  const int32_t top_byte = static_cast<int32_t>(x.significand >> 56);
  const int32_t estimate = 19728 * biased + 77 * (biased >> 8) + 154 * top_byte - 323162868;
  int k = estimate >> 16;  // floor(estimate / 65536)

  ExtendedMagnitude y = ScaleMagnitudeByPowerOfTen(x, -k);  // -k lies in -39 to 44
  if (y.exponent > kScaleLimit.exponent ||
      (y.exponent == kScaleLimit.exponent && y.significand >= kScaleLimit.significand)) {
    y = MultiplyToNearest(y, kOneTenth);
    ++k;
  }
  // 1/16 < y < 1 (exponent -4 to -1), so y * 2^72 is a whole number of at most 72 bits.
  const Fraction72 f = (Fraction72{y.significand} << (y.exponent + 9)) + kDigitBias;

  // 16 times: the fraction times ten, its whole part the next digit, its fraction kept.
  uint64_t high = static_cast<uint64_t>(f >> 36);
  uint64_t low = static_cast<uint64_t>(f) & kHalfMask;
  SixteenDigits digits = {0, 0, k};
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) digits.first |= TimesTen(high, low) << (8 * i);
  if (all) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) digits.second |= TimesTen(high, low) << (8 * i);
  }
  return digits;
}

/// The number of digits up to the last that is not 0, 1 to 16 (the first digit never is 0).
inline int SignificantDigitCount(const SixteenDigits& digits) {
  return digits.second != 0 ? 16 - std::countl_zero(digits.second) / 8
                            : 8 - std::countl_zero(digits.first) / 8;
}

// The digit words are read and written as bytes in memory order.
static_assert(std::endian::native == std::endian::little);

/// Eight '0' characters.
constexpr uint64_t kZeroCharacters = 0x3030303030303030;

inline void ToDecimalDigitsOf(uint32_t bits, DecimalDigits& d) {
  const uint32_t magnitude_bits = bits & 0x7FFFFFFF;
  if (magnitude_bits == 0) {
    d.sign = ' ';  // negative zero displays like zero
    d.digits[0] = '0';
    d.count = 1;
    d.exponent = 0;
    return;
  }
  d.sign = (bits >> 31) != 0 ? '-' : ' ';
  const SixteenDigits digits = DigitsOfMagnitude(magnitude_bits);
  const uint64_t first = digits.first + kZeroCharacters;
  const uint64_t second = digits.second + kZeroCharacters;
  std::memcpy(d.digits.data(), &first, sizeof first);
  std::memcpy(d.digits.data() + 8, &second, sizeof second);
  const int n = SignificantDigitCount(digits);
  d.count = static_cast<uint8_t>(n);  // the trailing zeros dropped
  d.exponent = static_cast<int16_t>(digits.k - n);
}

inline void RoundDigitsOf(DecimalDigits& d) {
  if (d.count > 7) {
    d.exponent = static_cast<int16_t>(d.exponent + (d.count - 7));
    const bool round_up = d.digits[7] >= '5';
    d.count = 7;
    if (round_up) {
      // A digit that becomes ten is dropped and carries into the one before it.
      while (d.count > 0 && d.digits[d.count - 1] == '9') {
        --d.count;
        ++d.exponent;
      }
      if (d.count == 0) {
        d.digits[0] = '1';
        d.count = 1;
      } else {
        ++d.digits[d.count - 1];
      }
    }
  }
  while (d.count > 1 && d.digits[d.count - 1] == '0') {
    --d.count;
    ++d.exponent;
  }
}

/// The decimal exponents of singles in exponent form, -45 to 38 (the smallest subnormal is
/// 1.401298E-45, the largest finite single 3.402823E+38), and their texts: the letter E, the
/// sign and two digits.
constexpr int kMinDecimalExponent = -45;
constexpr int kMaxDecimalExponent = 38;
constexpr auto kExponentTexts = [] {
  std::array<std::array<char, 4>, kMaxDecimalExponent - kMinDecimalExponent + 1> texts{};
  for (int x = kMinDecimalExponent; x <= kMaxDecimalExponent; ++x) {
    const int units = x >= 0 ? x : -x;
    texts[static_cast<size_t>(x - kMinDecimalExponent)] = {'E', x >= 0 ? '+' : '-',
                                                           static_cast<char>('0' + units / 10),
                                                           static_cast<char>('0' + units % 10)};
  }
  return texts;
}();

}  // namespace

DecimalDigits ToDecimalDigits(float value) {
  DecimalDigits d;
  ToDecimalDigitsOf(std::bit_cast<uint32_t>(value), d);
  return d;
}

DecimalDigits RoundDigits(DecimalDigits d) {
  RoundDigitsOf(d);
  return d;
}

NumberText FormatNumber(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint32_t magnitude_bits = bits & 0x7FFFFFFF;
  // The rounded digits as eight characters, '0' after the last, the first digit in the lowest
  // byte: the zeros that plain form writes after the digits come with them, and each piece of
  // the text is one 8-byte store.
  uint64_t digits = kZeroCharacters;  // zero, of either sign, is the digit 0
  int n = 1;
  int e = 0;
  char sign = ' ';
  if (magnitude_bits != 0) {
    sign = (bits >> 31) != 0 ? '-' : ' ';
    // Only the first 7 digits stay and the 8th decides the rounding; the digits after it do
    // not matter. The 7 are taken as they are, zeros at the end included: the trailing zeros
    // are dropped below, whether they were digits or came from the rounding.
    const SixteenDigits all = DigitsOfMagnitude(magnitude_bits, false);
    e = all.k - 7;
    const bool round_up = (all.first >> 56) >= 5;
    // The 7 digits with the first in the top byte and the 7th in byte 1, each digit plus 246:
    // a 9 becomes 255, so the one added to the 7th digit carries through the 9s before it in
    // the plain integer sum, leaving 0 where a digit became ten. A digit that did not is still
    // 246 or more, so the top bit of each byte tells which bytes take the 246 back.
    constexpr uint64_t kDigitOffset = 0xF6F6F6F6F6F6F600;
    constexpr uint64_t kLowBits = 0x0101010101010101;
    const uint64_t offset = (__builtin_bswap64(all.first) & ~uint64_t{0xFF}) + kDigitOffset;
    uint64_t rounded = offset + (uint64_t{round_up} << 8);
    const bool carried_out = rounded < offset;  // all 7 digits were 9: the value is 10^7
    const uint64_t not_ten = ((rounded >> 7) & kLowBits) * 0xFF;
    rounded = (rounded & not_ten) - (kDigitOffset & not_ten);
    if (carried_out) {
      rounded = uint64_t{1} << 56;  // the single digit 1, one place up
      ++e;
    }
    // The trailing zeros of the 7 digits are dropped, the exponent growing by 1 for each.
    const int zeros = std::countr_zero(rounded) / 8 - 1;  // 0 to 6
    n = 7 - zeros;
    e += zeros;
    digits = __builtin_bswap64(rounded + kZeroCharacters);
  }

  // The characters after the sign, the first in the lowest byte, are formed in one word and
  // stored at once; the bytes past the text are cleared, as in a fresh NumberText.
  NumberText text;
  char* out = text.chars.data();
  out[0] = sign;
  uint64_t word;
  size_t length;
  if (e > 7 || e < -7 || e + n > 7) {
    const int x = e + n - 1;  // the decimal exponent of the first digit
    // The first digit, a full stop and the other digits (at most 8 characters); the exponent
    // follows the digits, over the full stop when there are no others.
    const size_t end = n > 1 ? static_cast<size_t>(n) + 2 : 2;
    word = (digits & 0xFF) | (uint64_t{'.'} << 8) | ((digits >> 8) << 16);
    word &= ~uint64_t{0} >> (64 - 8 * (end - 1));
    std::memcpy(out + 1, &word, sizeof word);
    std::memcpy(out + end, kExponentTexts[static_cast<size_t>(x - kMinDecimalExponent)].data(), 4);
    length = end + 4;
  } else {
    // At most 8 characters after the sign: e >= -7 leaves at most 7 digits and zeros after
    // the point, and p < n at most 7 digits and the point.
    const int p = e + n;  // digits before the point
    if (p <= 0) {
      // The point, -p zeros (0 to 6), the digits.
      const int zeros = -p;
      word = uint64_t{'.'} | ((kZeroCharacters & ((uint64_t{1} << (8 * zeros)) - 1)) << 8) |
             (digits << (8 * (zeros + 1)));
      length = static_cast<size_t>(2 + zeros + n);
    } else if (p < n) {
      // The first p digits (1 to 6), the point, the other digits.
      const uint64_t before = digits & ((uint64_t{1} << (8 * p)) - 1);
      word = before | (uint64_t{'.'} << (8 * p)) | ((digits >> (8 * p)) << (8 * (p + 1)));
      length = static_cast<size_t>(n) + 2;
    } else {
      word = digits;  // the digits and p - n zeros, p at most 7
      length = static_cast<size_t>(p) + 1;
    }
    word &= ~uint64_t{0} >> (64 - 8 * (length - 1));
    std::memcpy(out + 1, &word, sizeof word);
  }
  text.length = length;
  return text;
}

}  // namespace talvexor
