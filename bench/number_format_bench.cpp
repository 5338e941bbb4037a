// The display conversion of a single beside the standard library's conversions, on the same
// values in the same run. Each iteration converts one value, so the time per iteration is the
// time per value.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/bit_cast.h"
#include "console/number_format.h"

namespace {

// 2^20 values in each set; the first 4096 of them make its cache-hot set. The second argument of
// each benchmark is the count taken (a power of two, for the index mask).
constexpr size_t kValueCount = size_t{1} << 20;

/// Values the converter typically shows: decimal coordinates with five places, whole degrees
/// and minutes, and seconds with tenths.
float CoordinateValue(std::mt19937& random, size_t kind) {
  switch (kind) {
    case 0:
      return static_cast<float>(static_cast<int64_t>(random() % 36000001) - 18000000) / 100000.0f;
    case 1:
      return static_cast<float>(random() % 181);
    case 2:
      return static_cast<float>(random() % 60);
    default:
      return static_cast<float>(random() % 600) / 10.0f;
  }
}

/// A bit pattern drawn at random until it is a finite single.
float RandomFiniteValue(std::mt19937& random) {
  for (;;) {
    const uint32_t bits = static_cast<uint32_t>(random());
    if ((bits & 0x7F800000) != 0x7F800000) return talvexor::BitCast<float>(bits);
  }
}

enum Mix : int64_t { kMixed = 0, kCoordinates = 1, kRandomBits = 2 };

struct ValueSets {
  std::array<std::vector<float>, 3> sets;
  ValueSets() {
    std::mt19937 random(20240611);  // fixed seed: the same values in every run
    for (size_t i = 0; i < kValueCount; ++i) {
      const float coordinate = CoordinateValue(random, i % 4);
      const float bits = RandomFiniteValue(random);
      sets[kCoordinates].push_back(coordinate);
      sets[kRandomBits].push_back(bits);
      // The mix alternates the two kinds.
      sets[kMixed].push_back(i % 2 == 0 ? coordinate : bits);
    }
  }
};

const std::vector<float>& Values(int64_t mix) {
  static const ValueSets values;
  return values.sets[static_cast<size_t>(mix)];
}

void SetLabel(benchmark::State& state) {
  static const char* const kLabels[] = {"mix", "coordinates", "random bits"};
  state.SetLabel(std::string(kLabels[state.range(0)]) +
                 (state.range(1) == 4096 ? " hot" : " 2^20"));
}

void BM_FormatNumber(benchmark::State& state) {
  const std::vector<float>& values = Values(state.range(0));
  const size_t mask = static_cast<size_t>(state.range(1)) - 1;
  size_t i = 0;
  for (auto _ : state) {
    talvexor::NumberText text = talvexor::FormatNumber(values[i++ & mask]);
    benchmark::DoNotOptimize(text);
  }
  SetLabel(state);
}

void BM_ToCharsGeneral7(benchmark::State& state) {
  const std::vector<float>& values = Values(state.range(0));
  const size_t mask = static_cast<size_t>(state.range(1)) - 1;
  size_t i = 0;
  char buffer[32];
  for (auto _ : state) {
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, values[i++ & mask],
                                                 std::chars_format::general, 7);
    benchmark::DoNotOptimize(r.ptr);
    benchmark::DoNotOptimize(buffer);
  }
  SetLabel(state);
}

void BM_ToCharsShortest(benchmark::State& state) {
  const std::vector<float>& values = Values(state.range(0));
  const size_t mask = static_cast<size_t>(state.range(1)) - 1;
  size_t i = 0;
  char buffer[32];
  for (auto _ : state) {
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, values[i++ & mask]);
    benchmark::DoNotOptimize(r.ptr);
    benchmark::DoNotOptimize(buffer);
  }
  SetLabel(state);
}

void BM_Snprintf7G(benchmark::State& state) {
  const std::vector<float>& values = Values(state.range(0));
  const size_t mask = static_cast<size_t>(state.range(1)) - 1;
  size_t i = 0;
  char buffer[32];
  for (auto _ : state) {
    const int n =
        std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(values[i++ & mask]));
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
  }
  SetLabel(state);
}

BENCHMARK(BM_FormatNumber)->ArgsProduct({{kMixed, kCoordinates, kRandomBits}, {4096, 1 << 20}});
BENCHMARK(BM_ToCharsGeneral7)->ArgsProduct({{kMixed, kCoordinates, kRandomBits}, {4096, 1 << 20}});
BENCHMARK(BM_ToCharsShortest)->ArgsProduct({{kMixed, kCoordinates, kRandomBits}, {4096, 1 << 20}});
BENCHMARK(BM_Snprintf7G)->ArgsProduct({{kMixed, kCoordinates, kRandomBits}, {4096, 1 << 20}});

}  // namespace

BENCHMARK_MAIN();
