// FormatNumber's fast route against the plain formatter that defines it: the same text for a
// sweep of singles over the whole range, of both signs, and for the singles around each power
// of ten, where the rounding carries through nines and the form changes. (`make exhaustive`
// compares the two on every single.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "console/bit_cast.h"
#include "console/number_format.h"
#include "console/number_format_plain.h"

namespace talvexor {
namespace {

/// The first pattern, of `magnitudes` and their negative twins, whose two texts differ.
std::string FirstDifference(const std::vector<uint32_t>& magnitudes) {
  for (const uint32_t magnitude : magnitudes) {
    for (const uint32_t bits : {magnitude, magnitude | 0x80000000u}) {
      const float value = talvexor::BitCast<float>(bits);
      const NumberText fast = FormatNumber(value);
      const NumberText plain = FormatNumberPlain(value);
      if (fast.view() != plain.view() || fast.chars != plain.chars) {
        char pattern[16];
        std::snprintf(pattern, sizeof pattern, "%08X", bits);
        return std::string(pattern) + ": \"" + fast.str() + "\" against \"" + plain.str() + "\"";
      }
    }
  }
  return "";
}

TEST(NumberFormatSweep, SpreadOverTheWholeRange) {
  std::vector<uint32_t> magnitudes = {0, 1, 0x007FFFFF, 0x00800000, 0x7F7FFFFF};
  for (uint32_t bits = 0; bits < 0x7F800000; bits += 1021) magnitudes.push_back(bits);
  EXPECT_EQ(FirstDifference(magnitudes), "");
}

TEST(NumberFormatSweep, AroundEveryPowerOfTen) {
  std::vector<uint32_t> magnitudes;
  for (int power = -45; power <= 38; ++power) {
    // The single nearest 10^power, and nearest 10^power less half a unit of the 7th digit.
    for (const double target : {std::pow(10.0, power), std::pow(10.0, power) * (1 - 5e-8)}) {
      const uint32_t bits = talvexor::BitCast<uint32_t>(static_cast<float>(target));
      for (uint32_t d = 0; d < 64; ++d) {
        if (bits + d >= 32 && bits + d - 32 < 0x7F800000) magnitudes.push_back(bits + d - 32);
      }
    }
  }
  EXPECT_EQ(FirstDifference(magnitudes), "");
}

}  // namespace
}  // namespace talvexor
