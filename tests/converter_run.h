// The converter run over the in-memory terminal until its script of keystrokes runs out: the
// screen it then shows, its variables and, when it ended, its exit status.
#pragma once

#include "converter/converter.h"
#include "fake_terminal.h"

namespace talvexor::testing {

struct ConverterRun {
  explicit ConverterRun(bool output_redirected = false) : f(80, 25, false, output_redirected) {}

  /// Runs the converter until it ends or waits for a keystroke past the script.
  void Run() {
    try {
      status = f.console.Run([&] { RunConverter(f.console, state); });
      ended = true;
    } catch (const ScriptExhausted&) {
    }
  }
  const TextScreen& screen() const { return f.console.screen(); }

  ConsoleFixture f;
  ConverterState state;
  bool ended = false;
  int status = -1;
};

}  // namespace talvexor::testing
