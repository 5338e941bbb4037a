#include "console/console.h"

#include <utility>

namespace talvexor {

Console::Console(Terminal& terminal, TextScreen screen, bool input_redirected,
                 bool output_redirected)
    : terminal_(terminal),
      screen_(std::move(screen)),
      input_redirected_(input_redirected),
      output_redirected_(output_redirected) {}

void Console::ClearScreen() {
  screen_.Clear();
}

// Not inlined: the return address is the caller's return point, which a fatal error reports.
__attribute__((noinline)) void Console::SetCursor(int row, int column) {
  const bool row_ok = (row >= 1 && row <= screen_.viewport_bottom()) ||
                      (row == screen_.height() && !screen_.key_line());
  const bool column_ok = column >= 1 && column <= screen_.width();
  if (!row_ok || !column_ok) {
    RaiseError(kErrorIllegalFunctionCall, ErrorAddressOf(__builtin_return_address(0)));
  }
  screen_.PlaceCursor(row, column);
  screen_.set_cursor_shape(CursorShape::kHidden);
}

void Console::WriteText(std::string_view text) {
  FitCheck(text.size());
  WriteBytes(text);
}

void Console::WriteLine(std::string_view text) {
  WriteText(text);
  LineEnd();
}

void Console::WriteBytes(std::string_view bytes) {
  for (const char c : bytes) WriteByte(static_cast<uint8_t>(c));
}

void Console::FitCheck(size_t n) {
  if (!output_redirected_) {
    screen_.FitCheck(n);
    return;
  }
  if (n == 0) return;
  // Standard output has the columns of the screen but never wraps.
  const bool fits = n < 256 && static_cast<long>(n) <= screen_.width() - (output_column_ - 1);
  if (!fits && output_column_ > 1) LineEnd();
}

void Console::LineEnd() {
  if (!output_redirected_) {
    screen_.LineEnd();
    return;
  }
  terminal_.WriteOutput("\r\n");
  output_column_ = 1;
}

void Console::WriteByte(uint8_t byte) {
  if (!output_redirected_) {
    screen_.WriteByte(byte);
    return;
  }
  WriteOutputByte(byte);
}

void Console::WriteOutputByte(uint8_t byte) {
  switch (byte) {
    case 0x0A:
    case 0x0D:
      LineEnd();
      return;
    case 0x09:
      terminal_.WriteOutput("\t");
      output_column_ = ((output_column_ - 1) / 8 + 1) * 8 + 1;
      return;
    default: {
      const char c = static_cast<char>(byte);
      terminal_.WriteOutput(std::string_view(&c, 1));
      ++output_column_;
    }
  }
}

std::optional<uint8_t> Console::ReadInputByte() {
  // A read that has to wait (a pipe whose writer is still busy) shows the screen first, as a
  // wait for a key does.
  if (!terminal_.InputByteWaiting()) terminal_.Present(screen_);
  return terminal_.ReadInputByte();
}

KeyString Console::PollKey() {
  if (input_redirected_) {
    const std::optional<uint8_t> byte = ReadInputByte();
    if (!byte) EndProgram();
    return KeyString::Character(*byte);
  }
  if (!terminal_.KeystrokeWaiting()) return KeyString();
  const std::optional<Keystroke> keystroke = terminal_.ReadKeystroke();
  if (!keystroke) EndProgram();
  return KeyStringOf(*keystroke);
}

void Console::IdleUntilInput() {
  if (input_redirected_) return;  // the poll itself waits for the next byte, screen shown
  terminal_.Present(screen_);
  terminal_.AwaitInput();
}

bool Console::KeystrokeWaiting() {
  if (input_redirected_) return false;
  return terminal_.KeystrokeWaiting();
}

Keystroke Console::WaitForKeystroke() {
  if (input_redirected_) {
    // A line of a file ends in LF, CR or CR LF: each of them ends the typed line.
    for (;;) {
      const std::optional<uint8_t> byte = ReadInputByte();
      if (!byte) EndProgram();
      const bool after_cr = previous_input_cr_;
      previous_input_cr_ = *byte == 0x0D;
      if (*byte == 0x0A) {
        if (after_cr) continue;
        return Keystroke{0x0D, 0x1C};
      }
      if (*byte == 0xFD) continue;
      return Keystroke{*byte, 0};
    }
  }
  for (;;) {
    // A keystroke already waiting is taken without a frame: the screen is brought up to date
    // only before a read that may really wait.
    if (!terminal_.KeystrokeWaiting()) terminal_.Present(screen_);
    const std::optional<Keystroke> keystroke = terminal_.ReadKeystroke();
    if (!keystroke) EndProgram();
    if (keystroke->character == 0 && keystroke->scan == 0) return Keystroke{0x03, 0};  // Ctrl+Break
    const KeyString key = KeyStringOf(*keystroke);
    if (key.empty()) continue;
    if (key.size() == 2) return Keystroke{0, key[1]};
    return *keystroke;
  }
}

void Console::SwitchKeyLine() {
  screen_.set_key_line(!screen_.key_line());
  screen_.DrawBottomRow();
}

}  // namespace talvexor
