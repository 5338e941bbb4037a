// ScanNumber's fast route against the plain reading that defines it: the same value (bit for
// bit), stop, integer range and fault for every text of a sweep over the syntax and over the
// values where the fast route takes a short cut (exact integers, one product or one quotient of
// doubles) or declines one. And the field parser, which has a short cut of its own to the
// single, against the plain reading rounded to single: the same fault and the same single.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/bit_cast.h"
#include "console/number_scan.h"
#include "console/number_scan_parts.h"

namespace talvexor {
namespace {

/// The field parser's outcome for a line of one field as the plain reading gives it: the number
/// rounded to single, and only blanks after it.
ScanFault PlainField(const std::string& text, float& single) {
  const ScanResult plain = scan::ScanNumberPlain(text, 0);
  if (plain.fault != ScanFault::kNone) return plain.fault;
  single = static_cast<float>(plain.value);
  if (std::isinf(single)) return ScanFault::kOverflow;
  size_t p = plain.stop;
  while (p < text.size() && scan::IsFieldBlank(text[p])) ++p;
  return p == text.size() ? ScanFault::kNone : ScanFault::kSyntax;
}

/// The first text of `texts` whose single from ParseFields differs from the plain reading's,
/// with both; empty when they agree on all.
std::string FirstFieldDifference(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    float fast = 0;
    float plain = 0;
    float* const destinations[] = {&fast};
    const ScanFault fast_fault = ParseFields(text, destinations);
    const ScanFault plain_fault = PlainField(text, plain);
    if (fast_fault != plain_fault ||
        (fast_fault == ScanFault::kNone &&
         talvexor::BitCast<uint32_t>(fast) != talvexor::BitCast<uint32_t>(plain))) {
      char report[120];
      std::snprintf(report, sizeof report, "field: single %a / %a, fault %d / %d",
                    static_cast<double>(fast), static_cast<double>(plain),
                    static_cast<int>(fast_fault), static_cast<int>(plain_fault));
      return "\"" + text + "\" " + report;
    }
  }
  return "";
}

/// The first text of `texts` on which the two readings differ, from every position up to
/// `positions`, with what each gave; empty when they agree on all.
std::string FirstDifference(const std::vector<std::string>& texts, size_t positions = 0) {
  for (const std::string& text : texts) {
    for (size_t p = 0; p <= positions && p <= text.size(); ++p) {
      const ScanResult fast = ScanNumber(text, p);
      const ScanResult plain = scan::ScanNumberPlain(text, p);
      if (talvexor::BitCast<uint64_t>(fast.value) != talvexor::BitCast<uint64_t>(plain.value) ||
          fast.stop != plain.stop || fast.integer != plain.integer || fast.fault != plain.fault) {
        char report[200];
        std::snprintf(report, sizeof report,
                      "at %zu: value %a / %a, stop %zu / %zu, range %d / %d, fault %d / %d", p,
                      fast.value, plain.value, fast.stop, plain.stop,
                      static_cast<int>(fast.integer), static_cast<int>(plain.integer),
                      static_cast<int>(fast.fault), static_cast<int>(plain.fault));
        return "\"" + text + "\" " + report;
      }
    }
  }
  return FirstFieldDifference(texts);
}

std::string Digits(std::mt19937_64& random, int count) {
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random() % 10);
  return digits;
}

// Texts put together from the pieces of the syntax, most of them wrong somewhere: signs, digit
// runs of every length up to past 18, points, blanks inside, exponent letters with and without
// digits, suffixes, radix marks, commas and other bytes. Each is read from every position.
TEST(NumberScanSweep, PiecesOfTheSyntax) {
  const std::vector<std::string> pieces = {"+",
                                           "-",
                                           ".",
                                           ".",
                                           " ",
                                           "\t",
                                           "\r",
                                           "\n",
                                           "E",
                                           "e",
                                           "D",
                                           "d",
                                           "E-",
                                           "D+",
                                           "!",
                                           "#",
                                           "%",
                                           "&",
                                           "&H",
                                           "&O",
                                           "&h1F",
                                           ",",
                                           "x",
                                           "0",
                                           "00",
                                           "1",
                                           "9",
                                           "5",
                                           "32767",
                                           "32768",
                                           "2147483648",
                                           "999999999999999999",
                                           "1000000000000000000000",
                                           "E308",
                                           "E-324",
                                           "E400"};
  std::mt19937_64 random(19);
  std::vector<std::string> texts;
  for (int i = 0; i < 60000; ++i) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 7);
    for (int j = 0; j < count; ++j) {
      text += random() % 3 == 0 ? Digits(random, static_cast<int>(random() % 22))
                                : pieces[random() % pieces.size()];
    }
    texts.push_back(text);
  }
  EXPECT_EQ(FirstDifference(texts, 3), "");
}

// Numbers in the usual form, where the fast route reads them itself: digits with the point at
// every place, exponents over the range of doubles and beyond, in the domains of its short cuts
// (up to 16 digits and 10^-18 to 10^18) and outside them.
TEST(NumberScanSweep, UsualForms) {
  std::mt19937_64 random(20261225);
  std::vector<std::string> texts;
  for (int i = 0; i < 400000; ++i) {
    const int count = 1 + static_cast<int>(random() % (i % 4 == 0 ? 20 : 17));
    std::string digits = Digits(random, count);
    const auto point = static_cast<size_t>(random() % (digits.size() + 1));
    if (random() % 4 != 0) digits.insert(digits.begin() + static_cast<ptrdiff_t>(point), '.');
    std::string text = random() % 2 ? "-" : "";
    text += digits;
    switch (random() % 4) {
      case 0:
        break;
      case 1:
        text += 'E';
        text += std::to_string(static_cast<int>(random() % 41) - 20);
        break;
      case 2:
        text += 'D';
        text += std::to_string(static_cast<int>(random() % 701) - 350);
        break;
      default:
        text += 'e';
        text += std::to_string(static_cast<int>(random() % 37) - 18);
        break;
    }
    texts.push_back(text);
  }
  EXPECT_EQ(FirstDifference(texts), "");
}

// Decimals of one and two places, which the fast route takes as one quotient of doubles with no
// check at all: every value up to two million, then long digit runs up to 2^53 and the runs
// around its powers of two, with more places beside them (where the check decides).
TEST(NumberScanSweep, QuotientsOfFewPlaces) {
  std::vector<std::string> texts;
  for (int64_t v = 1; v <= 2000000; ++v) {
    const std::string digits = std::to_string(v);
    texts.push_back(digits.substr(0, digits.size() - 1) + "." + digits.substr(digits.size() - 1));
    if (v % 7 == 0 && digits.size() >= 2) {
      texts.push_back(digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2));
    }
  }
  std::mt19937_64 random(29);
  for (int i = 0; i < 200000; ++i) {
    const auto v = static_cast<int64_t>(random() % (uint64_t{1} << 53));
    const int shift = static_cast<int>(random() % 54);
    const int64_t near_power = (int64_t{1} << shift) + static_cast<int64_t>(random() % 5) - 2;
    for (const int64_t value : {v, near_power}) {
      const std::string digits = std::to_string(value);
      for (size_t places = 1; places <= 4 && places < digits.size(); ++places) {
        texts.push_back(digits.substr(0, digits.size() - places) + "." +
                        digits.substr(digits.size() - places));
      }
    }
  }
  EXPECT_EQ(FirstDifference(texts), "");
}

// Long digit runs, read in one pass with the digits beyond the 18th significant one counted:
// 19 to 40 digits, leading zeros before them or after the point, the point anywhere, nines
// that the truncation keeps from rounding, and exponents.
TEST(NumberScanSweep, LongDigitRuns) {
  std::mt19937_64 random(1919);
  std::vector<std::string> texts;
  for (int i = 0; i < 300000; ++i) {
    const int count = 19 + static_cast<int>(random() % 22);
    std::string digits =
        random() % 5 == 0 ? std::string(static_cast<size_t>(count), '9') : Digits(random, count);
    if (random() % 4 == 0) digits.insert(0, static_cast<size_t>(random() % 25), '0');
    if (random() % 4 != 0) {
      const auto point = static_cast<size_t>(random() % (digits.size() + 1));
      digits.insert(digits.begin() + static_cast<ptrdiff_t>(point), '.');
    }
    std::string text = random() % 2 ? "-" : "";
    text += digits;
    if (random() % 3 == 0) {
      text += 'e';
      text += std::to_string(static_cast<int>(random() % 81) - 40);
    }
    if (random() % 8 == 0) text += random() % 2 ? "#" : "%";
    texts.push_back(text);
  }
  EXPECT_EQ(FirstDifference(texts), "");
}

// Exact integers and their neighbours: small integers, the bounds of the integer ranges, and
// the integers around 2^53, where an integer stops being a double of its own.
TEST(NumberScanSweep, IntegersAndTheirBounds) {
  std::vector<std::string> texts;
  for (int64_t v = 0; v <= 100000; ++v) texts.push_back(std::to_string(v));
  for (const int64_t bound : {int64_t{32767}, int64_t{2147483647}, int64_t{1} << 53}) {
    for (int64_t v = bound - 2000; v <= bound + 2000; ++v) {
      const std::string n = std::to_string(v);
      for (const std::string& text : {n, std::string("-").append(n), n + ".", n + "%",
                                      std::string("-").append(n).append("&"), n + "E0"}) {
        texts.push_back(text);
      }
    }
  }
  EXPECT_EQ(FirstDifference(texts), "");
}

// The texts nearest the points half way between two singles, where the field parser's short cut
// must decline: for singles of every binade, the half-way point above each (a double) to 16 to
// 20 significant digits, each rounded and cut short, with exponents and as plain decimals, and
// the texts a few units of the last digit on either side.
TEST(NumberScanSweep, SinglesHalfWay) {
  std::mt19937 random(2027);
  std::vector<std::string> texts;
  for (int i = 0; i < 120000; ++i) {
    uint32_t bits = static_cast<uint32_t>(random()) & 0x7FFFFFFF;
    if (i % 3 == 0) {
      bits = (bits & 0x7F800000) |
             (random() % 4 == 0 ? 0 : 0x7FFFFF - static_cast<uint32_t>(random() % 3));
    }
    if ((bits & 0x7F800000) == 0x7F800000) bits = 0x7F7FFFFF;
    // The step to the next single up (past the largest, to 2^128).
    const double single = static_cast<double>(talvexor::BitCast<float>(bits));
    const double step = bits == 0x7F7FFFFF
                            ? 0x1p104
                            : static_cast<double>(talvexor::BitCast<float>(bits + 1)) - single;
    const double half_way = single + step / 2;
    for (int digits = 16; digits <= 20; ++digits) {
      char text[64];
      std::snprintf(text, sizeof text, "%.*e", digits - 1, half_way);
      texts.emplace_back(text);
      // The same digits with the last one moved by up to 3 either way (its carry not taken).
      std::string moved = text;
      char& last = moved[moved.find('e') - 1];
      last = static_cast<char>('0' + (last - '0' + 7 + static_cast<int>(random() % 7)) % 10);
      texts.push_back(moved);
    }
    char decimal[400];
    std::snprintf(decimal, sizeof decimal, "-%.20g", half_way);
    texts.emplace_back(decimal);
  }
  EXPECT_EQ(FirstDifference(texts), "");
}

}  // namespace
}  // namespace talvexor
