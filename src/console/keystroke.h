// Keystrokes as the keyboard delivers them, and the KeyString that a poll reports.
#pragma once

#include <cstdint>
#include <string_view>

namespace talvexor {

/// One keystroke as the keyboard delivers it: a character byte (code page 437) and a scan
/// code. A key without a character has character 0; the empty keystroke {0, 0} is what
/// Ctrl+Break leaves behind. Keys typed as characters carry scan code 0 unless it matters.
struct Keystroke {
  uint8_t character = 0;
  uint8_t scan = 0;

  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

/// What Ctrl+Break leaves in the keyboard's buffer: the empty keystroke, for the break itself
/// goes to the keyboard's break handling and not into the buffer as a key.
inline constexpr Keystroke kCtrlBreak{0, 0};
/// The one character the keyboard takes out of its buffer and ignores (it can only be typed as
/// a code on the keypad): neither a poll nor a wait for a keystroke ever delivers it.
inline constexpr uint8_t kDroppedCharacter = 0xFD;

/// Scan codes, as the keyboard reports them: the one table of them in the program.
namespace scan {
// Keys that also have a character.
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kSpace = 0x39;
/// The digit keys 0 to 9 of the top row.
inline constexpr uint8_t kDigits[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
// The two keys after the digits on the top row.
inline constexpr uint8_t kMinus = 0x0C;
inline constexpr uint8_t kEquals = 0x0D;
/// The letter keys a to z.
inline constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// The three rows of letter keys, first and last: Q..P, A..L, Z..M.
inline constexpr uint8_t kQ = 0x10;
inline constexpr uint8_t kP = 0x19;
inline constexpr uint8_t kA = 0x1E;
inline constexpr uint8_t kL = 0x26;
inline constexpr uint8_t kZ = 0x2C;
inline constexpr uint8_t kM = 0x32;
// The punctuation keys.
inline constexpr uint8_t kLeftBracket = 0x1A;
inline constexpr uint8_t kRightBracket = 0x1B;
inline constexpr uint8_t kSemicolon = 0x27;
inline constexpr uint8_t kQuote = 0x28;
inline constexpr uint8_t kBackquote = 0x29;
inline constexpr uint8_t kBackslash = 0x2B;
inline constexpr uint8_t kComma = 0x33;
inline constexpr uint8_t kPeriod = 0x34;
inline constexpr uint8_t kSlash = 0x35;
// The keypad's *, 5, - and + (its other digits and its point are the cursor keys below).
inline constexpr uint8_t kKeypadStar = 0x37;
inline constexpr uint8_t kKeypadMinus = 0x4A;
inline constexpr uint8_t kKeypad5 = 0x4C;
inline constexpr uint8_t kKeypadPlus = 0x4E;

// Keys without a character.
inline constexpr uint8_t kShiftTab = 0x0F;
inline constexpr uint8_t kCtrl2 = 0x03;
inline constexpr uint8_t kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr uint8_t kF2 = 0x3C;
inline constexpr uint8_t kF3 = 0x3D;
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;
inline constexpr uint8_t kShiftF1 = 0x54;  // ..0x5D
inline constexpr uint8_t kCtrlF1 = 0x5E;   // ..0x67
inline constexpr uint8_t kAltF1 = 0x68;    // ..0x71
inline constexpr uint8_t kAltF10 = 0x71;
inline constexpr uint8_t kShiftF11 = 0x87;
inline constexpr uint8_t kShiftF12 = 0x88;
inline constexpr uint8_t kCtrlF11 = 0x89;
inline constexpr uint8_t kCtrlF12 = 0x8A;
inline constexpr uint8_t kAltF11 = 0x8B;
inline constexpr uint8_t kAltF12 = 0x8C;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
inline constexpr uint8_t kCtrlPrtSc = 114;
inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
inline constexpr uint8_t kCtrlEnd = 117;
inline constexpr uint8_t kCtrlPgDn = 118;
inline constexpr uint8_t kCtrlHome = 119;
inline constexpr uint8_t kCtrlPgUp = 132;
inline constexpr uint8_t kAlt1 = 120;  // Alt+1..Alt+9, Alt+0, Alt+minus, Alt+equals: 120..131
inline constexpr uint8_t kAlt0 = 129;
inline constexpr uint8_t kAltMinus = 130;
inline constexpr uint8_t kAltEquals = 131;
// The enhanced keyboard's keys that the poll's table leaves out.
inline constexpr uint8_t kCtrlUp = 0x8D;
inline constexpr uint8_t kCtrlKeypadMinus = 0x8E;
inline constexpr uint8_t kCtrlKeypad5 = 0x8F;
inline constexpr uint8_t kCtrlKeypadPlus = 0x90;
inline constexpr uint8_t kCtrlDown = 0x91;
inline constexpr uint8_t kCtrlIns = 0x92;
inline constexpr uint8_t kCtrlDel = 0x93;
inline constexpr uint8_t kCtrlTab = 0x94;
inline constexpr uint8_t kCtrlKeypadSlash = 0x95;
inline constexpr uint8_t kCtrlKeypadStar = 0x96;
inline constexpr uint8_t kAltHome = 0x97;
inline constexpr uint8_t kAltUp = 0x98;
inline constexpr uint8_t kAltPgUp = 0x99;
inline constexpr uint8_t kAltLeft = 0x9B;
inline constexpr uint8_t kAltRight = 0x9D;
inline constexpr uint8_t kAltEnd = 0x9F;
inline constexpr uint8_t kAltDown = 0xA0;
inline constexpr uint8_t kAltPgDn = 0xA1;
inline constexpr uint8_t kAltIns = 0xA2;
inline constexpr uint8_t kAltDel = 0xA3;
inline constexpr uint8_t kAltKeypadSlash = 0xA4;
inline constexpr uint8_t kAltTab = 0xA5;
inline constexpr uint8_t kAltKeypadEnter = 0xA6;

/// A key without a character by its codes alone (or with Shift), with Ctrl and with Alt.
struct KeyCodes {
  uint8_t plain;
  uint8_t ctrl;
  uint8_t alt;
};
// The cursor block, which is also the keypad with NumLock off, and the keypad's 5 (no grey key
// is its twin, so Alt with it has no code).
inline constexpr KeyCodes kHomeCodes{kHome, kCtrlHome, kAltHome};
inline constexpr KeyCodes kUpCodes{kUp, kCtrlUp, kAltUp};
inline constexpr KeyCodes kPgUpCodes{kPgUp, kCtrlPgUp, kAltPgUp};
inline constexpr KeyCodes kLeftCodes{kLeft, kCtrlLeft, kAltLeft};
inline constexpr KeyCodes kKeypad5Codes{kKeypad5, kCtrlKeypad5, 0};
inline constexpr KeyCodes kRightCodes{kRight, kCtrlRight, kAltRight};
inline constexpr KeyCodes kEndCodes{kEnd, kCtrlEnd, kAltEnd};
inline constexpr KeyCodes kDownCodes{kDown, kCtrlDown, kAltDown};
inline constexpr KeyCodes kPgDnCodes{kPgDn, kCtrlPgDn, kAltPgDn};
inline constexpr KeyCodes kInsCodes{kIns, kCtrlIns, kAltIns};
inline constexpr KeyCodes kDelCodes{kDel, kCtrlDel, kAltDel};

/// The code of function key `number` (1 to 12). Alt takes precedence over Ctrl, and Ctrl over
/// Shift, as on the PC keyboard.
constexpr uint8_t FunctionKey(int number, bool shift, bool ctrl, bool alt) {
  if (number <= 10) {
    const int base = alt ? kAltF1 : ctrl ? kCtrlF1 : shift ? kShiftF1 : kF1;
    return static_cast<uint8_t>(base + number - 1);
  }
  const int base = alt ? kAltF11 : ctrl ? kCtrlF11 : shift ? kShiftF11 : kF11;
  return static_cast<uint8_t>(base + number - 11);
}

/// Alt with a letter.
constexpr bool IsAltLetter(uint8_t s) {
  return (s >= kQ && s <= kP) || (s >= kA && s <= kL) || (s >= kZ && s <= kM);
}
/// Alt with a digit, minus or equals.
constexpr bool IsAltDigitRow(uint8_t s) {
  return s >= kAlt1 && s <= kAltEquals;
}
/// F1..F10 alone.
constexpr bool IsPlainFunctionKey(uint8_t s) {
  return s >= kF1 && s <= kF10;
}
/// F1..F12 with Shift, Ctrl or Alt.
constexpr bool IsShiftedFunctionKey(uint8_t s) {
  return (s >= kShiftF1 && s <= kAltF10) || (s >= kShiftF11 && s <= kAltF12);
}
}  // namespace scan

/// The result of one key poll: empty, one character byte, or 0x00 and a scan code.
class KeyString {
 public:
  constexpr KeyString() = default;
  static constexpr KeyString Character(uint8_t c) { return KeyString(1, c, 0); }
  static constexpr KeyString Extended(uint8_t scan_code) { return KeyString(2, 0, scan_code); }

  constexpr bool empty() const { return size_ == 0; }
  constexpr int size() const { return size_; }
  constexpr uint8_t operator[](int i) const { return bytes_[i]; }
  std::string_view bytes() const {
    return std::string_view(reinterpret_cast<const char*>(bytes_), size_);
  }

  friend constexpr bool operator==(const KeyString&, const KeyString&) = default;

 private:
  constexpr KeyString(uint8_t size, uint8_t first, uint8_t second)
      : size_(size), bytes_{first, second} {}
  uint8_t size_ = 0;
  uint8_t bytes_[2] = {0, 0};
};

/// Whether a keystroke without a character has a KeyString code (the poll's scan-code table).
bool HasKeyCode(uint8_t scan_code);

/// The KeyString rules of a poll for one keystroke taken from the keyboard.
KeyString KeyStringOf(Keystroke keystroke);

}  // namespace talvexor
