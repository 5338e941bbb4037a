// Bytes the renderer writes to the terminal, and its time per frame, for the frames the program
// typically presents: the first menu frame, a frame with one changed cell, and the frames of a
// 255-character paste into the line editor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "console/text_screen.h"
#include "converter/converter.h"
#include "fake_terminal.h"
#include "platform/renderer.h"

namespace talvexor {
namespace {

using platform::Renderer;

/// A fake terminal that keeps a copy of every screen presented while recording.
class RecordingTerminal : public testing::FakeTerminal {
 public:
  bool recording = false;
  std::vector<TextScreen> frames;

  void Present(const TextScreen& screen) override {
    FakeTerminal::Present(screen);
    if (recording) frames.push_back(screen);
  }
};

/// Glyphs written (UTF-8 characters outside control sequences): the cells the output rewrites.
int64_t CellsWritten(std::string_view bytes) {
  int64_t cells = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b == 0x1B) {
      ++i;
      if (i < bytes.size() && bytes[i] == '[') {
        ++i;
        while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
      }
      ++i;
      continue;
    }
    if (b >= 0x20 && b != 0x7F && (b & 0xC0) != 0x80) ++cells;
    ++i;
  }
  return cells;
}

TextScreen MenuScreen() {
  testing::ConsoleFixture f;
  ShowMainMenu(f.console);
  return f.console.screen();
}

void BM_FirstMenuFrame(benchmark::State& state) {
  const TextScreen screen = MenuScreen();
  size_t bytes = 0;
  for (auto _ : state) {
    Renderer renderer;
    const std::string out = renderer.Render(screen);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Renderer renderer;
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["cells_written"] = static_cast<double>(CellsWritten(renderer.Render(screen)));
}
BENCHMARK(BM_FirstMenuFrame);

/// One cell changed per frame, each time somewhere else (a fixed walk over the screen, so that
/// the pen is rarely next to it): the average bytes per frame.
void BM_OneChangedCell(benchmark::State& state) {
  TextScreen screen = MenuScreen();
  Renderer renderer;
  renderer.Render(screen);
  size_t bytes = 0;
  int64_t frames = 0;
  uint32_t walk = 12345;
  for (auto _ : state) {
    walk = walk * 1103515245u + 12345u;
    const int row = 1 + static_cast<int>((walk >> 8) % 25);
    const int column = 1 + static_cast<int>((walk >> 16) % 80);
    Cell& cell = screen.at(row, column);
    cell.glyph = cell.glyph == 'X' ? 'Y' : 'X';
    const std::string out = renderer.Render(screen);
    bytes += out.size();
    ++frames;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_OneChangedCell);

/// The frames of a paste: the F1 prompt on the key panel, then 255 characters queued at once
/// and Enter, edited by the real line editor; the last frame is the next wait's.
struct Paste {
  TextScreen before;
  std::vector<TextScreen> frames;
  int start_row = 0;
  int start_column = 0;
  std::string text;
};

Paste RecordPaste() {
  RecordingTerminal terminal;
  Console console(terminal, TextScreen(80, 25), false, false);
  ShowMainMenu(console);
  DrawKeyPanel(console);
  console.SetCursor(17, 8);
  console.WriteText(" Enter factional coordinate value : ");
  console.WriteBytes("? ");
  Paste paste;
  paste.before = console.screen();
  paste.start_row = console.screen().cursor_row();
  paste.start_column = console.screen().cursor_column();
  const std::string digits = "-32.50834,";
  while (paste.text.size() < 255) paste.text += digits[paste.text.size() % digits.size()];
  terminal.Type(paste.text);
  terminal.Type("\r");
  terminal.recording = true;
  EditLine(console);
  console.LineEnd();
  terminal.Present(console.screen());  // the next wait shows the end of the line
  paste.frames = std::move(terminal.frames);
  return paste;
}

void BM_Paste255(benchmark::State& state) {
  const Paste paste = RecordPaste();
  std::string written;
  for (auto _ : state) {
    Renderer renderer;
    renderer.Render(paste.before);
    written.clear();
    for (const TextScreen& frame : paste.frames) written += renderer.Render(frame);
    benchmark::DoNotOptimize(written.data());
  }

  // The least any renderer can write: the glyphs of the characters and one cursor move (the
  // shortest absolute one) to the first of them on each row they cover.
  const int width = paste.before.width();
  const int first = paste.start_column - 1;
  const int last = first + static_cast<int>(paste.text.size()) - 1;
  size_t minimum = paste.text.size();
  for (int r = first / width; r <= last / width; ++r) {
    const int row = paste.start_row + r;
    const int column = r == 0 ? paste.start_column : 1;
    minimum += column == 1
                   ? ("\x1b[" + std::to_string(row) + "H").size()
                   : ("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H").size();
  }
  const int64_t cells = CellsWritten(written);
  const int64_t groups = (static_cast<int64_t>(paste.text.size()) + 15) / 16;
  int frames_with_output = 0;
  {
    Renderer renderer;
    renderer.Render(paste.before);
    for (const TextScreen& frame : paste.frames) {
      if (!renderer.Render(frame).empty()) ++frames_with_output;
    }
  }
  state.counters["bytes"] = static_cast<double>(written.size());
  state.counters["minimum"] = static_cast<double>(minimum);
  state.counters["ratio"] = static_cast<double>(written.size()) / static_cast<double>(minimum);
  state.counters["cells_written"] = static_cast<double>(cells);
  state.counters["rewritten_cells"] =
      static_cast<double>(cells - static_cast<int64_t>(paste.text.size()));
  state.counters["groups"] = static_cast<double>(groups);
  state.counters["frames"] = static_cast<double>(paste.frames.size());
  state.counters["frames_with_output"] = frames_with_output;
  state.counters["time_per_frame"] = benchmark::Counter(
      static_cast<double>(paste.frames.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Paste255);

}  // namespace
}  // namespace talvexor

BENCHMARK_MAIN();
