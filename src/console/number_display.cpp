#include "console/console.h"
#include "console/number_format.h"

namespace talvexor {

void Console::WriteNumber(float value) {
  // The trailing blank belongs to the item, so FitCheck counts it.
  NumberText item = FormatNumber(value);
  item.chars[item.length++] = ' ';
  writer_.WriteText(item.view());
}

void Console::WriteNumberLine(float value) {
  WriteNumber(value);
  writer_.LineEnd();
}

}  // namespace talvexor
