// The guard of the run: its start, its end and its fatal errors, with the reports they write.
//
// A run has one way out. EndProgram, RaiseError and BreakProgram all finish in
// TerminateProgram, which does the end sequence and then unwinds the stack to Run; Run returns
// the exit status. The unwinding carries a type private to the guard, so nothing between can
// catch it, and nothing on the way needs to: what the units below hold (the cursor's shape,
// the terminal's modes) is either settled before the end sequence or restored by the object that
// holds it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "console/terminal.h"
#include "console/text_screen.h"

namespace talvexor {

/// The error address of a report: segment and offset, four hexadecimal digits each. Here the
/// high and low 16 bits of the failing call's return point, as an offset in the program image.
struct ErrorAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
};
/// The address of a return point in the program's code.
ErrorAddress ErrorAddressOf(const void* return_point);

class RunGuard {
 public:
  RunGuard(TextScreen& screen, Terminal& terminal) : screen_(screen), terminal_(terminal) {}

  /// The start of the run: the floating-point setting of the whole run.
  void StartProgram();
  /// StartProgram, then the program's main routine inside the guard: a trapped floating-point
  /// fault that escapes it becomes a fatal error. Returns the exit status once the end sequence
  /// is done, whether the routine returned or the run ended inside it.
  int Run(const std::function<void()>& main_routine);
  /// The normal end: the error code cleared, then the end sequence.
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

 private:
  void WriteReportBytes(std::string_view bytes);
  void ReportLineEnd();

  TextScreen& screen_;
  Terminal& terminal_;
  uint16_t error_code_ = 0;
  bool terminated_ = false;
  /// Where the operating system's own output stands on the screen while a report is written.
  int report_row_ = 0;
  int report_column_ = 0;
  bool report_active_ = false;
};

}  // namespace talvexor
