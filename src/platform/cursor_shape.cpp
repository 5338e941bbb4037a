/*
 * Maps a shape to a fixed escape string: the Linux console's private cursor control, or DECSCUSR
 * for the other kind.
 */
#include "platform/cursor_shape.h"

namespace talvexor::platform {

std::string CursorShapeSequence(CursorShape shape, TerminalKind kind) {
  const bool linux_console = kind == TerminalKind::kLinuxConsole;
  switch (shape) {
    case CursorShape::kUnderline:
      return linux_console ? "\x1b[?2c" : "\x1b[4 q";
    case CursorShape::kLowerHalf:
      return linux_console ? "\x1b[?4c" : "\x1b[2 q";
    case CursorShape::kHidden:
      // Falls out to the reset below; hiding takes kHideCursor.
      break;
  }
  // The user's own shape.
  return linux_console ? "\x1b[?0c" : "\x1b[0 q";
}

}  // namespace talvexor::platform
