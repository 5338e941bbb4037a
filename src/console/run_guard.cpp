// Start, end and fatal errors: the guard around the converter.
#include "console/run_guard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "console/extended.h"
#include "console/messages.h"
#include "machine/code_address.h"

namespace talvexor {
namespace {

/// What TerminateProgram unwinds the stack with, to Run: only the guard knows its type.
struct RunEnded {
  int status;
};

// The busy count-down of the hold prompt: 200 rounds of 1000 steps.
void HoldPause() {
  for (int round = 0; round < 200; ++round) {
    volatile int step = 1000;
    while (step > 0) {
      const int next = step - 1;
      step = next;
    }
  }
}

}  // namespace

ErrorAddress ErrorAddressOf(const void* return_point) {
  const uintptr_t address = machine::ImageOffsetOf(return_point);
  return ErrorAddress{static_cast<uint16_t>(address >> 16), static_cast<uint16_t>(address)};
}

// The platform's own checks (its version, its console) have nothing to refuse here; what is
// left of the start is the run-wide floating-point setting. Standard input and output were
// looked at when the terminal was opened, and the terminal's raw mode keeps the break keys from
// stopping the program by themselves.
void RunGuard::StartProgram() {
  SetFloatControlWord();
}

int RunGuard::Run(const std::function<void()>& main_routine) {
  try {
    StartProgram();
    try {
      main_routine();
    } catch (const FloatingPointTrap& trap) {
      RaiseError(trap.error, ErrorAddressOf(trap.return_point));
    }
    EndProgram();
  } catch (const RunEnded& ended) {
    return ended.status;
  }
}

void RunGuard::EndProgram() {
  error_code_ = 0;
  TerminateProgram();
}

void RunGuard::TerminateProgram() {
  if (!terminated_) {
    terminated_ = true;
    if (error_code_ < message::kRequiresVersion) {
      if (error_code_ != 0) HoldPrompt();
      // Hand the display back: the bottom row blank, the cursor shown where the console's is.
      screen_.BlankBottomRow();
      if (screen_.pending_wrap()) screen_.PlaceCursor(screen_.cursor_row(), screen_.width());
      terminal_.Restore(screen_);
    }
  }
  throw RunEnded{0};
}

void RunGuard::RaiseError(uint16_t error, ErrorAddress address) {
  terminal_.FlushOutput();  // what was written before the fault is out, whatever follows
  error_code_ = error;
  SetFloatControlWord();
  char digits[10];
  std::snprintf(digits, sizeof digits, "%04X:%04X", address.segment, address.offset);
  ReportLineEnd();
  WriteMessage(error);
  WriteMessage(message::kIn);
  WriteMessage(message::kModule);
  WriteReportBytes(kModuleName);
  WriteMessage(message::kAtAddress);
  WriteReportBytes(digits);
  ReportLineEnd();
  TerminateProgram();
}

void RunGuard::BreakProgram() {
  terminal_.FlushOutput();
  terminal_.DiscardKeystrokes();
  error_code_ = message::kBreak;
  WriteMessage(message::kBreak);
  TerminateProgram();
}

void RunGuard::HoldPrompt() {
  terminal_.FlushOutput();
  if (terminal_.input_redirected() || terminal_.output_redirected()) return;
  ReportLineEnd();
  WriteMessage(message::kHitAnyKey);
  HoldPause();
  terminal_.DiscardKeystrokes();
  terminal_.Present(screen_);
  terminal_.NextKeyIsTheLast();
  (void)terminal_.ReadKeystroke();  // any keystroke, or the keyboard gone: both end the hold
  ReportLineEnd();
}

void RunGuard::WriteMessage(uint16_t code) {
  WriteReportBytes(MessageText(code));
}

// Output of the operating system, not of the console writer: to standard output when it is
// redirected, otherwise onto the screen at the screen cursor, wrapping at once after the last
// column, and scrolling the whole screen up when it passes the bottom row.
void RunGuard::WriteReportBytes(std::string_view bytes) {
  if (terminal_.output_redirected()) {
    terminal_.WriteOutput(bytes);
    return;
  }
  if (!report_active_) {
    report_active_ = true;
    report_row_ = screen_.cursor_row();
    report_column_ = std::min(screen_.cursor_column(), screen_.width());
  }
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 0x0D) {
      report_column_ = 1;
      continue;
    }
    if (byte == 0x0A) {
      if (report_row_ == screen_.height()) {
        screen_.ScrollWholeScreen();
      } else {
        ++report_row_;
      }
      continue;
    }
    if (byte == 0x07) {
      screen_.Bell();
      continue;
    }
    screen_.at(report_row_, report_column_).glyph = byte;
    if (++report_column_ > screen_.width()) {
      report_column_ = 1;
      if (report_row_ == screen_.height()) {
        screen_.ScrollWholeScreen();
      } else {
        ++report_row_;
      }
    }
  }
  // Until the next line end, the console's cursor follows the written text.
  screen_.PlaceCursor(screen_.cursor_row(), report_column_);
}

// A report's line end: CR LF as output of the operating system, and the console's own cursor
// to column 1 of the next row, never below the bottom row of the viewport.
void RunGuard::ReportLineEnd() {
  WriteReportBytes("\r\n");
  if (terminal_.output_redirected()) return;
  const int row = screen_.cursor_row();
  const int bottom = screen_.viewport_bottom();
  screen_.PlaceCursor(row >= bottom ? bottom : row + 1, 1);
}

}  // namespace talvexor
