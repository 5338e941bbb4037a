// The keyboard: the poll, the wait for a keystroke and the keystrokes typed ahead, from the
// terminal's keys or from redirected standard input.
#pragma once

#include <cstdint>
#include <optional>

#include "console/keystroke.h"
#include "console/terminal.h"
#include "console/text_screen.h"

namespace talvexor {

class Keyboard {
 public:
  /// `screen` is what the terminal is brought up to date with before a read that may wait.
  Keyboard(Terminal& terminal, const TextScreen& screen) : terminal_(terminal), screen_(screen) {}

  /// Takes at most one keystroke and gives its KeyString; never waits for one to arrive, except
  /// for the next byte of redirected standard input. Empty when the input has ended (the
  /// keyboard gone, or the end of redirected input).
  std::optional<KeyString> Poll();
  /// Poll, at the menu: Esc followed by 1, 2 or 3 typed at the keyboard is F1, F2 or F3 (the
  /// Esc is given as it is, the digit as the function key), for the terminals that keep
  /// function keys for themselves. Redirected input gives its bytes as Poll does.
  std::optional<KeyString> PollMenu();
  /// Gives the processor up until a keystroke may be waiting, the screen shown first; the poll
  /// loops call it between empty polls so that a wait uses no processor time.
  void IdleUntilInput();
  /// The next keystroke ends the run: the terminal reads no further than it.
  void NextKeyIsTheLast() { terminal_.NextKeyIsTheLast(); }
  /// True when a keystroke is waiting (for gathering the characters typed ahead).
  bool KeystrokeWaiting();
  /// Waits for a keystroke that the poll would not report as empty; Ctrl+Break arrives as
  /// Ctrl+C (character 0x03). Redirected standard input gives its bytes as characters, each of
  /// its line ends as Enter. Empty when the input has ended.
  std::optional<Keystroke> WaitForKeystroke();

 private:
  /// WaitForKeystroke from redirected standard input: its next character, a line end as Enter.
  std::optional<Keystroke> WaitForInputCharacter();
  /// The next byte of redirected standard input; the screen is shown first when it must wait.
  std::optional<uint8_t> ReadInputByte();

  Terminal& terminal_;
  const TextScreen& screen_;
  /// Redirected standard input: the last byte was a CR (an LF after it ends no second line).
  bool previous_input_cr_ = false;
  /// The last key that PollMenu gave was Esc, and no other read has been made since.
  bool escape_at_menu_ = false;
};

}  // namespace talvexor
