// The cost of reading a typical degrees, minutes and seconds line into three singles, beside
// the library readers on the same fields. Each iteration reads one line; the four lines are
// taken in turn, so the time per iteration is the time per line. Then the scanner per number,
// beside std::from_chars<double>, on four sets of texts: four typical ones, the 7-digit texts
// of coordinates, those of random bit patterns and decimals of 19 digits; and the F1 entry
// (ParseFields into one single, what the prompt and the batch conversion run) per number. Each
// set is taken cache-hot (4096 texts) and as 2^20 texts.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "console/number_scan.h"
#include "number_texts.h"

namespace {

constexpr std::array<std::string_view, 4> kLines = {
    "32,30,30",
    "-33, 29, 29.9",
    "10,7,24.4",
    "1.5E-3,,&H20",
};

/// The line's text up to each comma, without its leading blanks.
template <typename ReadField>
double ReadFields(std::string_view line, ReadField read_field) {
  double sum = 0;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    const size_t end = comma == std::string_view::npos ? line.size() : comma;
    size_t first = start;
    while (first < end && line[first] == ' ') ++first;
    if (first < end) sum += read_field(line.data() + first, line.data() + end);
    if (comma == std::string_view::npos) return sum;
    start = comma + 1;
  }
}

void BM_ParseFields(benchmark::State& state) {
  float degrees = 0, minutes = 0, seconds = 0;
  float* const destinations[] = {&degrees, &minutes, &seconds};
  for (const std::string_view line : kLines) {
    if (talvexor::ParseFields(line, destinations) != talvexor::ScanFault::kNone) {
      state.SkipWithError("a line of the benchmark is refused");
      return;
    }
  }
  size_t i = 0;
  for (auto _ : state) {
    std::string_view line = kLines[i++ & 3];
    benchmark::DoNotOptimize(line);
    const talvexor::ScanFault fault = talvexor::ParseFields(line, destinations);
    benchmark::DoNotOptimize(fault);
    benchmark::DoNotOptimize(degrees);
    benchmark::DoNotOptimize(minutes);
    benchmark::DoNotOptimize(seconds);
  }
}
BENCHMARK(BM_ParseFields);

// std::from_chars<double> per field; the radix field &H20 is read as hexadecimal digits.
void BM_FromChars(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    std::string_view line = kLines[i++ & 3];
    benchmark::DoNotOptimize(line);
    const double sum = ReadFields(line, [](const char* first, const char* last) {
      double value = 0;
      if (last - first > 2 && first[0] == '&') {
        std::from_chars(first + 2, last, value, std::chars_format::hex);
      } else {
        std::from_chars(first, last, value);
      }
      return value;
    });
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_FromChars);

// strtod per field (it stops at the comma by itself); the radix field through strtol.
void BM_Strtod(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    std::string_view line = kLines[i++ & 3];
    benchmark::DoNotOptimize(line);
    const double sum = ReadFields(line, [](const char* first, const char*) {
      if (first[0] == '&') return static_cast<double>(std::strtol(first + 2, nullptr, 16));
      return std::strtod(first, nullptr);
    });
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Strtod);

using talvexor::bench::kDecimal19;
using talvexor::bench::kLiterals;
using talvexor::bench::Texts;

void SetTextLabel(benchmark::State& state) {
  static const char* const kLabels[] = {"lit4", "coord", "bits", "dec19"};
  state.SetLabel(std::string(kLabels[state.range(0)]) +
                 (state.range(1) == 4096 ? " hot" : " 2^20"));
}

void BM_ScanNumber(benchmark::State& state) {
  const std::vector<std::string>& texts = Texts(state.range(0));
  const size_t mask = static_cast<size_t>(state.range(1)) - 1;
  size_t i = 0;
  for (auto _ : state) {
    const talvexor::ScanResult r = talvexor::ScanNumber(texts[i++ & mask], 0);
    benchmark::DoNotOptimize(r.value);
    benchmark::DoNotOptimize(r.stop);
  }
  SetTextLabel(state);
}

// The F1 entry: the whole line as one field into one single.
void BM_FieldEntry(benchmark::State& state) {
  const std::vector<std::string>& texts = Texts(state.range(0));
  const size_t mask = static_cast<size_t>(state.range(1)) - 1;
  float value = 0;
  float* const destinations[] = {&value};
  size_t i = 0;
  for (auto _ : state) {
    const talvexor::ScanFault fault = talvexor::ParseFields(texts[i++ & mask], destinations);
    benchmark::DoNotOptimize(fault);
    benchmark::DoNotOptimize(value);
  }
  SetTextLabel(state);
}

void BM_FromCharsNumber(benchmark::State& state) {
  const std::vector<std::string>& texts = Texts(state.range(0));
  const size_t mask = static_cast<size_t>(state.range(1)) - 1;
  size_t i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ & mask];
    double value = 0;
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(r.ptr);
  }
  SetTextLabel(state);
}

BENCHMARK(BM_ScanNumber)->ArgsProduct({{kLiterals, 1, 2, kDecimal19}, {4096, 1 << 20}});
BENCHMARK(BM_FieldEntry)->ArgsProduct({{kLiterals, 1, 2, kDecimal19}, {4096, 1 << 20}});
BENCHMARK(BM_FromCharsNumber)->ArgsProduct({{kLiterals, 1, 2, kDecimal19}, {4096, 1 << 20}});

}  // namespace

BENCHMARK_MAIN();
