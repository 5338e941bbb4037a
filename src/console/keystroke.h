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

/// Scan codes of the keys without a character, as the keyboard reports them.
namespace scan {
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
inline constexpr uint8_t kAltEquals = 131;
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
