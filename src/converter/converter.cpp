/*
 * Runs the menu loop of the converter: draw the menu, wait for a function key, run the chosen
 * conversion over the key panel, hold the result until a key comes, then start again. The waits
 * share one polling loop and leave their key in the state, where the menu loop reads it.
 */
#include "converter/converter.h"

#include <cstdint>

#include "converter/screen_texts.h"

namespace talvexor {

void ShowMainMenu(Console& console) {
  console.ClearScreen();
  for (const std::string& row : kMainMenu) console.WriteLine(row);
}

void DrawKeyPanel(Console& console) {
  // The screen is not cleared first; the conversions then place their prompts and results at rows
  // 17 to 20, so the panel must be drawn before them.
  console.SetCursor(15, 1);
  for (const std::string& row : kKeyPanel) console.WriteLine(row);
}

namespace {

// Polls with `poll` until a key comes, giving the processor up between empty polls.
KeyString PollUntilKey(Console& console, ConverterState& state, KeyString (Console::*poll)()) {
  KeyString key = (console.*poll)();
  while (key.empty()) {
    console.IdleUntilInput();
    key = (console.*poll)();
  }
  // Stored only once a key has come, so an empty poll never overwrites the previous key.
  state.KeyPressed = key;
  return key;
}

}  // namespace

KeyString WaitForKey(Console& console, ConverterState& state) {
  return PollUntilKey(console, state, &Console::PollKey);
}

KeyString WaitForMenuKey(Console& console, ConverterState& state) {
  return PollUntilKey(console, state, &Console::PollMenuKey);
}

void ShowClosingCredits(Console& console) {
  DrawKeyPanel(console);
  for (const CreditLine& line : kClosingCredits) {
    console.SetCursor(line.row, 8);
    console.WriteLine(line.text);
  }
}

void RunConverter(Console& console, ConverterState& state) {
  constexpr KeyString kF1 = KeyString::Extended(scan::kF1);
  constexpr KeyString kF2 = KeyString::Extended(scan::kF2);
  constexpr KeyString kF3 = KeyString::Extended(scan::kF3);
  for (;;) {
    ShowMainMenu(console);
    for (;;) {
      // Any other key falls through all three tests and is polled past without redrawing the menu.
      WaitForMenuKey(console, state);
      if (state.KeyPressed == kF1) {
        DrawKeyPanel(console);
        DecimalToDms(console, state);
        break;
      }
      if (state.KeyPressed == kF2) {
        DrawKeyPanel(console);
        DmsToDecimal(console, state);
        break;
      }
      if (state.KeyPressed == kF3) {
        ShowClosingCredits(console);
        // Must precede the wait, since it applies to the next keystroke taken.
        console.NextKeyIsTheLast();
        WaitForKey(console, state);
        console.ClearScreen();
        console.EndProgram();
      }
    }
    WaitForKey(console, state);  // the result hold; the key is dropped
  }
}

}  // namespace talvexor
