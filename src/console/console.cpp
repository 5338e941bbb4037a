/*
 * Joins the console's units around one screen and one terminal, and turns a bad cursor position
 * into a fatal error and ended input into the program's end.
 */
#include "console/console.h"

#include <utility>

namespace talvexor {

// Members are built in declaration order, so screen_ exists before the units that receive it.
Console::Console(Terminal& terminal, TextScreen screen)
    : screen_(std::move(screen)),
      writer_(screen_, terminal),
      keyboard_(terminal, screen_),
      guard_(screen_, terminal) {}

// Not inlined: the return address is the caller's return point, which a fatal error reports.
__attribute__((noinline)) void Console::SetCursor(int row, int column) {
  const bool row_ok = (row >= 1 && row <= screen_.viewport_bottom()) ||
                      (row == screen_.height() && !screen_.key_line());
  const bool column_ok = column >= 1 && column <= screen_.width();
  if (!row_ok || !column_ok) {
    guard_.RaiseError(kErrorIllegalFunctionCall, ErrorAddressOf(__builtin_return_address(0)));
  }
  screen_.PlaceCursor(row, column);
  screen_.set_cursor_shape(CursorShape::kHidden);
}

KeyString Console::PollKey() {
  const std::optional<KeyString> key = keyboard_.Poll();
  // No value means ended input; an empty KeyString only means no key yet.
  if (!key) EndProgram();
  return *key;
}

KeyString Console::PollMenuKey() {
  const std::optional<KeyString> key = keyboard_.PollMenu();
  if (!key) EndProgram();
  return *key;
}

}  // namespace talvexor
