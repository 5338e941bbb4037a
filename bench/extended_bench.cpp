// The cost of the extended arithmetic in this build's type (the x87 unit, or the software type
// where there is none or where TALVEXOR_SOFT_EXTENDED asks for it): the arithmetic of one F1
// and of one F2 conversion, and the scanner on one number. bench/run builds this benchmark
// with both types on x86-64 and prints them one after the other. Each label names the type.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/extended.h"
#include "console/number_scan.h"
#include "converter/converter.h"

namespace {

const char* TypeName() {
  return talvexor::kHardwareExtended ? "x87 long double" : "software type";
}

/// Typical coordinates, whole and fractional, both signs, as singles.
std::vector<float> Coordinates() {
  std::vector<float> values;
  uint32_t seed = 12345;
  for (int i = 0; i < 1024; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float value = static_cast<float>(seed % 36000000) / 100000.0f - 180.0f;
    values.push_back((i & 7) == 0 ? static_cast<float>(static_cast<int>(value)) : value);
  }
  return values;
}

// One F1 computation: the value split into degrees, minutes and seconds cut to tenths.
void BM_SplitDecimalValue(benchmark::State& state) {
  const std::vector<float> values = Coordinates();
  talvexor::ConverterState s;
  size_t i = 0;
  for (auto _ : state) {
    s.DecimalValue = values[i++ & 1023];
    talvexor::SplitDecimalValue(s);
    benchmark::DoNotOptimize(s.Seconds);
  }
  state.SetLabel(TypeName());
}
BENCHMARK(BM_SplitDecimalValue);

// One F2 computation: degrees, minutes and seconds joined into the decimal value.
void BM_JoinDmsValues(benchmark::State& state) {
  std::vector<talvexor::ConverterState> inputs;
  for (const float value : Coordinates()) {
    talvexor::ConverterState s;
    s.DecimalValue = value;
    talvexor::SplitDecimalValue(s);
    inputs.push_back(s);
  }
  size_t i = 0;
  for (auto _ : state) {
    talvexor::ConverterState& s = inputs[i++ & 1023];
    talvexor::JoinDmsValues(s);
    benchmark::DoNotOptimize(s.DecimalResult);
  }
  state.SetLabel(TypeName());
}
BENCHMARK(BM_JoinDmsValues);

// The scanner on one typed number, over numbers that need the decimal scaling (fractions,
// exponents) and whole numbers, in turn.
constexpr std::array<std::string_view, 8> kNumbers = {
    "32.50834", "-33", "29.9", "1.5E-3", "-0.000123", "179.99999", "6.02E23", "45",
};

void BM_ScanNumber(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    std::string_view text = kNumbers[i++ & 7];
    benchmark::DoNotOptimize(text);
    const talvexor::ScanResult result = talvexor::ScanNumber(text, 0);
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel(TypeName());
}
BENCHMARK(BM_ScanNumber);

}  // namespace

BENCHMARK_MAIN();
