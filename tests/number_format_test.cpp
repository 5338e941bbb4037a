#include "console/number_format.h"
#include "console/number_format_plain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/bit_cast.h"
#include "console/extended.h"
#include "fake_terminal.h"
#include "machine/float_control.h"
#include "support/float_control_probe.h"

namespace talvexor {
namespace {

float FromBits(uint32_t bits) {
  return talvexor::BitCast<float>(bits);
}

std::string Text(float value) {
  return FormatNumber(value).str();
}

// The written item of each value (the display text and its trailing blank), by the bit
// pattern of the stored single.
TEST(FormatNumber, WorkedExamples) {
  struct Row {
    uint32_t bits;
    std::string_view item;
  };
  constexpr Row kRows[] = {
      {0x4202088A, " 32.50834 "},      // 32.50834
      {0x42000000, " 32 "},            // 32
      {0x41F00000, " 30 "},            // 30
      {0x3F800000, " 1 "},             // 1
      {0xBF800000, "-1 "},             // -1
      {0x3F000000, " .5 "},            // 0.5
      {0xBF000000, "-.5 "},            // -0.5
      {0x00000000, " 0 "},             // 0
      {0x80000000, " 0 "},             // negative zero
      {0x4996B438, " 1234567 "},       // 1234567
      {0x4B18967F, " 9999999 "},       // 9999999
      {0x4B3C614E, " 1.234568E+07 "},  // 12345678
      {0x4B189680, " 1E+07 "},         // 1E7
      {0x3DCCCCCD, " .1 "},            // 0.1
      {0x3C23D70A, " .01 "},           // 0.01
      {0x3A83126F, " .001 "},          // 0.001
      {0x33D6BF95, " .0000001 "},      // 1E-7
      {0x33EC3924, " 1.1E-07 "},       // 1.1E-7
      {0x34210FB0, " 1.5E-07 "},       // 1.5E-7
      {0x322BCC77, " 1E-08 "},         // 1E-8
      {0x2F24ED3F, " 1.5E-10 "},       // 1.5E-10
      {0x7F7FC99E, " 3.4E+38 "},       // 3.4E38
      {0xC2020888, "-32.50833 "},      // -32.50833
      {0x42020888, " 32.50833 "},      // 32.508333
      {0x41EF3333, " 29.9 "},          // 29.9
      {0x47F1205A, " 123456.7 "},      // 123456.7
      {0x3EAAAAAB, " .3333333 "},      // 1/3
      {0x3F2AAAAB, " .6666667 "},      // 2/3
      {0x3AA1CEF2, " .0012345 "},      // 0.0012345
      {0x3AA1D132, " 1.234567E-03 "},  // 0.001234567
      {0x4996B43C, " 1234568 "},       // 1234567.5
      {0x4996B444, " 1234569 "},       // 1234568.5
      {0xC996B43C, "-1234568 "},       // -1234567.5
      {0x4640E480, " 12345.13 "},      // 12345.125
      {0x499EB0FC, " 1300000 "},       // 1299999.5
      {0x51BA43B7, " 1E+11 "},         // 99999997952
      {0x7F7FFFFF, " 3.402823E+38 "},  // largest finite single
      {0x00000001, " 1.401298E-45 "},  // smallest positive subnormal
  };
  static_assert(std::size(kRows) == 38);
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << std::hex << std::uppercase << row.bits);
    ASSERT_EQ(row.item.back(), ' ');
    EXPECT_EQ(Text(FromBits(row.bits)), row.item.substr(0, row.item.size() - 1));
  }
}

// The sixteen digits before rounding, and the seven after it, where the rounding has work to
// do: the carry through seven nines, the bias at the 16th digit, and exact ties.
TEST(FormatNumber, DigitsBeforeAndAfterRounding) {
  struct Row {
    uint32_t bits;
    std::string_view digits16;
    int exponent16;
    std::string_view digits7;
    int exponent7;
  };
  constexpr Row kRows[] = {
      // 0.00999999977648258209228515625: the 8th digit carries through all seven nines.
      {0x3C23D70A, "9999999776482582", -18, "1", -2},
      // 0.100000001490116119384765625: the 16th digit is rounded up by the bias.
      {0x3DCCCCCD, "1000000014901161", -16, "1", -1},
      // 1234567.5 exactly: a tie goes up.
      {0x4996B43C, "12345675", -1, "1234568", 0},
      // 12345.125 exactly: the 8th digit alone decides, the 5 after the 2 rounds it up.
      {0x4640E480, "12345125", -3, "1234513", -2},
      // 1299999.5 exactly: the carry stops at the 3 and the zeros after it are dropped.
      {0x499EB0FC, "12999995", -1, "13", 5},
      // 1/3 rounded to single: 0.3333333432674407958984375.
      {0x3EAAAAAB, "3333333432674408", -16, "3333333", -7},
      // 2^-149 = 1.40129846432481707092372958329e-45.
      {0x00000001, "1401298464324817", -60, "1401298", -51},
      // The largest single, 340282346638528859811704183484516925440.
      {0x7F7FFFFF, "3402823466385289", 23, "3402823", 32},
      // 16 exactly.
      {0x41800000, "16", 0, "16", 0},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << std::hex << std::uppercase << row.bits);
    const DecimalDigits full = ToDecimalDigits(FromBits(row.bits));
    EXPECT_EQ(full.view(), row.digits16);
    EXPECT_EQ(full.exponent, row.exponent16);
    const DecimalDigits rounded = RoundDigits(full);
    EXPECT_EQ(rounded.view(), row.digits7);
    EXPECT_EQ(rounded.exponent, row.exponent7);
    EXPECT_EQ(rounded.sign, ' ');
  }
}

TEST(RoundDigits, EighthDigitAloneDecides) {
  struct Row {
    std::string_view digits;
    int exponent;
    std::string_view rounded;
    int rounded_exponent;
  };
  constexpr Row kRows[] = {
      {"1234567499999999", -10, "1234567", -1},  // below 5, whatever follows
      {"1234567500000000", -10, "1234568", -1},  // 5 rounds up
      {"99999995", 0, "1", 8},                   // carry past the first digit
      {"99999994", 0, "9999999", 1},             // no carry
      {"10000004", 3, "1", 10},                  // zeros left after the cut are dropped
      {"1234567", -3, "1234567", -3},            // seven digits stay as they are
      {"5", 2, "5", 2},
      {"0", 0, "0", 0},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.digits);
    DecimalDigits d;
    d.sign = '-';
    for (size_t i = 0; i < row.digits.size(); ++i) d.digits[i] = row.digits[i];
    d.count = static_cast<uint8_t>(row.digits.size());
    d.exponent = static_cast<int16_t>(row.exponent);
    const DecimalDigits r = RoundDigits(d);
    EXPECT_EQ(r.view(), row.rounded);
    EXPECT_EQ(r.exponent, row.rounded_exponent);
    EXPECT_EQ(r.sign, '-');
  }
}

// The sign takes the place of the leading blank and changes nothing else.
TEST(FormatNumber, NegativeValuesMirrorPositiveOnes) {
  for (const uint32_t bits : {0x4202088Au, 0x3F000000u, 0x4B3C614Eu, 0x33D6BF95u, 0x00000001u,
                              0x7F7FFFFFu, 0x4996B43Cu, 0x3C23D70Au}) {
    SCOPED_TRACE(bits);
    const std::string positive = Text(FromBits(bits));
    const std::string negative = Text(FromBits(bits | 0x80000000u));
    ASSERT_EQ(positive[0], ' ');
    EXPECT_EQ(negative, std::string("-").append(positive, 1));
  }
}

// Around the edges of the two layouts and of the subnormal range.
TEST(FormatNumber, LayoutEdges) {
  struct Row {
    uint32_t bits;
    std::string_view text;
  };
  constexpr Row kRows[] = {
      {0x4B189680, " 1E+07"},         // 10000000: eight digits before the point
      {0x4B18967F, " 9999999"},       // 9999999: seven
      {0x4B189681, " 1E+07"},         // 10000001 rounds to 1E+07
      {0x4A989680, " 5000000"},       // 5000000: trailing zeros in plain form
      {0x3F9E064B, " 1.234567"},      // 1.234567
      {0x3DFCD6DE, " .1234567"},      // .1234567: no 0 before the point
      {0x3C4A457E, " 1.234567E-02"},  // .01234567 needs 8 places
      {0x3727C5AC, " .00001"},        // 1E-5
      {0x3F7FFFFF, " .9999999"},      // 0.99999994: the 8th digit is 4
      {0x00800000, " 1.175494E-38"},  // the smallest normal single
      {0x007FFFFF, " 1.175494E-38"},  // the largest subnormal single
      {0x00000002, " 2.802597E-45"},  // a subnormal with one significant bit
      {0x0E2B5816, " 2.111979E-30"},  // two-digit negative exponent
      {0x7E967699, " 1E+38"},         // 1E38
      {0x4B7FFFFF, " 1.677722E+07"},  // 16777215: eight digits, rounded to seven
      {0x497423FF, " 999999.9"},      // 999999.9375
      {0x3DCCCCCC, " 9.999999E-02"},  // 0.099999994: the 7th digit would lie 8 places out
      {0x33D6BF94, " 9.999999E-08"},  // 9.9999994E-8, just below 1E-7
      {0x33D6BF96, " .0000001"},      // 1.00000008E-7: rounds to one digit, 7 places out
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << std::hex << std::uppercase << row.bits);
    EXPECT_EQ(Text(FromBits(row.bits)), row.text);
  }
}

/// The digits and the exponent that a display text stands for: Digits times 10^exponent, as
/// in DecimalDigits, read back from the plain or the exponent form.
struct ShownDigits {
  std::string digits;
  int exponent = 0;
};

ShownDigits ReadBack(std::string_view text) {
  ShownDigits shown;
  const size_t e = text.find('E');
  if (e != std::string_view::npos) {
    const std::string_view mantissa = text.substr(0, e);
    const int power = std::stoi(std::string(text.substr(e + 1)));
    for (const char c : mantissa) {
      if (c != '.') shown.digits += c;
    }
    shown.exponent = power - static_cast<int>(shown.digits.size()) + 1;
    return shown;
  }
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  shown.digits = std::string(whole) + std::string(fraction);
  shown.exponent = -static_cast<int>(fraction.size());
  const size_t first = shown.digits.find_first_not_of('0');
  shown.digits.erase(0, first == std::string::npos ? shown.digits.size() - 1 : first);
  while (shown.digits.size() > 1 && shown.digits.back() == '0') {
    shown.digits.pop_back();
    ++shown.exponent;
  }
  return shown;
}

// FormatNumber rounds the digits with its own word arithmetic instead of calling RoundDigits;
// the text must stand for exactly the digits and exponent that RoundDigits gives. Checked on
// a spread of patterns over the whole range and on the patterns around each power of ten,
// where the rounding carries through nines and the form changes.
TEST(FormatNumber, ShowsTheDigitsOfRoundDigits) {
  std::vector<uint32_t> patterns;
  for (uint32_t bits = 1; bits < 0x7F800000; bits += 32749) patterns.push_back(bits);
  for (int power = -45; power <= 38; ++power) {
    const float near = std::strtof(("1e" + std::to_string(power)).c_str(), nullptr);
    const uint32_t bits = talvexor::BitCast<uint32_t>(near);
    for (uint32_t d = 0; d < 16; ++d) {
      patterns.push_back(bits - 8 + d);
    }
  }
  for (const uint32_t magnitude : patterns) {
    if ((magnitude & 0x7F800000) == 0x7F800000 || magnitude == 0) continue;
    for (const uint32_t bits : {magnitude, magnitude | 0x80000000u}) {
      SCOPED_TRACE(::testing::Message() << std::hex << std::uppercase << bits);
      const DecimalDigits rounded = RoundDigits(ToDecimalDigits(FromBits(bits)));
      const std::string text = Text(FromBits(bits));
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text[0], rounded.sign);
      const ShownDigits shown = ReadBack(std::string_view(text).substr(1));
      EXPECT_EQ(shown.digits, rounded.view());
      EXPECT_EQ(shown.exponent, rounded.exponent);
    }
  }
}

// The display digits do not depend on the control word in force: the conversion works on
// integer significands and never touches the floating-point unit, whose word stays the caller's.
TEST(FormatNumber, IndependentOfControlWord) {
  const uint16_t before = support::ReadFloatControlWord();
  for (const int rounding : {0x0000, 0x0400, 0x0800, 0x0C00}) {
    for (const int precision : {0x0000, 0x0200, 0x0300}) {
      const uint16_t control = static_cast<uint16_t>(0x007F | precision | rounding);
      SCOPED_TRACE(control);
      machine::LoadFloatControlWord(control);
      const std::string third = Text(FromBits(0x3EAAAAAB));
      const std::string hundredth = Text(FromBits(0x3C23D70A));
      const std::string largest = Text(FromBits(0x7F7FFFFF));
      const std::string tiny = Text(FromBits(0x00000001));
      const uint16_t after = support::ReadFloatControlWord();
      machine::LoadFloatControlWord(before);
      if (support::HasFloatControlWord()) {
        EXPECT_EQ(after, control);
      }
      EXPECT_EQ(third, " .3333333");
      EXPECT_EQ(hundredth, " .01");
      EXPECT_EQ(largest, " 3.402823E+38");
      EXPECT_EQ(tiny, " 1.401298E-45");
    }
  }
}

using testing::ConsoleFixture;

// An item that would run past column 80, its trailing blank counted, starts on the next row;
// from column 1 it is written in place.
TEST(WriteNumber, FitCheckWithTheTrailingBlank) {
  struct Row {
    int column;
    uint32_t bits;
    std::string_view item;
    int item_row;
    int item_column;
  };
  constexpr Row kRows[] = {
      {67, 0x4B3C614E, " 1.234568E+07 ", 5, 67},  // ends in column 80: stays on the row
      {68, 0x4B3C614E, " 1.234568E+07 ", 6, 1},   // would end in column 81: next row
      {68, 0x7F7FC99E, " 3.4E+38 ", 5, 68},       // ends in column 76
      {1, 0x4B3C614E, " 1.234568E+07 ", 5, 1},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.column);
    ConsoleFixture fixture;
    const TextScreen& screen = testing::ScreenOf(fixture.console);
    fixture.console.SetCursor(5, row.column);
    fixture.console.WriteNumber(FromBits(row.bits));
    const int size = static_cast<int>(row.item.size());
    EXPECT_EQ(screen.RowBytes(row.item_row)
                  .substr(static_cast<size_t>(row.item_column - 1), row.item.size()),
              row.item);
    EXPECT_EQ(screen.cursor_row(), row.item_row);
    EXPECT_EQ(screen.cursor_column(), row.item_column + size);
    if (row.item_row != 5) {
      EXPECT_EQ(screen.RowText(5), "");
    }
  }
}

// The trailing blank is written before the line end, on the row the number ends on.
TEST(WriteNumber, LineEndComesAfterTheTrailingBlank) {
  ConsoleFixture fixture;
  const TextScreen& screen = testing::ScreenOf(fixture.console);
  fixture.console.SetCursor(3, 1);
  fixture.console.WriteText("X");
  fixture.console.WriteNumberLine(FromBits(0xBF000000));  // -0.5
  fixture.console.WriteNumber(FromBits(0x42000000));      // 32
  EXPECT_EQ(screen.RowBytes(3).substr(0, 6), "X-.5  ");
  EXPECT_EQ(screen.RowBytes(4).substr(0, 5), " 32  ");
  EXPECT_EQ(screen.cursor_row(), 4);
  EXPECT_EQ(screen.cursor_column(), 5);
}

}  // namespace
}  // namespace talvexor
