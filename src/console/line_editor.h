// The line editor: one line of text typed and edited on the screen from the cursor's cell.
#pragma once

#include <string>

#include "console/keyboard.h"
#include "console/text_screen.h"

namespace talvexor {

/// How an edited line ended.
enum class LineEnding {
  kEnter,     // Enter was pressed: the line is complete
  kBreak,     // Ctrl+C or Ctrl+Break: the cursor stands just after the text
  kInputEnd,  // the keyboard or redirected input has ended
};

struct EditedLine {
  std::string text;  // at most 255 bytes
  LineEnding ending;
};

/// Reads one line from the keyboard, echoing and editing it on the screen from the cursor's
/// cell, until Enter, a break or the end of the input. The cursor is shown in the shape of the
/// insert mode while a keystroke is awaited, and hidden again when the editor returns; it is
/// left where it stood when the line ended. The caller writes the line end.
EditedLine EditLine(TextScreen& screen, Keyboard& keyboard);

}  // namespace talvexor
