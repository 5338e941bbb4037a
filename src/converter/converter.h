// The coordinate converter: the menu, its key dispatch, the key panel, the result hold and
// the closing credits, and the two conversions between decimal and degrees-minutes-seconds.
#pragma once

#include "console/console.h"
#include "console/keystroke.h"
#include "converter/screen_texts.h"

namespace talvexor {

/// The converter's program-wide variables.
struct ConverterState {
  KeyString KeyPressed;
  float DecimalValue = 0;
  float Degrees = 0;
  float FractionPart = 0;
  float TotalSeconds = 0;
  float Minutes = 0;
  float Seconds = 0;
  float MinutesInDegrees = 0;
  float SecondsInDegrees = 0;
  float DecimalResult = 0;
};

/// The program's main routine. Never returns: the program ends through the console.
[[noreturn]] void RunConverter(Console& console, ConverterState& state);

void ShowMainMenu(Console& console);
void DrawKeyPanel(Console& console);
KeyString WaitForKey(Console& console, ConverterState& state);
/// WaitForKey at the menu (Console::PollMenuKey): Esc and then 1, 2 or 3 typed at the keyboard
/// arrive as F1, F2 or F3.
KeyString WaitForMenuKey(Console& console, ConverterState& state);
void ShowClosingCredits(Console& console);

/// F1: a decimal value to degrees, minutes and seconds; F2: the way back.
void DecimalToDms(Console& console, ConverterState& state);
void DmsToDecimal(Console& console, ConverterState& state);

/// The arithmetic of the two: DecimalValue split into Degrees, FractionPart, TotalSeconds,
/// Minutes and Seconds; Degrees, Minutes and Seconds joined into MinutesInDegrees,
/// SecondsInDegrees and DecimalResult. A trapped fault throws FloatingPointTrap.
void SplitDecimalValue(ConverterState& state);
void JoinDmsValues(ConverterState& state);

}  // namespace talvexor
