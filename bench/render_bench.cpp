// Bytes the renderer writes to the terminal, and its time per frame, for the frames the program
// typically presents: the first menu frame, a frame with one changed cell, and the frames of a
// 255-character paste into the line editor; and the three changes of a round at the menu (the
// first menu, the key panel added to it, the menu drawn again after a result hold) beside the
// least that each needs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/text_screen.h"
#include "converter/converter.h"
#include "fake_terminal.h"
#include "platform/cp437.h"
#include "platform/renderer.h"
#include "terminal_bytes.h"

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
  talvexor::testing::ForEachPrintedByte(bytes, [&](size_t i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b >= 0x20 && b != 0x7F && (b & 0xC0) != 0x80) ++cells;
  });
  return cells;
}

TextScreen MenuScreen() {
  testing::ConsoleFixture f;
  ShowMainMenu(f.console);
  return testing::ScreenOf(f.console);
}

void BM_FirstMenuFrame(benchmark::State& state) {
  const TextScreen screen = MenuScreen();
  size_t bytes = 0;
  for (auto _ : state) {
    Renderer renderer;
    renderer.SetupWritten();  // as the program's terminal does after its set-up
    const std::string out = renderer.Render(screen);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Renderer renderer;
  renderer.SetupWritten();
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
  Console console(terminal, TextScreen(80, 25));
  ShowMainMenu(console);
  DrawKeyPanel(console);
  console.SetCursor(17, 8);
  console.WriteText(" Enter factional coordinate value : ");
  console.WriteText("? ");
  Paste paste;
  paste.before = testing::ScreenOf(console);
  paste.start_row = testing::ScreenOf(console).cursor_row();
  paste.start_column = testing::ScreenOf(console).cursor_column();
  const std::string digits = "-32.50834,";
  while (paste.text.size() < 255) paste.text += digits[paste.text.size() % digits.size()];
  terminal.Type(paste.text);
  terminal.Type("\r");
  terminal.recording = true;
  console.ReadLine();
  console.WriteLine("");
  terminal.Present(testing::ScreenOf(console));  // the next wait shows the end of the line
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

/// A fake terminal that brings a renderer up to date at every frame, as the program's terminal
/// does, and counts the frames and their bytes.
class RenderingTerminal : public testing::FakeTerminal {
 public:
  Renderer renderer;
  int64_t frames = 0;
  int64_t bytes = 0;
  /// When set, no keystroke is ever waiting when the program looks: every key is typed after
  /// the frame of the one before.
  bool typed_slowly = false;

  /// Keys taken before the timing starts again (through `timing`), and not counted.
  int untimed_keys = 0;
  benchmark::State* timing = nullptr;

  bool KeystrokeWaiting() override { return !typed_slowly && FakeTerminal::KeystrokeWaiting(); }
  std::optional<Keystroke> ReadKeystroke() override {
    if (untimed_keys > 0 && --untimed_keys == 0) {
      frames = 0;
      bytes = 0;
      timing->ResumeTiming();
    }
    return FakeTerminal::ReadKeystroke();
  }

  void Present(const TextScreen& screen) override {
    const std::string out = renderer.Render(screen);
    ++frames;
    bytes += static_cast<int64_t>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
};

/// The processor time of a whole paste: 255 characters and Enter queued at once at the F1
/// prompt over the key panel, taken by the line editor, and every frame made on the way
/// rendered, up to the frame of the next wait; on a W by R screen (the first two arguments).
/// With the third argument 1 the same 255 characters are typed one by one, each after the
/// frame of the one before; `per_key` is then the time of one key and its frame. Making the
/// screen and the terminal, and taking them down, are not timed, nor are eight keys typed and
/// taken back before the paste (so that the timed keys do not meet caches left cold by making
/// a large screen).
struct PasteRun {
  PasteRun(int width, int height) : console(terminal, TextScreen(width, height)) {}
  RenderingTerminal terminal;
  Console console;
};

void BM_PasteProcessing(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool typed_slowly = state.range(2) != 0;
  std::string text;
  const std::string digits = "-32.50834,";
  while (text.size() < 255) text += digits[text.size() % digits.size()];
  int64_t frames = 0;
  int64_t bytes = 0;
  std::unique_ptr<PasteRun> run;
  for (auto _ : state) {
    state.PauseTiming();
    run.reset();
    run = std::make_unique<PasteRun>(width, height);
    RenderingTerminal& terminal = run->terminal;
    Console& console = run->console;
    ShowMainMenu(console);
    DrawKeyPanel(console);
    console.SetCursor(17, 8);
    console.WriteText(" Enter factional coordinate value : ");
    console.WriteText("? ");
    terminal.Present(testing::ScreenOf(console));  // the terminal shows the prompt
    terminal.Type("12345678\b\b\b\b\b\b\b\b");
    terminal.untimed_keys = 17;  // the timing starts again as the 17th key is taken
    terminal.timing = &state;
    terminal.Type(text);
    terminal.Type("\r");
    terminal.typed_slowly = typed_slowly;
    console.ReadLine();
    console.WriteLine("");
    terminal.Present(testing::ScreenOf(console));  // the next wait shows the end of the line
    frames = terminal.frames;
    bytes = terminal.bytes;
  }
  run.reset();  // after the timed loop
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["bytes"] = static_cast<double>(bytes);
  if (typed_slowly) {
    state.counters["per_key"] = benchmark::Counter(
        static_cast<double>(text.size() + 1),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height) +
                 (typed_slowly ? " typed" : " pasted"));
}
// A fixed count of runs: making and taking down a large screen, which is not timed, takes
// far longer than the run itself.
BENCHMARK(BM_PasteProcessing)
    ->Args({80, 25, 0})
    ->Args({200, 60, 0})
    ->Args({80, 25, 1})
    ->Args({200, 60, 1})
    ->Args({2048, 1024, 1})
    ->Iterations(200);

/// The renderer alone, for one key typed: a glyph written at the next column of row 17 of a W
/// by R screen (the first two arguments) showing the sides of the key panel, and its frame.
void BM_OneKeyFrame(benchmark::State& state) {
  TextScreen screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (int row = 15; row <= 23; ++row) {
    screen.at(row, 5).glyph = 0xBA;
    screen.at(row, 75).glyph = 0xBA;
  }
  Renderer renderer;
  renderer.Render(screen);
  int column = 46;
  uint8_t glyph = 'a';
  for (auto _ : state) {
    screen.PlaceCursor(17, column);
    screen.WriteByte(glyph);
    const std::string out = renderer.Render(screen);
    benchmark::DoNotOptimize(out.data());
    if (++column > 70) {
      column = 46;
      glyph = glyph == 'a' ? 'b' : 'a';
    }
  }
  state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}
BENCHMARK(BM_OneKeyFrame)->Args({80, 25})->Args({200, 60})->Args({2048, 1024});

/// The shortest absolute cursor move to (row, column).
size_t AbsoluteMoveBytes(int row, int column) {
  const size_t digits = std::to_string(row).size();
  return column == 1 ? 3 + digits : 4 + digits + std::to_string(column).size();
}

/// The least output that brings a terminal showing `before` to `after`, counted two ways:
/// `per_run` is the UTF-8 bytes of every changed cell (a blanked cell written as a space) plus
/// one absolute cursor move per run of changed cells on a row; `bridged` also lets a gap of
/// unchanged cells between two runs be rewritten where that is shorter than the move.
struct MinimumBytes {
  size_t per_run = 0;
  size_t bridged = 0;
};

MinimumBytes MinimumChange(const TextScreen& before, const TextScreen& after) {
  auto shown = [](const Cell& cell) {
    return Cell{cell.glyph == 0x00 ? uint8_t{' '} : cell.glyph, cell.attribute};
  };
  auto glyph_bytes = [&](const TextScreen& screen, int row, int column) {
    return platform::Cp437ToUtf8(shown(screen.at(row, column)).glyph).size();
  };
  MinimumBytes minimum;
  for (int row = 1; row <= after.height(); ++row) {
    int previous_end = 0;  // the column after the last run on this row, 0 before the first
    int column = 1;
    while (column <= after.width()) {
      if (shown(before.at(row, column)) == shown(after.at(row, column))) {
        ++column;
        continue;
      }
      const int start = column;
      size_t run = 0;
      while (column <= after.width() &&
             !(shown(before.at(row, column)) == shown(after.at(row, column)))) {
        run += glyph_bytes(after, row, column);
        ++column;
      }
      const size_t move = AbsoluteMoveBytes(row, start);
      minimum.per_run += move + run;
      size_t gap = 0;
      for (int c = previous_end; previous_end != 0 && c < start; ++c) {
        gap += glyph_bytes(after, row, c);
      }
      minimum.bridged += run + (previous_end != 0 && gap < move ? gap : move);
      previous_end = column;
    }
  }
  return minimum;
}

/// The three changes of a round at the menu, made by the converter's own routines on an 80 by
/// 25 model: the screen before and after each.
struct MenuChanges {
  TextScreen blank;
  TextScreen menu;
  TextScreen panel;
  TextScreen result;
  TextScreen redrawn;
};

MenuChanges RecordMenuChanges() {
  testing::FakeTerminal terminal;
  Console console(terminal, TextScreen(80, 25));
  MenuChanges changes;
  changes.blank = testing::ScreenOf(console);
  ShowMainMenu(console);
  changes.menu = testing::ScreenOf(console);
  DrawKeyPanel(console);
  changes.panel = testing::ScreenOf(console);
  console.SetCursor(17, 8);
  console.WriteText(" Enter factional coordinate value : ? 32.50834");
  console.SetCursor(20, 8);
  console.WriteLine(" 32.50834 Converts to:  32 degrees  30 minutes  30 seconds.");
  changes.result = testing::ScreenOf(console);
  ShowMainMenu(console);
  changes.redrawn = testing::ScreenOf(console);
  return changes;
}

/// The bytes of the first menu frame (a clear and the paint), of the frame that adds the key
/// panel, and of the frame that shows the menu again over the panel and a result.
void BM_MenuChanges(benchmark::State& state) {
  const MenuChanges changes = RecordMenuChanges();
  size_t first = 0;
  size_t panel = 0;
  size_t redraw = 0;
  for (auto _ : state) {
    Renderer renderer;
    renderer.SetupWritten();  // as the program's terminal does after its set-up
    const std::string a = renderer.Render(changes.menu);
    const std::string b = renderer.Render(changes.panel);
    renderer.Render(changes.result);
    const std::string c = renderer.Render(changes.redrawn);
    first = a.size();
    panel = b.size();
    redraw = c.size();
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::DoNotOptimize(c.data());
  }
  const MinimumBytes first_minimum = MinimumChange(changes.blank, changes.menu);
  const MinimumBytes panel_minimum = MinimumChange(changes.menu, changes.panel);
  const MinimumBytes redraw_minimum = MinimumChange(changes.result, changes.redrawn);
  state.counters["bytes_first"] = static_cast<double>(first);
  state.counters["bytes_panel"] = static_cast<double>(panel);
  state.counters["bytes_redraw"] = static_cast<double>(redraw);
  state.counters["minimum_first"] = static_cast<double>(first_minimum.per_run);
  state.counters["minimum_panel"] = static_cast<double>(panel_minimum.per_run);
  state.counters["minimum_redraw"] = static_cast<double>(redraw_minimum.per_run);
  state.counters["bridged_first"] = static_cast<double>(first_minimum.bridged);
  state.counters["bridged_panel"] = static_cast<double>(panel_minimum.bridged);
  state.counters["bridged_redraw"] = static_cast<double>(redraw_minimum.bridged);
}
BENCHMARK(BM_MenuChanges);

}  // namespace
}  // namespace talvexor

BENCHMARK_MAIN();
