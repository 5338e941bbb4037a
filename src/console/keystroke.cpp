/*
 * Reduces a keystroke to what a poll reports: its character, else its scan code if the table has
 * it, else nothing.
 */
#include "console/keystroke.h"

namespace talvexor {

// A code left out, such as kCtrlUp (0x8D), makes its key look like an empty poll.
bool HasKeyCode(uint8_t s) {
  if (scan::IsPlainFunctionKey(s) || scan::IsShiftedFunctionKey(s)) return true;
  if (s == scan::kF11 || s == scan::kF12) return true;
  if (scan::IsAltLetter(s) || scan::IsAltDigitRow(s)) return true;
  switch (s) {
    case scan::kHome:
    case scan::kUp:
    case scan::kPgUp:
    case scan::kLeft:
    case scan::kRight:
    case scan::kEnd:
    case scan::kDown:
    case scan::kPgDn:
    case scan::kIns:
    case scan::kDel:
    case scan::kCtrlPrtSc:
    case scan::kCtrlLeft:
    case scan::kCtrlRight:
    case scan::kCtrlEnd:
    case scan::kCtrlPgDn:
    case scan::kCtrlHome:
    case scan::kCtrlPgUp:
    case scan::kShiftTab:
    case scan::kCtrl2:
      return true;
    default:
      return false;
  }
}

KeyString KeyStringOf(Keystroke k) {
  // 0xE0 and 0xF0 are the enhanced keyboard's prefixes of the grey keys: never characters.
  const bool prefix = k.character == 0xE0 || k.character == 0xF0;
  if (k.character != 0 && !prefix) {
    if (k.character == kDroppedCharacter) return KeyString();
    return KeyString::Character(k.character);
  }
  // A prefix byte falls through to here: {0xE0, 72} is Up and gives 0x00, 72, while Ctrl+Break's
  // {0, 0} gives the empty KeyString.
  if (HasKeyCode(k.scan)) return KeyString::Extended(k.scan);
  return KeyString();
}

}  // namespace talvexor
