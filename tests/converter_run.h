// The converter run over the in-memory terminal until its script of keystrokes runs out: the
// screen it then shows, its variables and, when it ended, its exit status.
#pragma once

#include "converter/converter.h"
#include "fake_terminal.h"

namespace talvexor::testing {

struct ConverterRun {
  explicit ConverterRun(bool output_redirected = false) : f(80, 25, false, output_redirected) {}

  /// Runs the converter until it ends or waits for a keystroke past the script (which ends
  /// it as a closed terminal does).
  void Run() {
    status = f.console.Run([&] { RunConverter(f.console, state); });
    ended = !f.terminal.waited_past_script;
  }
  /// The screen shown at the wait past the script, or at the end of a run that ended.
  const TextScreen& screen() const {
    if (!ended && f.terminal.screen_at_script_end) return *f.terminal.screen_at_script_end;
    return testing::ScreenOf(f.console);
  }

  ConsoleFixture f;
  ConverterState state;
  bool ended = false;
  int status = -1;
};

}  // namespace talvexor::testing
