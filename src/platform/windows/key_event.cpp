#include "platform/windows/key_event.h"

#include <array>

#include "platform/cp437.h"

namespace talvexor::platform::windows {
namespace {

// The grey Enter and slash carry this scan code; the grey cursor keys carry it as their
// character.
constexpr uint8_t kEnhancedPrefix = 0xE0;

// The make code of a key, for events that come without one (pasted text, keys sent by another
// program): the keys of the US layout by their virtual-key codes.
uint8_t ScanOfVirtualKey(uint16_t key) {
  static constexpr std::array<uint8_t, 10> kDigits = {0x0B, 0x02, 0x03, 0x04, 0x05,
                                                      0x06, 0x07, 0x08, 0x09, 0x0A};
  static constexpr std::array<uint8_t, 26> kLetters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  static constexpr std::array<uint8_t, 10> kKeypadDigits = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                            0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (key >= '0' && key <= '9') return kDigits[key - '0'];
  if (key >= 'A' && key <= 'Z') return kLetters[key - 'A'];
  if (key >= vk::kNumpad0 && key <= vk::kNumpad0 + 9) return kKeypadDigits[key - vk::kNumpad0];
  switch (key) {
    case vk::kEscape:
      return 0x01;
    case vk::kOemMinus:
      return 0x0C;
    case vk::kOemPlus:
      return 0x0D;
    case vk::kBack:
      return 0x0E;
    case vk::kTab:
      return 0x0F;
    case vk::kOemOpenBracket:
      return 0x1A;
    case vk::kOemCloseBracket:
      return 0x1B;
    case vk::kReturn:
      return 0x1C;
    case vk::kOemSemicolon:
      return 0x27;
    case vk::kOemQuote:
      return 0x28;
    case vk::kOemBackquote:
      return 0x29;
    case vk::kOemBackslash:
      return 0x2B;
    case vk::kOemComma:
      return 0x33;
    case vk::kOemPeriod:
      return 0x34;
    case vk::kOemSlash:
      return 0x35;
    case vk::kMultiply:
      return 0x37;
    case vk::kSpace:
      return 0x39;
    case vk::kSubtract:
      return 0x4A;
    case vk::kAdd:
      return 0x4E;
    case vk::kDecimal:
      return 0x53;
    default:
      return 0;
  }
}

// The ten keys of the cursor block and keypad that move or edit, and keypad 5: their codes
// plain, with Ctrl, and with Alt (the grey keys only: Alt with a keypad key types a code).
struct CursorKey {
  uint16_t virtual_key;
  uint16_t keypad_digit;  // the keypad key's virtual key while NumLock is on
  uint8_t plain;
  uint8_t ctrl;
  uint8_t alt;
};
constexpr std::array<CursorKey, 11> kCursorKeys{{
    {vk::kHome, vk::kNumpad0 + 7, 0x47, 0x77, 0x97},
    {vk::kUp, vk::kNumpad0 + 8, 0x48, 0x8D, 0x98},
    {vk::kPrior, vk::kNumpad0 + 9, 0x49, 0x84, 0x99},
    {vk::kLeft, vk::kNumpad0 + 4, 0x4B, 0x73, 0x9B},
    {vk::kClear, vk::kNumpad0 + 5, 0x4C, 0x8F, 0},
    {vk::kRight, vk::kNumpad0 + 6, 0x4D, 0x74, 0x9D},
    {vk::kEnd, vk::kNumpad0 + 1, 0x4F, 0x75, 0x9F},
    {vk::kDown, vk::kNumpad0 + 2, 0x50, 0x91, 0xA0},
    {vk::kNext, vk::kNumpad0 + 3, 0x51, 0x76, 0xA1},
    {vk::kInsert, vk::kNumpad0 + 0, 0x52, 0x92, 0xA2},
    {vk::kDelete, vk::kDecimal, 0x53, 0x93, 0xA3},
}};

const CursorKey* FindCursorKey(uint16_t key) {
  for (const CursorKey& k : kCursorKeys) {
    if (k.virtual_key == key) return &k;
  }
  return nullptr;
}

const CursorKey* FindKeypadDigit(uint16_t key) {
  for (const CursorKey& k : kCursorKeys) {
    if (k.keypad_digit == key) return &k;
  }
  return nullptr;
}

// F1..F12 alone, with Shift, with Ctrl and with Alt.
constexpr uint8_t FunctionKeyCode(int index, bool shift, bool ctrl, bool alt) {
  if (index < 10) {
    const int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    return static_cast<uint8_t>(base + index);
  }
  const int base = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
  return static_cast<uint8_t>(base + (index - 10));
}

// The byte of a typed character: control characters are their own bytes, every other
// character its code page 437 glyph's.
std::optional<uint8_t> CharacterByte(char16_t c) {
  if (c < 0x20 || c == 0x7F) return static_cast<uint8_t>(c);
  return UnicodeToCp437(c);
}

bool IsModifierOrLock(uint16_t key) {
  switch (key) {
    case vk::kShift:
    case vk::kControl:
    case vk::kMenu:
    case vk::kCapital:
    case vk::kNumLock:
    case vk::kScroll:
    case vk::kLeftWindows:
    case vk::kRightWindows:
    case vk::kApps:
      return true;
    default:
      return key >= vk::kLeftShift && key <= vk::kRightMenu;
  }
}

}  // namespace

std::optional<Keystroke> KeystrokeOf(const KeyEvent& event) {
  const uint16_t key = event.virtual_key;
  const char16_t character = event.character;

  if (!event.key_down) return std::nullopt;
  if (key == vk::kCancel) return Keystroke{0, 0};
  if (IsModifierOrLock(key) || key == vk::kPause) return std::nullopt;

  const uint32_t state = event.control_state;
  const bool shift = (state & key_state::kShift) != 0;
  const bool ctrl = (state & (key_state::kLeftCtrl | key_state::kRightCtrl)) != 0;
  const bool any_alt = (state & (key_state::kLeftAlt | key_state::kRightAlt)) != 0;
  const bool enhanced = (state & key_state::kEnhanced) != 0;
  // AltGr is Ctrl with the right Alt; with a printable character it types that character.
  const bool alt_gr = ctrl && any_alt && character >= 0x20 && character != 0x7F;
  const bool alt = any_alt && !alt_gr;
  const uint8_t scan = event.scan_code != 0 && event.scan_code < 0x80
                           ? static_cast<uint8_t>(event.scan_code)
                           : ScanOfVirtualKey(key);
  const auto code = [](uint8_t scan_code) { return Keystroke{0, scan_code}; };

  if (key >= vk::kF1 && key <= vk::kF12) {
    return code(FunctionKeyCode(key - vk::kF1, shift, ctrl, alt));
  }

  if (const CursorKey* k = FindCursorKey(key)) {
    if (enhanced) {
      if (alt) return code(k->alt);
      return Keystroke{kEnhancedPrefix, ctrl ? k->ctrl : k->plain};
    }
    if (alt) return std::nullopt;  // a digit of a code typed on the keypad
    return code(ctrl ? k->ctrl : k->plain);
  }
  if (const CursorKey* k = FindKeypadDigit(key)) {
    if (alt) return std::nullopt;
    if (ctrl) return code(k->ctrl);
    const std::optional<uint8_t> byte = CharacterByte(character);
    if (!byte || *byte == 0) return std::nullopt;
    return Keystroke{*byte, scan};
  }

  switch (key) {
    case vk::kReturn: {
      const uint8_t enter_scan = enhanced ? kEnhancedPrefix : 0x1C;
      if (alt) return code(enhanced ? 0xA6 : 0x1C);
      return Keystroke{static_cast<uint8_t>(ctrl ? 0x0A : 0x0D), enter_scan};
    }
    case vk::kDivide:
      if (alt) return code(0xA4);
      if (ctrl) return code(0x95);
      return Keystroke{'/', kEnhancedPrefix};
    case vk::kMultiply:
      if (alt) return code(0x37);
      if (ctrl) return code(0x96);
      return Keystroke{'*', 0x37};
    case vk::kSubtract:
      if (alt) return code(0x4A);
      if (ctrl) return code(0x8E);
      return Keystroke{'-', 0x4A};
    case vk::kAdd:
      if (alt) return code(0x4E);
      if (ctrl) return code(0x90);
      return Keystroke{'+', 0x4E};
    case vk::kEscape:
      if (alt) return code(0x01);
      return Keystroke{0x1B, 0x01};
    case vk::kBack:
      if (alt) return code(0x0E);
      return Keystroke{static_cast<uint8_t>(ctrl ? 0x7F : 0x08), 0x0E};
    case vk::kTab:
      if (alt) return code(0xA5);
      if (ctrl) return code(0x94);
      if (shift) return code(0x0F);
      return Keystroke{0x09, 0x0F};
    case vk::kSpace:
      return Keystroke{0x20, 0x39};
    case vk::kSnapshot:
      // PrtSc alone prints the screen and Alt+PrtSc is SysRq: neither is a keystroke.
      if (ctrl && !alt) return code(0x72);
      return std::nullopt;
    default:
      break;
  }

  if (alt) {
    if (key >= '1' && key <= '9') return code(static_cast<uint8_t>(0x78 + (key - '1')));
    if (key == '0') return code(0x81);
    if (key == vk::kOemMinus) return code(0x82);
    if (key == vk::kOemPlus) return code(0x83);
    // Alt with a letter or a punctuation key: the key's scan code, no character.
    if (scan != 0 && (character != 0 || (key >= 'A' && key <= 'Z'))) return code(scan);
    return std::nullopt;
  }

  if (ctrl && !alt_gr) {
    // The control characters of the keys that have one; the console gives some of them as the
    // character and some not at all.
    if (key == '2') return code(0x03);
    if (key >= 'A' && key <= 'Z') return Keystroke{static_cast<uint8_t>(key - 'A' + 1), scan};
    switch (key) {
      case '6':
        return Keystroke{0x1E, scan};
      case vk::kOemMinus:
        return Keystroke{0x1F, scan};
      case vk::kOemOpenBracket:
        return Keystroke{0x1B, scan};
      case vk::kOemCloseBracket:
        return Keystroke{0x1D, scan};
      case vk::kOemBackslash:
        return Keystroke{0x1C, scan};
      default:
        break;
    }
    if (character == 0 || character >= 0x20) return std::nullopt;
  }

  if (character == 0) return std::nullopt;
  const std::optional<uint8_t> byte = CharacterByte(character);
  if (!byte) return std::nullopt;
  return Keystroke{*byte, scan};
}

std::optional<Keystroke> KeyEventDecoder::Decode(const KeyEvent& event) {
  const uint16_t key = event.virtual_key;
  if (key == vk::kMenu) {
    const bool typed_code = code_digits_;
    code_digits_ = false;
    if (event.key_down || !typed_code || event.character == 0) return std::nullopt;
    const std::optional<uint8_t> byte = CharacterByte(event.character);
    if (!byte) return std::nullopt;
    return Keystroke{*byte, 0};
  }
  const bool alt = (event.control_state & (key_state::kLeftAlt | key_state::kRightAlt)) != 0;
  const bool keypad =
      (key >= vk::kNumpad0 && key <= vk::kNumpad0 + 9) ||
      ((event.control_state & key_state::kEnhanced) == 0 && FindCursorKey(key) != nullptr);
  if (event.key_down && alt && keypad) code_digits_ = true;
  return KeystrokeOf(event);
}

}  // namespace talvexor::platform::windows
