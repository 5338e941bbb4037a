#include "platform/windows/key_event.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/cp437.h"

namespace talvexor::platform::windows {
namespace {

// The grey Enter and slash carry this scan code; the grey cursor keys carry it as their
// character.
constexpr uint8_t kEnhancedPrefix = 0xE0;

// The ten keys of the cursor block and keypad that move or edit, and keypad 5: their codes
// plain, with Ctrl, and with Alt (the grey keys only: Alt with a keypad key types a code).
struct CursorKey {
  uint16_t virtual_key;
  uint16_t keypad_digit;  // the keypad key's virtual key while NumLock is on
  scan::KeyCodes codes;
};
constexpr std::array<CursorKey, 11> kCursorKeys{{
    {vk::kHome, vk::kNumpad0 + 7, scan::kHomeCodes},
    {vk::kUp, vk::kNumpad0 + 8, scan::kUpCodes},
    {vk::kPrior, vk::kNumpad0 + 9, scan::kPgUpCodes},
    {vk::kLeft, vk::kNumpad0 + 4, scan::kLeftCodes},
    {vk::kClear, vk::kNumpad0 + 5, scan::kKeypad5Codes},
    {vk::kRight, vk::kNumpad0 + 6, scan::kRightCodes},
    {vk::kEnd, vk::kNumpad0 + 1, scan::kEndCodes},
    {vk::kDown, vk::kNumpad0 + 2, scan::kDownCodes},
    {vk::kNext, vk::kNumpad0 + 3, scan::kPgDnCodes},
    {vk::kInsert, vk::kNumpad0 + 0, scan::kInsCodes},
    {vk::kDelete, vk::kDecimal, scan::kDelCodes},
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

// The make code of a key, for events that come without one (pasted text, keys sent by another
// program): the keys of the US layout by their virtual-key codes.
uint8_t ScanOfVirtualKey(uint16_t key) {
  if (key >= '0' && key <= '9') return scan::kDigits[key - '0'];
  if (key >= 'A' && key <= 'Z') return scan::kLetters[key - 'A'];
  if (const CursorKey* k = FindKeypadDigit(key)) return k->codes.plain;
  switch (key) {
    case vk::kEscape:
      return scan::kEsc;
    case vk::kOemMinus:
      return scan::kMinus;
    case vk::kOemPlus:
      return scan::kEquals;
    case vk::kBack:
      return scan::kBackspace;
    case vk::kTab:
      return scan::kTab;
    case vk::kOemOpenBracket:
      return scan::kLeftBracket;
    case vk::kOemCloseBracket:
      return scan::kRightBracket;
    case vk::kReturn:
      return scan::kEnter;
    case vk::kOemSemicolon:
      return scan::kSemicolon;
    case vk::kOemQuote:
      return scan::kQuote;
    case vk::kOemBackquote:
      return scan::kBackquote;
    case vk::kOemBackslash:
      return scan::kBackslash;
    case vk::kOemComma:
      return scan::kComma;
    case vk::kOemPeriod:
      return scan::kPeriod;
    case vk::kOemSlash:
      return scan::kSlash;
    case vk::kMultiply:
      return scan::kKeypadStar;
    case vk::kSpace:
      return scan::kSpace;
    case vk::kSubtract:
      return scan::kKeypadMinus;
    case vk::kAdd:
      return scan::kKeypadPlus;
    default:
      return 0;
  }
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

/// The modifiers of a key event as the keystroke depends on them.
struct Modifiers {
  bool shift;
  bool ctrl;
  bool alt;  // without AltGr
  /// AltGr (Ctrl with the right Alt) with a printable character: it types that character.
  bool alt_gr;
  bool enhanced;  // a grey key of the enhanced keyboard
};

Modifiers ModifiersOf(const KeyEvent& event) {
  const uint32_t state = event.control_state;
  const bool ctrl = (state & (key_state::kLeftCtrl | key_state::kRightCtrl)) != 0;
  const bool any_alt = (state & (key_state::kLeftAlt | key_state::kRightAlt)) != 0;
  const bool alt_gr = ctrl && any_alt && event.character >= 0x20 && event.character != 0x7F;
  return Modifiers{(state & key_state::kShift) != 0, ctrl, any_alt && !alt_gr, alt_gr,
                   (state & key_state::kEnhanced) != 0};
}

constexpr Keystroke Code(uint8_t scan_code) {
  return Keystroke{0, scan_code};
}

/// A key of the cursor block, grey or on the keypad with NumLock off.
std::optional<Keystroke> CursorKeystroke(const CursorKey& k, const Modifiers& m) {
  if (m.enhanced) {
    if (m.alt) return Code(k.codes.alt);
    return Keystroke{kEnhancedPrefix, m.ctrl ? k.codes.ctrl : k.codes.plain};
  }
  if (m.alt) return std::nullopt;  // a digit of a code typed on the keypad
  return Code(m.ctrl ? k.codes.ctrl : k.codes.plain);
}

/// A keypad key with NumLock on: its digit, or with Ctrl its cursor key's code.
std::optional<Keystroke> KeypadDigitKeystroke(const CursorKey& k, const Modifiers& m,
                                              char16_t character, uint8_t key_scan) {
  if (m.alt) return std::nullopt;
  if (m.ctrl) return Code(k.codes.ctrl);
  const std::optional<uint8_t> byte = CharacterByte(character);
  if (!byte || *byte == 0) return std::nullopt;
  return Keystroke{*byte, key_scan};
}

/// What a special key gives with one of the modifiers: the keystroke, no keystroke at all, or
/// the same as without that modifier.
struct Outcome {
  enum class Kind : uint8_t { kSame, kNone, kKeystroke };
  Kind kind = Kind::kSame;
  Keystroke keystroke{};
};
constexpr Outcome kSame{};
constexpr Outcome kNothing{Outcome::Kind::kNone, {}};
constexpr Outcome Gives(Keystroke keystroke) {
  return Outcome{Outcome::Kind::kKeystroke, keystroke};
}
constexpr Outcome GivesCode(uint8_t scan_code) {
  return Gives(Code(scan_code));
}

/// The keys whose keystroke does not come from the character they type: what each gives alone
/// and with Shift, Ctrl or Alt. Alt decides before Ctrl, Ctrl before Shift. The Enter of the
/// keypad (enhanced) has a row of its own.
struct SpecialKey {
  uint16_t virtual_key;
  bool enhanced;  // whether the row is the enhanced key's (matters for Enter only)
  Outcome plain;
  Outcome shift;
  Outcome ctrl;
  Outcome alt;
};
constexpr std::array<SpecialKey, 11> kSpecialKeys{{
    // The keypad's operators have their own codes with Alt and with Ctrl.
    {vk::kDivide, false, Gives({'/', kEnhancedPrefix}), kSame, GivesCode(scan::kCtrlKeypadSlash),
     GivesCode(scan::kAltKeypadSlash)},
    {vk::kMultiply, false, Gives({'*', scan::kKeypadStar}), kSame, GivesCode(scan::kCtrlKeypadStar),
     GivesCode(scan::kKeypadStar)},
    {vk::kSubtract, false, Gives({'-', scan::kKeypadMinus}), kSame,
     GivesCode(scan::kCtrlKeypadMinus), GivesCode(scan::kKeypadMinus)},
    {vk::kAdd, false, Gives({'+', scan::kKeypadPlus}), kSame, GivesCode(scan::kCtrlKeypadPlus),
     GivesCode(scan::kKeypadPlus)},
    {vk::kReturn, false, Gives({0x0D, scan::kEnter}), kSame, Gives({0x0A, scan::kEnter}),
     GivesCode(scan::kEnter)},
    {vk::kReturn, true, Gives({0x0D, kEnhancedPrefix}), kSame, Gives({0x0A, kEnhancedPrefix}),
     GivesCode(scan::kAltKeypadEnter)},
    {vk::kEscape, false, Gives({0x1B, scan::kEsc}), kSame, kSame, GivesCode(scan::kEsc)},
    {vk::kBack, false, Gives({0x08, scan::kBackspace}), kSame, Gives({0x7F, scan::kBackspace}),
     GivesCode(scan::kBackspace)},
    {vk::kTab, false, Gives({0x09, scan::kTab}), GivesCode(scan::kShiftTab),
     GivesCode(scan::kCtrlTab), GivesCode(scan::kAltTab)},
    {vk::kSpace, false, Gives({0x20, scan::kSpace}), kSame, kSame, kSame},
    // PrtSc alone prints the screen and Alt+PrtSc is SysRq: neither is a keystroke.
    {vk::kSnapshot, false, kNothing, kSame, GivesCode(scan::kCtrlPrtSc), kNothing},
}};

/// The keystroke of a special key. Empty when the key is none of them (`known` false), or when
/// it gives no keystroke.
std::optional<Keystroke> SpecialKeystroke(uint16_t key, const Modifiers& m, bool& known) {
  const auto row = std::find_if(kSpecialKeys.begin(), kSpecialKeys.end(), [&](const auto& k) {
    return k.virtual_key == key && (k.enhanced == m.enhanced || key != vk::kReturn);
  });
  known = row != kSpecialKeys.end();
  if (!known) return std::nullopt;
  Outcome outcome = row->plain;
  for (const auto& [held, with] :
       {std::pair{m.alt, row->alt}, std::pair{m.ctrl, row->ctrl}, std::pair{m.shift, row->shift}}) {
    if (held && with.kind != Outcome::Kind::kSame) {
      outcome = with;
      break;
    }
  }
  if (outcome.kind != Outcome::Kind::kKeystroke) return std::nullopt;
  return outcome.keystroke;
}

/// Alt with a key of the main block: the digit row's own codes, else the key's scan code alone.
std::optional<Keystroke> AltKeystroke(uint16_t key, uint8_t key_scan, char16_t character) {
  if (key >= '1' && key <= '9') return Code(static_cast<uint8_t>(scan::kAlt1 + (key - '1')));
  if (key == '0') return Code(scan::kAlt0);
  if (key == vk::kOemMinus) return Code(scan::kAltMinus);
  if (key == vk::kOemPlus) return Code(scan::kAltEquals);
  // Alt with a letter or a punctuation key: the key's scan code, no character.
  if (key_scan != 0 && (character != 0 || (key >= 'A' && key <= 'Z'))) return Code(key_scan);
  return std::nullopt;
}

/// The control characters of the keys that have one with Ctrl; the console gives some of them
/// as the character and some not at all. Empty when the key has none of its own.
std::optional<Keystroke> CtrlKeystroke(uint16_t key, uint8_t key_scan) {
  if (key == '2') return Code(scan::kCtrl2);
  if (key >= 'A' && key <= 'Z') return Keystroke{static_cast<uint8_t>(key - 'A' + 1), key_scan};
  switch (key) {
    case '6':
      return Keystroke{0x1E, key_scan};
    case vk::kOemMinus:
      return Keystroke{0x1F, key_scan};
    case vk::kOemOpenBracket:
      return Keystroke{0x1B, key_scan};
    case vk::kOemCloseBracket:
      return Keystroke{0x1D, key_scan};
    case vk::kOemBackslash:
      return Keystroke{0x1C, key_scan};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Keystroke> KeystrokeOf(const KeyEvent& event) {
  const uint16_t key = event.virtual_key;
  const char16_t character = event.character;
  if (!event.key_down) return std::nullopt;
  if (key == vk::kCancel) return kCtrlBreak;
  if (IsModifierOrLock(key) || key == vk::kPause) return std::nullopt;

  const Modifiers m = ModifiersOf(event);
  const uint8_t key_scan = event.scan_code != 0 && event.scan_code < 0x80
                               ? static_cast<uint8_t>(event.scan_code)
                               : ScanOfVirtualKey(key);
  if (key >= vk::kF1 && key <= vk::kF12) {
    return Code(scan::FunctionKey(key - vk::kF1 + 1, m.shift, m.ctrl, m.alt));
  }
  if (const CursorKey* k = FindCursorKey(key)) return CursorKeystroke(*k, m);
  if (const CursorKey* k = FindKeypadDigit(key)) {
    return KeypadDigitKeystroke(*k, m, character, key_scan);
  }
  bool special = false;
  const std::optional<Keystroke> keystroke = SpecialKeystroke(key, m, special);
  if (special) return keystroke;
  if (m.alt) return AltKeystroke(key, key_scan, character);
  if (m.ctrl && !m.alt_gr) {
    if (const std::optional<Keystroke> control = CtrlKeystroke(key, key_scan)) return control;
    if (character == 0 || character >= 0x20) return std::nullopt;
  }
  if (character == 0) return std::nullopt;
  const std::optional<uint8_t> byte = CharacterByte(character);
  if (!byte) return std::nullopt;
  return Keystroke{*byte, key_scan};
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
