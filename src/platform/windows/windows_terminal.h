// The program's terminal on Windows: the console's screen buffer written as cells, its input
// buffer read as key events, standard input and output when they are redirected, and the
// console's control events, which must never leave the console in the program's modes.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"
#include "platform/frame_deadline.h"
#include "platform/input_buffer.h"
#include "platform/key_input.h"
#include "platform/screen_changes.h"
#include "platform/windows/key_event.h"

namespace talvexor::platform::windows {

/// The keys come through the one key pipeline (KeyInput): the console's input buffer is its
/// intake, which hands in the keystrokes of its key events and the breaks.
class WindowsTerminal : public Terminal, private KeyIntake {
 public:
  /// `clock`: the time, for the frame deadline.
  explicit WindowsTerminal(const InputClock& clock = InputClock::Steady())
      : clock_(clock), keys_(*this, clock) {}
  WindowsTerminal(const WindowsTerminal&) = delete;
  WindowsTerminal& operator=(const WindowsTerminal&) = delete;
  ~WindowsTerminal() override;

  /// Finds the console (whatever standard input and output are), notes whether standard input
  /// and output are redirected, reads the window's size and sets the input modes of the run:
  /// keys as they are typed, Ctrl+C among them. Every change is undone by Close(), by the end of
  /// the run and by the console's close, logoff and shutdown events.
  void Open() override;
  /// Gives the console back as it was found; safe to call more than once.
  void Close() override;

  bool input_redirected() const override { return input_redirected_; }
  bool output_redirected() const override { return output_redirected_; }
  /// The error (GetLastError) of the first write to redirected standard output that failed, 0
  /// when none has: the run goes on, and its end reports it.
  unsigned long output_error() const;
  /// The console window's size at start, 80 by 25 when there is no console.
  int columns() const override { return columns_; }
  int rows() const override { return rows_; }

  void Present(const TextScreen& screen) override;
  bool FrameOverdue() override { return frames_.Overdue(clock_.Now()); }
  bool KeystrokeWaiting() override { return keys_.Poll(); }
  std::optional<Keystroke> ReadKeystroke() override { return keys_.Read(); }
  void AwaitInput() override { keys_.Await(); }
  void DiscardKeystrokes() override { keys_.Discard(); }
  bool InputByteWaiting() override;
  std::optional<uint8_t> ReadInputByte() override;
  void WriteOutput(std::string_view bytes) override;
  /// Writes out the standard output collected so far.
  void FlushOutput() override;
  void Restore(const TextScreen& screen) override;

 private:
  // The intake. Take: every input event that is waiting, without waiting for one; a resize
  // repaints the screen. Wait: until an input event or a break arrives, the keyboard goes away,
  // or the timeout. Before a wait, the standard output collected is written out.
  void Take(KeyInput& input) override;
  void Wait(int timeout_ms) override;
  void BeforeWait() override { FlushOutput(); }
  /// One input event: a key's keystrokes (as many as its repeat count), a break, a resize.
  void TakeEvent(const INPUT_RECORD& record, KeyInput& input);
  /// Ctrl+Break reaches the program as a signal, as a key event, or as both: each press counts
  /// once, as many breaks as the one of the two ways that has seen more.
  void DeliverBreaks(uint64_t seen, KeyInput& input);
  /// Writes the cells of the screen model that differ from what the console shows, then the
  /// cursor and the bells. Called with the console lock held.
  void Paint(const TextScreen& screen);
  /// The window blank, and nothing of the model counted as shown.
  void PaintBlank();
  /// The cells of one row of the plan that differ from what the console shows.
  void PaintRow(const TextScreen& screen, const ChangedRow& changed);
  void PaintCursor(const TextScreen& screen);
  /// Reads the window's position and size again after a resize; the next Paint repaints it all.
  void Invalidate();

  const InputClock& clock_;
  HANDLE input_ = INVALID_HANDLE_VALUE;   // the console's input buffer (CONIN$)
  HANDLE output_ = INVALID_HANDLE_VALUE;  // the console's active screen buffer (CONOUT$)
  HANDLE standard_input_ = INVALID_HANDLE_VALUE;
  HANDLE standard_output_ = INVALID_HANDLE_VALUE;
  bool input_redirected_ = false;
  bool output_redirected_ = false;
  bool open_ = false;
  int columns_ = 80;
  int rows_ = 25;

  // What the console shows: the cells in the model's geometry, valid while shown_valid_.
  std::vector<CHAR_INFO> shown_;
  ShownMarks marks_;  // the model's marks of what the console shows
  bool shown_valid_ = false;
  COORD origin_{0, 0};      // the window's top left cell in the buffer, at start or last resize
  int window_columns_ = 0;  // the window's size, which clips what is drawn
  int window_rows_ = 0;
  bool resized_ = false;  // a resize event has come since the last frame
  int cursor_row_ = 0;    // where the console's cursor was put last; 0 when unknown
  int cursor_column_ = 0;
  int cursor_size_ = -1;  // the cursor's height in percent of the cell; 0 hidden, -1 unknown
  uint64_t bells_sounded_ = 0;
  const TextScreen* last_screen_ = nullptr;
  FrameDeadline frames_;  // frames skipped for input that waits

  KeyEventDecoder decoder_;
  uint64_t key_breaks_ = 0;        // Ctrl+Break presses seen as key events
  uint64_t breaks_delivered_ = 0;  // Ctrl+Break presses handed to the key pipeline
  bool keyboard_gone_ = false;
  bool end_handed_in_ = false;  // the pipeline has been told that the keyboard has gone
  KeyInput keys_;

  InputBuffer redirected_input_;  // redirected standard input
};

}  // namespace talvexor::platform::windows
