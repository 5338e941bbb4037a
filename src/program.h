// The program's run over the terminal of its platform, for the entry points (main.cpp and
// main_windows.cpp): the terminal held for the run, the console over it, the converter inside.
#pragma once

#include <new>

#include "console/console.h"
#include "console/terminal.h"
#include "converter/converter.h"

namespace talvexor {

/// The terminal in its run's modes for as long as it lives, given back at the end of its scope
/// however the scope is left.
class HeldTerminal {
 public:
  explicit HeldTerminal(Terminal& terminal) : terminal_(terminal) { terminal_.Open(); }
  ~HeldTerminal() { terminal_.Close(); }
  HeldTerminal(const HeldTerminal&) = delete;
  HeldTerminal& operator=(const HeldTerminal&) = delete;

 private:
  Terminal& terminal_;
};

/// Runs the converter and returns the exit status. When memory runs out, the terminal is given
/// back first (on the way out of the run, or here when the opening itself ran out; that
/// allocates nothing), then `report_out_of_memory` tells the user, and the run ends as a
/// failure of the machine below the program, with status 255.
inline int RunProgram(Terminal& terminal, void (*report_out_of_memory)()) {
  try {
    const HeldTerminal held(terminal);
    Console console(terminal, TextScreen(terminal.columns(), terminal.rows()));
    ConverterState state;
    return console.Run([&] { RunConverter(console, state); });
  } catch (const std::bad_alloc&) {
    terminal.Close();
    report_out_of_memory();
    return 255;
  }
}

}  // namespace talvexor
