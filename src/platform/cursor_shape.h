// The terminal's cursor: shown or hidden, and its shape, by the control of the terminal's
// family.
#pragma once

#include <string>

#include "console/text_screen.h"

namespace talvexor::platform {

/// The families of terminals that differ in what the renderer writes: the cursor-shape control.
enum class TerminalKind {
  kXterm,  ///< any terminal with DECSCUSR: xterm, VTE, tmux, screen, rxvt
  kLinuxConsole,
};

inline constexpr const char* kHideCursor = "\x1b[?25l";
inline constexpr const char* kShowCursor = "\x1b[?25h";

/// The sequence that gives the cursor a shape; kHidden gives it back the user's own shape.
std::string CursorShapeSequence(CursorShape shape, TerminalKind kind);

}  // namespace talvexor::platform
