// The web terminal's cost of a paste: every key of a paste of 100 KB and of 1 MB, handed in by
// the page at once, read through the terminal's poll and wait as the program reads them. The
// time per byte shows whether the cost grows with the size alone.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/web/web_terminal.h"

namespace talvexor::platform::web {
namespace {

/// A page that holds one paste and hands it over as the browser's page does: in runs of at
/// most 1024 bytes.
class PastePage final : public Page {
 public:
  explicit PastePage(std::string paste) : paste_(std::move(paste)) {}
  int Columns() override { return 80; }
  int Rows() override { return 25; }
  void Write(std::string_view) override {}
  std::optional<bool> Take(std::string& bytes) override {
    if (taken_ == paste_.size()) return std::nullopt;
    const size_t n = std::min<size_t>(1024, paste_.size() - taken_);
    bytes.append(paste_, taken_, n);
    taken_ += n;
    return false;
  }
  void Wait(int) override {}
  void Yield() override {}
  double Now() override { return 0; }

 private:
  std::string paste_;
  size_t taken_ = 0;
};

void BM_WebPaste(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  // Digits and line ends, with an escape sequence now and then, as a pasted column of figures.
  std::string paste;
  while (paste.size() < size) paste += "32.50834\r\x1b[D";
  paste.resize(size);
  for (auto _ : state) {
    PastePage page(paste);
    WebTerminal terminal(page);
    terminal.Open();
    size_t keys = 0;
    while (terminal.KeystrokeWaiting()) {
      if (!terminal.ReadKeystroke()) break;
      ++keys;
    }
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_WebPaste)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace talvexor::platform::web

BENCHMARK_MAIN();
