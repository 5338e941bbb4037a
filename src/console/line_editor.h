// The line editor: one line of text typed and edited on the screen from the cursor's cell.
#pragma once

#include <string>

#include "console/console.h"

namespace talvexor {

/// Reads one line from the keyboard, echoing and editing it on the screen from the cursor's
/// cell, and returns its bytes (at most 255) once Enter is pressed. The cursor is left where it
/// stood when Enter was pressed; the caller writes the line end. Ctrl+C ends the program
/// through BreakProgram, with "*Break*" just after the text.
std::string EditLine(Console& console);

}  // namespace talvexor
