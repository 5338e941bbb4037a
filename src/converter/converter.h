// The coordinate converter: the menu, its key dispatch, the key panel, the result hold and
// the closing credits, and the two conversions between decimal and degrees-minutes-seconds.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/keystroke.h"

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

/// The 13 rows of the menu screen and the 9 rows of the key panel, in code page 437.
extern const std::array<std::string, 13> kMainMenu;
extern const std::array<std::string, 9> kKeyPanel;
/// The three credit lines with the rows they stand on.
struct CreditLine {
  int row;
  std::string_view text;
};
extern const std::array<CreditLine, 3> kClosingCredits;

/// The program's main routine. Never returns: the program ends through the console.
[[noreturn]] void RunConverter(Console& console, ConverterState& state);

void ShowMainMenu(Console& console);
void DrawKeyPanel(Console& console);
KeyString WaitForKey(Console& console, ConverterState& state);
void ShowClosingCredits(Console& console);

/// F1: a decimal value to degrees, minutes and seconds; F2: the way back.
void DecimalToDms(Console& console, ConverterState& state);
void DmsToDecimal(Console& console, ConverterState& state);

}  // namespace talvexor
