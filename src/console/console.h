// The console: the operations through which the converter reaches the user. Each is carried
// out by one of the console's units: the screen model (text_screen.h), the writer
// (screen_writer.h), the keyboard (keyboard.h), the line input (line_editor.h and
// number_scan.h) and the guard of the run (run_guard.h).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/keystroke.h"
#include "console/messages.h"
#include "console/run_guard.h"
#include "console/screen_writer.h"
#include "console/terminal.h"
#include "console/text_screen.h"

namespace talvexor {

namespace testing {
struct ConsoleParts;
}  // namespace testing

class Console {
 public:
  /// The screen model gives W and R; the terminal says whether standard input and output are
  /// redirected.
  Console(Terminal& terminal, TextScreen screen);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Text -----------------------------------------------------------------------------

  /// The whole screen blank (row R keeps the key line while it is on); cursor to row 1, col 1.
  void ClearScreen() { screen_.Clear(); }
  /// Cursor to (row, column). Out of range is the fatal error 5, "Illegal function call".
  void SetCursor(int row, int column);
  /// FitCheck with the text's length, then every byte through the byte writer.
  void WriteText(std::string_view text) { writer_.WriteText(text); }
  /// WriteText, then LineEnd.
  void WriteLine(std::string_view text) { writer_.WriteLine(text); }

  // --- Keys -----------------------------------------------------------------------------

  /// Takes at most one keystroke and reports its KeyString; never waits for one to arrive.
  /// The end of the input ends the program.
  KeyString PollKey();
  /// PollKey at the menu: Esc followed by 1, 2 or 3 typed at the keyboard gives F1, F2 or F3.
  KeyString PollMenuKey();
  /// Gives the processor up until a keystroke may be waiting; the poll loops call it between
  /// empty polls so that a wait uses no processor time.
  void IdleUntilInput() { keyboard_.IdleUntilInput(); }
  /// The next key read ends the run: what is typed after it is left for the shell.
  void NextKeyIsTheLast() { keyboard_.NextKeyIsTheLast(); }

  // --- Numbers --------------------------------------------------------------------------

  /// The display text of the value and one blank, as one item through FitCheck.
  void WriteNumber(float value);
  /// WriteNumber, then LineEnd.
  void WriteNumberLine(float value);
  /// Prompt, "? ", an edited line; asks again until the line gives destinations.size() valid
  /// singles, which are then stored all together.
  void InputNumbers(std::string_view prompt, std::span<float* const> destinations);
  /// One line typed at the keyboard and edited on the screen, once Enter is pressed (and
  /// echoed to standard output while it is redirected). Ctrl+C ends the program through
  /// BreakProgram, with "*Break*" just after the text; the end of the input ends it too.
  std::string ReadLine();

  // --- The run --------------------------------------------------------------------------

  /// The program's main routine inside the run's guard; returns the exit status once it has ended.
  int Run(const std::function<void()>& main_routine) { return guard_.Run(main_routine); }
  /// ErrorCode := 0, then the end sequence.
  [[noreturn]] void EndProgram() { guard_.EndProgram(); }

  /// The error code of the run: 0, or the error that ended it.
  uint16_t error_code() const { return guard_.error_code(); }

 private:
  // The tests reach the units through this one seam (tests/console_parts.h); the program
  // only through the operations above.
  friend struct testing::ConsoleParts;

  TextScreen screen_;
  ScreenWriter writer_;
  Keyboard keyboard_;
  RunGuard guard_;
};

}  // namespace talvexor
