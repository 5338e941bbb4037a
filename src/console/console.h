// The console: the screen model, the keyboard and the frame of the run (start, end and fatal
// errors). The converter reaches the user only through the operations of this class.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "console/extended.h"
#include "console/keystroke.h"
#include "console/messages.h"
#include "console/terminal.h"
#include "console/text_screen.h"

namespace talvexor {

/// Thrown by TerminateProgram once the end sequence is done; the program's entry returns the
/// status. Nothing else may catch it.
struct ProgramExit {
  int status;
};

/// The error address of a report: segment and offset, four hexadecimal digits each. Here the
/// high and low 16 bits of the failing call's return point, as an offset in the program image.
struct ErrorAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
};
/// The address of a return point in the program's code.
ErrorAddress ErrorAddressOf(const void* return_point);

class Console {
 public:
  /// The screen model gives W and R; the flags say whether standard input and output are the
  /// console (false) or redirected (true).
  Console(Terminal& terminal, TextScreen screen, bool input_redirected, bool output_redirected);

  // --- Operations of the text console -------------------------------------------------------

  /// The whole screen blank (row R keeps the key line while it is on); cursor to row 1, col 1.
  void ClearScreen();
  /// Cursor to (row, column). Out of range is the fatal error 5, "Illegal function call".
  void SetCursor(int row, int column);
  /// FitCheck with the text's length, then every byte through the byte writer.
  void WriteText(std::string_view text);
  /// WriteText, then LineEnd.
  void WriteLine(std::string_view text);
  /// Takes at most one keystroke and reports its KeyString; never waits for one to arrive.
  KeyString PollKey();
  /// Gives the processor up until a keystroke may be waiting; the poll loops call it between
  /// empty polls so that a wait uses no processor time.
  void IdleUntilInput();

  /// The two steps that every write goes through (standard output while it is redirected).
  void FitCheck(size_t n);
  void LineEnd();
  /// The byte writer, with its interpreted control bytes (standard output when redirected).
  void WriteByte(uint8_t byte);
  /// The bytes of a text through the byte writer, with no FitCheck.
  void WriteBytes(std::string_view bytes);

  // --- Services for line input (always the screen, even when standard output is redirected) -

  /// Shows a byte as its glyph, control bytes included; pending wrap and LineEnd as usual.
  void WriteGlyph(uint8_t byte) { screen_.WriteGlyph(byte); }
  /// One cell back; from column 1 to column W of the row above.
  void StepBack() { screen_.StepBack(); }
  /// Shows the cursor in one of the two shapes of line input, or hides it.
  void ShowCursor(CursorShape shape) { screen_.set_cursor_shape(shape); }
  void HideCursor() { screen_.set_cursor_shape(CursorShape::kHidden); }
  /// Waits for a keystroke that the poll would not report as empty; Ctrl+Break arrives as
  /// Ctrl+C (character 0x03). Redirected standard input gives its bytes as characters.
  Keystroke WaitForKeystroke();
  /// True when a keystroke is waiting (for gathering typed-ahead characters).
  bool KeystrokeWaiting();
  void Bell() { screen_.Bell(); }
  /// Flips the KeyLine flag and draws or blanks row R; the cursor stays where it is.
  void SwitchKeyLine();

  // --- Number display ---------------------------------------------------------------------

  /// The display text of the value and one blank, as one item through FitCheck.
  void WriteNumber(float value);
  /// WriteNumber, then LineEnd.
  void WriteNumberLine(float value);

  // --- Line input --------------------------------------------------------------------------

  /// Prompt, "? ", an edited line; asks again until the line gives destinations.size() valid
  /// singles, which are then stored all together.
  void InputNumbers(std::string_view prompt, std::span<float* const> destinations);

  // --- Start, end and fatal errors --------------------------------------------------------

  /// The start of the run: the floating-point setting of the whole run.
  void StartProgram();
  /// StartProgram, then the program's main routine inside the frame: a trapped floating-point fault
  /// that escapes it becomes a fatal error. Returns the exit status once the end sequence is done.
  int Run(const std::function<void()>& main_routine);
  /// ErrorCode := 0, then the end sequence.
  [[noreturn]] void EndProgram();
  /// The end sequence: the hold prompt after an error, the display handed back, exit status 0.
  [[noreturn]] void TerminateProgram();
  /// The report of error n with its address, then the end sequence.
  [[noreturn]] void RaiseError(uint16_t error, ErrorAddress address);
  /// "*Break*" at the cursor, then the end sequence.
  [[noreturn]] void BreakProgram();
  /// "Hit any key to return to system" and a wait for a keystroke, at the console only.
  void HoldPrompt();
  /// Writes a message's text to standard output (the screen, unless it is redirected).
  void WriteMessage(uint16_t code);

  uint16_t error_code() const { return error_code_; }
  bool input_redirected() const { return input_redirected_; }
  bool output_redirected() const { return output_redirected_; }
  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }
  Terminal& terminal() { return terminal_; }

 private:
  void WriteReportBytes(std::string_view bytes);
  void ReportLineEnd();
  void WriteOutputByte(uint8_t byte);
  /// The next byte of redirected standard input; the screen is shown first when it must wait.
  std::optional<uint8_t> ReadInputByte();

  Terminal& terminal_;
  TextScreen screen_;
  bool input_redirected_;
  bool output_redirected_;
  uint16_t error_code_ = 0;
  bool terminated_ = false;
  /// The column of redirected standard output, for FitCheck there.
  int output_column_ = 1;
  /// Where the operating system's own output stands on the screen while a report is written.
  int report_row_ = 0;
  int report_column_ = 0;
  bool report_active_ = false;
  /// Redirected standard input: the last byte was a CR (an LF after it ends no second line).
  bool previous_input_cr_ = false;
};

}  // namespace talvexor
