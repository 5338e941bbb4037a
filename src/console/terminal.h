// The one way from the console services to the outside world. The program's terminal lives in
// src/platform; tests put an in-memory terminal with scripted keystrokes in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/keystroke.h"
#include "console/text_screen.h"

namespace talvexor {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // --- The run's hold on the terminal ---------------------------------------------------

  /// Takes the terminal for the run: finds the screen and keyboard, notes whether standard
  /// input and output are redirected and the size, and sets the modes of the run. Every change
  /// is undone by Close, and by whatever ends the process on the way.
  virtual void Open() = 0;
  /// Gives the terminal back exactly as it was found; safe to call more than once.
  virtual void Close() = 0;
  /// The size in cells at the opening: the screen model's W and R.
  virtual int columns() const = 0;
  virtual int rows() const = 0;
  /// Whether standard input and output are redirected (not the terminal), as found at the
  /// opening. The console's units ask here whenever it matters; nothing keeps a copy.
  virtual bool input_redirected() const = 0;
  virtual bool output_redirected() const = 0;

  // --- The screen and the keys ----------------------------------------------------------

  /// Brings the terminal up to date with the screen model: its cells, its cursor (position and
  /// shape) and the bells not yet sounded. Called before every wait and at the end.
  virtual void Present(const TextScreen& screen) = 0;
  /// Asked instead of a frame skipped because input is waiting: true once frames have been
  /// skipped for so long that the screen must be brought up to date all the same (a paste then
  /// costs one frame, endless input still shows the screen).
  virtual bool FrameOverdue() { return false; }

  /// True when a keystroke can be taken at once.
  virtual bool KeystrokeWaiting() = 0;
  /// Takes the next keystroke, waiting for one when none is waiting. Empty when the keyboard
  /// has gone away (the terminal was closed): the program then ends.
  virtual std::optional<Keystroke> ReadKeystroke() = 0;
  /// Gives the processor up until a keystroke may be waiting (or the keyboard has gone away).
  virtual void AwaitInput() = 0;
  /// Drops every keystroke that is waiting.
  virtual void DiscardKeystrokes() = 0;
  /// The next keystroke taken ends the run: the keyboard is read no further than it, so that
  /// what is typed after it stays in the terminal's input for the shell. By default nothing.
  virtual void NextKeyIsTheLast() {}

  /// Redirected standard input: true when ReadInputByte has a byte (or the end of the input, or
  /// the terminal gone) without waiting.
  virtual bool InputByteWaiting() = 0;
  /// Redirected standard input: one byte, waiting for it; empty at the end of the input, and
  /// when the terminal has gone away meanwhile (the program then ends).
  virtual std::optional<uint8_t> ReadInputByte() = 0;
  /// Standard output, for console writes while it is redirected and for reports. A terminal
  /// may collect the bytes; it writes them out before every wait for a key and at the end.
  virtual void WriteOutput(std::string_view bytes) = 0;
  /// Writes out whatever standard output has collected (before a report and the hold prompt).
  virtual void FlushOutput() {}

  /// Hands the terminal back as it was found; the screen model is shown once more first.
  virtual void Restore(const TextScreen& screen) = 0;
};

}  // namespace talvexor
