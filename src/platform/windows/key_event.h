// The Windows console's key events turned into the keystrokes of the PC keyboard (a code page
// 437 character byte and a scan code, with the enhanced keyboard's forms for the grey keys). A
// pure function of the event: it builds and is tested on every platform.
#pragma once

#include <cstdint>
#include <optional>

#include "console/keystroke.h"

namespace talvexor::platform::windows {

/// The fields of a console key event that decide the keystroke, as ReadConsoleInputW gives them.
struct KeyEvent {
  bool key_down = true;
  uint16_t repeat_count = 1;
  uint16_t virtual_key = 0;
  /// The key's make code (the enhanced keys without their 0xE0 prefix); 0 for a synthesized
  /// event such as pasted text.
  uint16_t scan_code = 0;
  /// The UTF-16 character the key typed, 0 when it typed none.
  char16_t character = 0;
  uint32_t control_state = 0;
};

/// Virtual-key codes of the keys that the keystroke depends on.
namespace vk {
inline constexpr uint16_t kCancel = 0x03;  // Ctrl+Break
inline constexpr uint16_t kBack = 0x08;
inline constexpr uint16_t kTab = 0x09;
inline constexpr uint16_t kClear = 0x0C;  // keypad 5 without NumLock
inline constexpr uint16_t kReturn = 0x0D;
inline constexpr uint16_t kShift = 0x10;
inline constexpr uint16_t kControl = 0x11;
inline constexpr uint16_t kMenu = 0x12;  // Alt
inline constexpr uint16_t kPause = 0x13;
inline constexpr uint16_t kCapital = 0x14;
inline constexpr uint16_t kEscape = 0x1B;
inline constexpr uint16_t kSpace = 0x20;
inline constexpr uint16_t kPrior = 0x21;  // PgUp
inline constexpr uint16_t kNext = 0x22;   // PgDn
inline constexpr uint16_t kEnd = 0x23;
inline constexpr uint16_t kHome = 0x24;
inline constexpr uint16_t kLeft = 0x25;
inline constexpr uint16_t kUp = 0x26;
inline constexpr uint16_t kRight = 0x27;
inline constexpr uint16_t kDown = 0x28;
inline constexpr uint16_t kSnapshot = 0x2C;  // PrtSc
inline constexpr uint16_t kInsert = 0x2D;
inline constexpr uint16_t kDelete = 0x2E;
inline constexpr uint16_t kLeftWindows = 0x5B;
inline constexpr uint16_t kRightWindows = 0x5C;
inline constexpr uint16_t kApps = 0x5D;
inline constexpr uint16_t kNumpad0 = 0x60;  // ..0x69
inline constexpr uint16_t kMultiply = 0x6A;
inline constexpr uint16_t kAdd = 0x6B;
inline constexpr uint16_t kSubtract = 0x6D;
inline constexpr uint16_t kDecimal = 0x6E;
inline constexpr uint16_t kDivide = 0x6F;
inline constexpr uint16_t kF1 = 0x70;  // ..F12 = 0x7B
inline constexpr uint16_t kF12 = 0x7B;
inline constexpr uint16_t kNumLock = 0x90;
inline constexpr uint16_t kScroll = 0x91;
inline constexpr uint16_t kLeftShift = 0xA0;  // ..right Alt = 0xA5
inline constexpr uint16_t kRightMenu = 0xA5;
inline constexpr uint16_t kOemSemicolon = 0xBA;
inline constexpr uint16_t kOemPlus = 0xBB;  // the = and + key
inline constexpr uint16_t kOemComma = 0xBC;
inline constexpr uint16_t kOemMinus = 0xBD;
inline constexpr uint16_t kOemPeriod = 0xBE;
inline constexpr uint16_t kOemSlash = 0xBF;
inline constexpr uint16_t kOemBackquote = 0xC0;
inline constexpr uint16_t kOemOpenBracket = 0xDB;
inline constexpr uint16_t kOemBackslash = 0xDC;
inline constexpr uint16_t kOemCloseBracket = 0xDD;
inline constexpr uint16_t kOemQuote = 0xDE;
}  // namespace vk

/// Bits of the control-key state of a key event.
namespace key_state {
inline constexpr uint32_t kRightAlt = 0x0001;
inline constexpr uint32_t kLeftAlt = 0x0002;
inline constexpr uint32_t kRightCtrl = 0x0004;
inline constexpr uint32_t kLeftCtrl = 0x0008;
inline constexpr uint32_t kShift = 0x0010;
inline constexpr uint32_t kNumLock = 0x0020;
inline constexpr uint32_t kScrollLock = 0x0040;
inline constexpr uint32_t kCapsLock = 0x0080;
inline constexpr uint32_t kEnhanced = 0x0100;  // a grey key of the enhanced keyboard
}  // namespace key_state

/// The keystroke that the PC's enhanced keyboard service would give for a key pressed, or
/// nothing for a key that puts no keystroke into the keyboard's buffer (a shift or lock key,
/// Pause, an Alt+keypad digit of a character typed as a code, a character that code page 437
/// has no byte for). Ctrl+Break gives the empty keystroke {0, 0} that it leaves in the buffer.
/// A key released gives nothing: the character typed as a code comes from KeyEventDecoder. A
/// key held down gives its keystroke repeat_count times; that is the caller's to do.
std::optional<Keystroke> KeystrokeOf(const KeyEvent& event);

/// The keystrokes of the console's stream of key events: KeystrokeOf for every key pressed, and
/// the character typed as a code (Alt held, its digits on the keypad), which arrives with the
/// release of Alt. A release of Alt after anything else gives nothing, whatever character the
/// console puts into it.
class KeyEventDecoder {
 public:
  std::optional<Keystroke> Decode(const KeyEvent& event);

 private:
  bool code_digits_ = false;  // keypad digits typed since Alt went down
};

}  // namespace talvexor::platform::windows
