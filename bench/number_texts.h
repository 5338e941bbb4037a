// The number texts of the scanner's benchmarks: four typical ones, the 7-digit texts of
// coordinates, those of random bit patterns, and decimals of 19 significant digits, the same in
// every run; each set 2^20 texts long, of which the first kTextCount make the cache-hot set.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/bit_cast.h"

namespace talvexor::bench {

constexpr size_t kTextCount = 4096;  // a power of two, for the index mask
constexpr size_t kLargeTextCount = size_t{1} << 20;

enum TextSet : int64_t { kLiterals = 0, kCoordinates = 1, kRandomBits = 2, kDecimal19 = 3 };

/// The "%.7G" text of a single, as the display's digits would give it to someone typing.
inline std::string SevenDigits(float value) {
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
  return std::string(buffer, static_cast<size_t>(n));
}

struct TextSets {
  std::array<std::vector<std::string>, 4> sets;
  TextSets() {
    constexpr std::array<std::string_view, 4> kLiteralTexts = {"32.50834", "-0.000123", "1.5E-10",
                                                               "12345678"};
    std::mt19937 random(20261224);  // fixed seed: the same texts in every run
    std::uniform_real_distribution<float> coordinate(-180.0f, 180.0f);
    for (size_t i = 0; i < kLargeTextCount; ++i) {
      sets[kLiterals].emplace_back(kLiteralTexts[i % kLiteralTexts.size()]);
      sets[kCoordinates].push_back(SevenDigits(coordinate(random)));
      uint32_t bits;
      do {
        bits = static_cast<uint32_t>(random());
      } while ((bits & 0x7F800000) == 0x7F800000);
      sets[kRandomBits].push_back(SevenDigits(talvexor::BitCast<float>(bits)));
      // 19 significant digits with the point after two or three of them: a coordinate typed
      // with every digit a calculator shows.
      std::string digits;
      for (int d = 0; d < 19; ++d) digits += static_cast<char>('0' + random() % 10);
      if (digits[0] == '0') digits[0] = '1';
      const size_t point = 2 + random() % 2;
      std::string text = random() % 2 != 0 ? "-" : "";
      text.append(digits, 0, point).append(".").append(digits, point);
      sets[kDecimal19].push_back(text);
    }
  }
};

inline const std::vector<std::string>& Texts(int64_t set) {
  static const TextSets texts;
  return texts.sets[static_cast<size_t>(set)];
}

}  // namespace talvexor::bench
