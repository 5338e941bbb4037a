// The display form of a single by the fast route: only the eight digits it shows and rounds
// by, rounded and laid out in 64-bit words. Every text is the plain formatter's
// (number_format.cpp, which defines them); number_format_sweep_test and `make exhaustive`
// compare the two.
#include <bit>
#include <cstring>

#include "console/bit_cast.h"
#include "console/number_digits.h"
#include "console/number_format.h"

namespace talvexor {
namespace {

using digits::FirstEightDigitsOfMagnitude;
using digits::kZeroCharacters;
using digits::SixteenDigits;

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

/// A nonzero magnitude's digits rounded to the 7 a single shows, trailing zeros dropped:
/// `digits` as eight characters, '0' after the last, the first digit in the lowest byte; `n`
/// digits (1 to 7) and `e` the decimal exponent of the last.
[[gnu::always_inline]] inline void RoundToSevenDigits(uint32_t magnitude_bits, uint64_t& digits,
                                                      int& n, int& e) {
  // Only the first 7 digits stay and the 8th decides the rounding; the digits after it do not
  // matter. The 7 are taken as they are, zeros at the end included: the trailing zeros are
  // dropped below, whether they were digits or came from the rounding.
  const SixteenDigits all = FirstEightDigitsOfMagnitude(magnitude_bits);
  e = all.k - 7;
  const bool round_up = (all.first >> 56) >= 5;
  // The 7 digits with the first in the top byte and the 7th in byte 1, each digit plus 246: a
  // 9 becomes 255, so the one added to the 7th digit carries through the 9s before it in the
  // plain integer sum, leaving 0 where a digit became ten. A digit that did not is still 246
  // or more, so the top bit of each byte tells which bytes take the 246 back.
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

}  // namespace

NumberText FormatNumber(float value) {
  const uint32_t bits = BitCast<uint32_t>(value);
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
    RoundToSevenDigits(magnitude_bits, digits, n, e);
  }

  // The characters after the sign, the first in the lowest byte, are formed in one word and
  // stored at once; the bytes past the text are cleared, as in a fresh NumberText.
  NumberText text;
  char* out = text.chars.data();
  out[0] = sign;
  uint64_t word;
  size_t length;
  if (e + n > 7 || e < -7) {  // as in the plain formatter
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
      const int characters = 2 + zeros + n;
      length = static_cast<size_t>(characters);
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
