/*
 * Builds console key events by hand and checks what they become on the way to the program: first
 * the keystroke, a character byte paired with a scan code, then the key string, then a line in the
 * editor. Tables of single events go straight to KeystrokeOf, while sequences go through a
 * KeyEventDecoder, because a character typed with Alt and keypad digits depends on the events
 * before it. The last tests queue the decoded keystrokes on a console fixture's terminal and run
 * the line editor on them, so a wrong code shows up there as wrong text or a missed break.
 */
#include "platform/windows/key_event.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keystroke.h"
#include "fake_terminal.h"

namespace talvexor::platform::windows {
namespace {

using namespace key_state;

// Events as the console reports them: the virtual key, the make code, the character and the
// control-key state.
constexpr KeyEvent Down(uint16_t virtual_key, uint16_t scan_code, char16_t character,
                        uint32_t state = 0) {
  return KeyEvent{true, 1, virtual_key, scan_code, character, state};
}
constexpr KeyEvent Up(uint16_t virtual_key, uint16_t scan_code, char16_t character,
                      uint32_t state = 0) {
  return KeyEvent{false, 1, virtual_key, scan_code, character, state};
}

// A key without a character: the character byte is 0 and the scan code tells which key it is. The
// scan must not be 0 here, since {0, 0} is the keystroke expected for Ctrl+Break.
constexpr Keystroke Code(uint8_t scan) {
  return {0, scan};
}
// A grey cursor key carries the prefix 0xE0 in its character byte and its code in the scan byte,
// so grey Home is {E0, 47}. The scan byte keeps it apart from the character 0xE0 typed as a code,
// which is {E0, 00}. Grey Enter and grey slash do it the other way round: they keep their
// character and have 0xE0 as the scan, and so are written out in the tables.
constexpr Keystroke Grey(uint8_t scan) {
  return {0xE0, scan};
}

struct Row {
  std::string key;
  KeyEvent event;
  // An empty optional means that the event types nothing. That differs from Keystroke{0, 0}, which
  // is a real keystroke, the one of Ctrl+Break.
  std::optional<Keystroke> expected;
};

// Turns both sides of a comparison into text, so that a failure shows the two bytes in hex and a
// missing keystroke compares like any other result. Keystroke{'a', 0x1E} becomes "{61, 1E}", which
// with its terminator takes 9 of the 32 bytes.
std::string Describe(const std::optional<Keystroke>& k) {
  if (!k) return "no keystroke";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "{%02X, %02X}", k->character, k->scan);
  return buffer;
}

// Checks single events, with no decoder to carry anything from one row to the next; a case that
// needs earlier events belongs with KeyEventDecoder. A failing row is reported under its key name
// and the rows after it still run.
void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(Describe(KeystrokeOf(row.event)), Describe(row.expected));
  }
}

// These two stand for Ctrl and Alt where the side does not matter; rows about the right-hand keys
// name their flag. AltGr is written as kLeftCtrl | kRightAlt, so combining these two constants
// gives plain Ctrl+Alt instead.
constexpr uint32_t kCtrl = kLeftCtrl;
constexpr uint32_t kAlt = kLeftAlt;

// ---------------------------------------------------------------------------------------------
// Keys with a character.

TEST(WindowsKeyEvent, CharacterKeys) {
  // The character byte comes from the event's character, not from the key: Caps Lock with A gives
  // 'A' because the event already holds it. Characters beyond ASCII become their code page 437
  // byte, so U+00E9 is 0x82, and one with no such byte types nothing. The AltGr rows have Ctrl and
  // Alt flags set, yet the at sign must survive as a character and not turn into an Alt code.
  ExpectRows({
      {"a", Down('A', 0x1E, u'a'), Keystroke{'a', 0x1E}},
      {"Shift+A", Down('A', 0x1E, u'A', kShift), Keystroke{'A', 0x1E}},
      {"Caps Lock a", Down('A', 0x1E, u'A', kCapsLock), Keystroke{'A', 0x1E}},
      {"3", Down('3', 0x04, u'3'), Keystroke{'3', 0x04}},
      {"period", Down(vk::kOemPeriod, 0x34, u'.'), Keystroke{'.', 0x34}},
      {"comma", Down(vk::kOemComma, 0x33, u','), Keystroke{',', 0x33}},
      {"minus", Down(vk::kOemMinus, 0x0C, u'-'), Keystroke{'-', 0x0C}},
      {"semicolon", Down(vk::kOemSemicolon, 0x27, u';'), Keystroke{';', 0x27}},
      {"space", Down(vk::kSpace, 0x39, u' '), Keystroke{' ', 0x39}},
      {"Ctrl+Space", Down(vk::kSpace, 0x39, u' ', kCtrl), Keystroke{' ', 0x39}},
      {"e acute (0x82)", Down(0xDE, 0x28, u'\u00E9'), Keystroke{0x82, 0x28}},
      {"pound sign (0x9C)", Down('3', 0x04, u'\u00A3', kShift), Keystroke{0x9C, 0x04}},
      {"AltGr+Q, at sign on a German layout", Down('Q', 0x10, u'@', kLeftCtrl | kRightAlt),
       Keystroke{'@', 0x10}},
      {"AltGr+E, the euro sign has no byte", Down('E', 0x12, u'\u20AC', kLeftCtrl | kRightAlt),
       std::nullopt},
      {"a character without a byte", Down('A', 0x1E, u'\u3042'), std::nullopt},
      {"pasted text: no key, no scan code", Down(0, 0, u'7'), Keystroke{'7', 0}},
      {"pasted letter: scan code from the key", Down('B', 0, u'b'), Keystroke{'b', 0x30}},
      {"a key released", Up('A', 0x1E, u'a'), std::nullopt},
  });
}

// Keys sent by another program come without a make code: each takes its key's on the US
// layout, whatever it is combined with.
TEST(WindowsKeyEvent, KeysSentWithoutAMakeCode) {
  // The substitute scan code has to come from the virtual key, as the character alone is
  // ambiguous: '0' is 0x0B on the main row but 0x52 on the keypad. The last rows show that the
  // substitute also serves with Ctrl and Alt; Alt+slash drops its character and leaves {0, 0x35}.
  ExpectRows({
      {"0", Down('0', 0, u'0'), Keystroke{'0', 0x0B}},
      {"1", Down('1', 0, u'1'), Keystroke{'1', 0x02}},
      {"9", Down('9', 0, u'9'), Keystroke{'9', 0x0A}},
      {"z", Down('Z', 0, u'z'), Keystroke{'z', 0x2C}},
      {"minus", Down(vk::kOemMinus, 0, u'-'), Keystroke{'-', 0x0C}},
      {"equals", Down(vk::kOemPlus, 0, u'='), Keystroke{'=', 0x0D}},
      {"left bracket", Down(vk::kOemOpenBracket, 0, u'['), Keystroke{'[', 0x1A}},
      {"right bracket", Down(vk::kOemCloseBracket, 0, u']'), Keystroke{']', 0x1B}},
      {"semicolon", Down(vk::kOemSemicolon, 0, u';'), Keystroke{';', 0x27}},
      {"quote", Down(vk::kOemQuote, 0, u'\''), Keystroke{'\'', 0x28}},
      {"backquote", Down(vk::kOemBackquote, 0, u'`'), Keystroke{'`', 0x29}},
      {"backslash", Down(vk::kOemBackslash, 0, u'\\'), Keystroke{'\\', 0x2B}},
      {"comma", Down(vk::kOemComma, 0, u','), Keystroke{',', 0x33}},
      {"period", Down(vk::kOemPeriod, 0, u'.'), Keystroke{'.', 0x34}},
      {"slash", Down(vk::kOemSlash, 0, u'/'), Keystroke{'/', 0x35}},
      {"keypad 0", Down(vk::kNumpad0, 0, u'0', kNumLock), Keystroke{'0', 0x52}},
      {"keypad 1", Down(vk::kNumpad0 + 1, 0, u'1', kNumLock), Keystroke{'1', 0x4F}},
      {"keypad 5", Down(vk::kNumpad0 + 5, 0, u'5', kNumLock), Keystroke{'5', 0x4C}},
      {"keypad 9", Down(vk::kNumpad0 + 9, 0, u'9', kNumLock), Keystroke{'9', 0x49}},
      {"keypad point", Down(vk::kDecimal, 0, u'.', kNumLock), Keystroke{'.', 0x53}},
      {"Ctrl+left bracket", Down(vk::kOemOpenBracket, 0, 0x1B, kCtrl), Keystroke{0x1B, 0x1A}},
      {"Alt+slash", Down(vk::kOemSlash, 0, u'/', kAlt), Code(0x35)},
      {"Alt+M", Down('M', 0, u'm', kAlt), Code(0x32)},
  });
}

TEST(WindowsKeyEvent, EnterEscapeBackspaceTab) {
  // Both Enter keys share the virtual key and the make code 0x1C, so the enhanced flag is all that
  // separates them. The main key gives {0D, 1C} and the grey one {0D, E0}; with Alt they become
  // the codes 0x1C and 0xA6.
  ExpectRows({
      {"Enter", Down(vk::kReturn, 0x1C, u'\r'), Keystroke{0x0D, 0x1C}},
      {"Ctrl+Enter", Down(vk::kReturn, 0x1C, u'\n', kCtrl), Keystroke{0x0A, 0x1C}},
      {"Alt+Enter", Down(vk::kReturn, 0x1C, u'\r', kAlt), Code(0x1C)},
      {"grey Enter", Down(vk::kReturn, 0x1C, u'\r', kEnhanced), Keystroke{0x0D, 0xE0}},
      {"Ctrl+grey Enter", Down(vk::kReturn, 0x1C, u'\n', kEnhanced | kCtrl), Keystroke{0x0A, 0xE0}},
      {"Alt+grey Enter", Down(vk::kReturn, 0x1C, 0, kEnhanced | kAlt), Code(0xA6)},
      {"Escape", Down(vk::kEscape, 0x01, u'\x1b'), Keystroke{0x1B, 0x01}},
      {"Shift+Escape", Down(vk::kEscape, 0x01, u'\x1b', kShift), Keystroke{0x1B, 0x01}},
      {"Alt+Escape", Down(vk::kEscape, 0x01, 0, kAlt), Code(0x01)},
      {"Backspace", Down(vk::kBack, 0x0E, u'\b'), Keystroke{0x08, 0x0E}},
      {"Ctrl+Backspace", Down(vk::kBack, 0x0E, u'\x7f', kCtrl), Keystroke{0x7F, 0x0E}},
      {"Alt+Backspace", Down(vk::kBack, 0x0E, 0, kAlt), Code(0x0E)},
      {"Tab", Down(vk::kTab, 0x0F, u'\t'), Keystroke{0x09, 0x0F}},
      // The console gives Shift+Tab the tab character: the PC has no character for it.
      {"Shift+Tab", Down(vk::kTab, 0x0F, u'\t', kShift), Code(0x0F)},
      {"Ctrl+Tab", Down(vk::kTab, 0x0F, 0, kCtrl), Code(0x94)},
  });
}

TEST(WindowsKeyEvent, ControlCharacters) {
  // Where the event has character 0, the control byte must be worked out from the key. It is the
  // low five bits of the character the key stands for: '^' is 0x5E and gives 0x1E, '_' is 0x5F and
  // gives 0x1F. Ctrl+2 comes out as character 0 with scan 0x03, still a keystroke, whereas Ctrl+1
  // and Ctrl+comma have no control character and type nothing.
  std::vector<Row> rows = {
      {"Ctrl+C", Down('C', 0x2E, u'\x03', kCtrl), Keystroke{0x03, 0x2E}},
      {"right Ctrl+C", Down('C', 0x2E, u'\x03', kRightCtrl), Keystroke{0x03, 0x2E}},
      {"Ctrl+C without the character", Down('C', 0x2E, 0, kCtrl), Keystroke{0x03, 0x2E}},
      {"Ctrl+T", Down('T', 0x14, u'\x14', kCtrl), Keystroke{0x14, 0x14}},
      {"Ctrl+2 (the character code 0)", Down('2', 0x03, 0, kCtrl), Code(0x03)},
      {"Ctrl+Shift+2, Ctrl+@", Down('2', 0x03, 0, kCtrl | kShift), Code(0x03)},
      {"Ctrl+6, Ctrl+^", Down('6', 0x07, 0, kCtrl), Keystroke{0x1E, 0x07}},
      {"Ctrl+minus, Ctrl+_", Down(vk::kOemMinus, 0x0C, 0, kCtrl), Keystroke{0x1F, 0x0C}},
      {"Ctrl+[", Down(vk::kOemOpenBracket, 0x1A, u'\x1b', kCtrl), Keystroke{0x1B, 0x1A}},
      {"Ctrl+]", Down(vk::kOemCloseBracket, 0x1B, u'\x1d', kCtrl), Keystroke{0x1D, 0x1B}},
      {"Ctrl+\\", Down(vk::kOemBackslash, 0x2B, u'\x1c', kCtrl), Keystroke{0x1C, 0x2B}},
      {"Ctrl+\\ without the character", Down(vk::kOemBackslash, 0x2B, 0, kCtrl),
       Keystroke{0x1C, 0x2B}},
      {"Ctrl+1 has no character", Down('1', 0x02, 0, kCtrl), std::nullopt},
      {"Ctrl+comma has no character", Down(vk::kOemComma, 0x33, 0, kCtrl), std::nullopt},
  };
  // Every letter with Ctrl is its control byte, with the letter key's scan code.
  constexpr std::array<uint8_t, 26> kLetterScan = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  // The scan table is in alphabetical order, so one index gives the letter, its control byte and
  // its scan code. For i = 2 that is 'C', the byte 0x03 and the scan 0x2E. The order matters,
  // because scan codes follow the rows of the keyboard and cannot be computed from the letter.
  for (size_t i = 0; i < kLetterScan.size(); ++i) {
    const auto c = static_cast<char16_t>(i + 1);
    rows.push_back({std::string("Ctrl+") + static_cast<char>('A' + i),
                    Down(static_cast<uint16_t>('A' + i), kLetterScan[i], c, kCtrl),
                    Keystroke{static_cast<uint8_t>(i + 1), kLetterScan[i]}});
  }
  ExpectRows(rows);
}

// ---------------------------------------------------------------------------------------------
// Keys without a character.

TEST(WindowsKeyEvent, FunctionKeysAloneAndWithShiftCtrlAlt) {
  // The make codes match the plain codes up to F10 only. F11 and F12 send 0x57 and 0x58 but must
  // give 0x85 and 0x86: passed through unchanged, 0x57 would read as Shift+F4.
  constexpr std::array<uint8_t, 12> kMake = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                             0x41, 0x42, 0x43, 0x44, 0x57, 0x58};
  constexpr std::array<uint8_t, 12> kPlain = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                              0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
  // For F1 to F10 the modified codes form three runs of ten, starting at 0x54 for Shift, 0x5E for
  // Ctrl and 0x68 for Alt. F11 and F12 lie outside these runs, in pairs from 0x85 to 0x8C, so a
  // single offset per modifier cannot cover all twelve keys.
  constexpr std::array<uint8_t, 12> kShifted = {0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
                                                0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88};
  constexpr std::array<uint8_t, 12> kCtrlF = {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63,
                                              0x64, 0x65, 0x66, 0x67, 0x89, 0x8A};
  constexpr std::array<uint8_t, 12> kAltF = {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D,
                                             0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C};
  struct Modifier {
    const char* name;
    uint32_t state;
    const std::array<uint8_t, 12>* codes;
  };
  // With several modifiers, Alt wins over Ctrl and Ctrl over Shift.
  const Modifier modifiers[] = {
      {"", 0, &kPlain},
      {"Shift+", kShift, &kShifted},
      {"Ctrl+", kLeftCtrl, &kCtrlF},
      {"right Ctrl+", kRightCtrl, &kCtrlF},
      {"Ctrl+Shift+", kLeftCtrl | kShift, &kCtrlF},
      {"Alt+", kLeftAlt, &kAltF},
      {"right Alt+", kRightAlt, &kAltF},
      {"Ctrl+Alt+", kLeftCtrl | kLeftAlt, &kAltF},
      {"Shift+Alt+", kShift | kLeftAlt, &kAltF},
  };
  // Nine modifier sets times twelve keys are each checked with the lock keys off and on, 216
  // comparisons in all. The lock flags are worth testing because they share the state word with
  // Shift, Ctrl and Alt: a test for "any flag set" in place of the right bits would pick the wrong
  // table.
  for (const Modifier& m : modifiers) {
    for (size_t n = 0; n < kMake.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << m.name << "F" << n + 1);
      const auto key = static_cast<uint16_t>(vk::kF1 + n);
      EXPECT_EQ(Describe(KeystrokeOf(Down(key, kMake[n], 0, m.state))),
                Describe(Code((*m.codes)[n])));
      // NumLock, Caps Lock and Scroll Lock change nothing.
      EXPECT_EQ(Describe(KeystrokeOf(
                    Down(key, kMake[n], 0, m.state | kNumLock | kCapsLock | kScrollLock))),
                Describe(Code((*m.codes)[n])));
    }
  }
}

// A grey key and the keypad key of the same name send the same virtual key and make code; the
// enhanced flag decides between them. Home is {E0, 47} when grey and {00, 47} on the keypad, and
// with Ctrl the pair is {E0, 77} and {00, 77}.
TEST(WindowsKeyEvent, GreyCursorKeysAreTheEnhancedForms) {
  struct Key {
    const char* name;
    uint16_t virtual_key;
    uint8_t make;
    uint8_t ctrl;
    uint8_t alt;
  };
  // The columns after the name and key are the make code, the Ctrl code and the Alt code. The Alt
  // code is the make code plus 0x50, as 0x47 gives 0x97 for Home. The Ctrl codes follow no such
  // rule (Home 0x77, Up 0x8D) and have to be listed.
  const Key keys[] = {
      {"Home", vk::kHome, 0x47, 0x77, 0x97},   {"Up", vk::kUp, 0x48, 0x8D, 0x98},
      {"PgUp", vk::kPrior, 0x49, 0x84, 0x99},  {"Left", vk::kLeft, 0x4B, 0x73, 0x9B},
      {"Right", vk::kRight, 0x4D, 0x74, 0x9D}, {"End", vk::kEnd, 0x4F, 0x75, 0x9F},
      {"Down", vk::kDown, 0x50, 0x91, 0xA0},   {"PgDn", vk::kNext, 0x51, 0x76, 0xA1},
      {"Ins", vk::kInsert, 0x52, 0x92, 0xA2},  {"Del", vk::kDelete, 0x53, 0x93, 0xA3},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.name);
    // The grey key: prefix 0xE0 as its character; with Alt, no character.
    EXPECT_EQ(Describe(KeystrokeOf(Down(k.virtual_key, k.make, 0, kEnhanced))),
              Describe(Grey(k.make)));
    EXPECT_EQ(Describe(KeystrokeOf(Down(k.virtual_key, k.make, 0, kEnhanced | kShift))),
              Describe(Grey(k.make)));
    // NumLock turns the keypad's cursor keys into digits but must leave the grey keys alone, so
    // the result is the same as without it.
    EXPECT_EQ(Describe(KeystrokeOf(Down(k.virtual_key, k.make, 0, kEnhanced | kNumLock))),
              Describe(Grey(k.make)));
    EXPECT_EQ(Describe(KeystrokeOf(Down(k.virtual_key, k.make, 0, kEnhanced | kCtrl))),
              Describe(Grey(k.ctrl)));
    EXPECT_EQ(Describe(KeystrokeOf(Down(k.virtual_key, k.make, 0, kEnhanced | kAlt))),
              Describe(Code(k.alt)));
    // The keypad key of the same name (NumLock off): no character.
    EXPECT_EQ(Describe(KeystrokeOf(Down(k.virtual_key, k.make, 0))), Describe(Code(k.make)));
    EXPECT_EQ(Describe(KeystrokeOf(Down(k.virtual_key, k.make, 0, kCtrl))), Describe(Code(k.ctrl)));
    // Alt with a keypad key is a digit of a character typed as a code.
    EXPECT_EQ(Describe(KeystrokeOf(Down(k.virtual_key, k.make, 0, kAlt))), "no keystroke");
  }
}

TEST(WindowsKeyEvent, KeypadWithNumLock) {
  // With NumLock on, a keypad digit gives its character, but Ctrl still turns the key into its
  // cursor code: Ctrl+keypad 4 is 0x73, the same as Ctrl+Left. Alt with a digit types nothing at
  // that moment, as the digit belongs to a code still being typed, while Alt+keypad plus is a
  // keystroke at once. The decimal key keeps the character the layout gave it, point or comma.
  ExpectRows({
      {"keypad 7", Down(vk::kNumpad0 + 7, 0x47, u'7', kNumLock), Keystroke{'7', 0x47}},
      {"keypad 0", Down(vk::kNumpad0, 0x52, u'0', kNumLock), Keystroke{'0', 0x52}},
      {"keypad 5", Down(vk::kNumpad0 + 5, 0x4C, u'5', kNumLock), Keystroke{'5', 0x4C}},
      {"keypad point", Down(vk::kDecimal, 0x53, u'.', kNumLock), Keystroke{'.', 0x53}},
      {"keypad decimal comma", Down(vk::kDecimal, 0x53, u',', kNumLock), Keystroke{',', 0x53}},
      {"Ctrl+keypad 4", Down(vk::kNumpad0 + 4, 0x4B, 0, kNumLock | kCtrl), Code(0x73)},
      {"Alt+keypad 6 (a code digit)", Down(vk::kNumpad0 + 6, 0x4D, 0, kNumLock | kAlt),
       std::nullopt},
      {"keypad 5 without NumLock", Down(vk::kClear, 0x4C, 0), Code(0x4C)},
      {"Ctrl+keypad 5", Down(vk::kClear, 0x4C, 0, kCtrl), Code(0x8F)},
      {"keypad star", Down(vk::kMultiply, 0x37, u'*'), Keystroke{'*', 0x37}},
      {"keypad minus", Down(vk::kSubtract, 0x4A, u'-'), Keystroke{'-', 0x4A}},
      {"keypad plus", Down(vk::kAdd, 0x4E, u'+'), Keystroke{'+', 0x4E}},
      {"Ctrl+keypad minus", Down(vk::kSubtract, 0x4A, 0, kCtrl), Code(0x8E)},
      {"Alt+keypad plus", Down(vk::kAdd, 0x4E, 0, kAlt), Code(0x4E)},
      {"grey slash", Down(vk::kDivide, 0x35, u'/', kEnhanced), Keystroke{'/', 0xE0}},
      {"Ctrl+grey slash", Down(vk::kDivide, 0x35, 0, kEnhanced | kCtrl), Code(0x95)},
      {"Alt+grey slash", Down(vk::kDivide, 0x35, 0, kEnhanced | kAlt), Code(0xA4)},
  });
}

// A character typed as a code (Alt held, digits on the keypad) arrives with the release of Alt;
// the console also puts characters into other releases, which type nothing.
TEST(WindowsKeyEventDecoder, CharactersTypedAsCodesAndReleases) {
  const KeyEvent alt_down = Down(vk::kMenu, 0x38, 0, kAlt);
  // Builds a digit pressed while Alt is held. The make code is passed in because it does not
  // follow the digit's order: 1 is 0x4F but 3 is 0x51 and 0 is 0x52.
  const auto keypad = [](int digit, uint8_t make) {
    return Down(static_cast<uint16_t>(vk::kNumpad0 + digit), make, 0, kAlt | kNumLock);
  };
  struct Case {
    const char* name;
    std::vector<KeyEvent> events;
    std::vector<Keystroke> expected;
  };
  // The byte expected is that of the character in Alt's release, with scan code 0, and it counts
  // only if a keypad digit came while Alt was down. With NumLock off the keys 1 and 5 are pressed
  // and the release brings U+2592, so the result is 0xB1 and not 15. After Alt+A or Alt+grey Home
  // the release's character is dropped. The case with two Alt presses shows that the digits must
  // be forgotten after a release, or the second one would type another 'A'.
  const Case cases[] = {
      {"Alt+1,3,0: e acute",
       {alt_down, keypad(1, 0x4F), keypad(3, 0x51), keypad(0, 0x52),
        Up(vk::kMenu, 0x38, u'\u00E9')},
       {{0x82, 0}}},
      {"Alt+2,5,3: the code 0xFD",
       {alt_down, keypad(2, 0x50), keypad(5, 0x4C), keypad(3, 0x51),
        Up(vk::kMenu, 0x38, u'\u00B2')},
       {{0xFD, 0}}},
      {"Alt+2,2,4: the code 0xE0",
       {alt_down, keypad(2, 0x50), keypad(2, 0x50), keypad(4, 0x4B),
        Up(vk::kMenu, 0x38, u'\u03B1')},
       {{0xE0, 0}}},
      {"Alt+1: a control byte",
       {alt_down, keypad(1, 0x4F), Up(vk::kMenu, 0x38, u'\x01')},
       {{0x01, 0}}},
      {"Alt with the keypad's cursor keys (NumLock off)",
       {alt_down, Down(vk::kEnd, 0x4F, 0, kAlt), Down(vk::kClear, 0x4C, 0, kAlt),
        Up(vk::kMenu, 0x38, u'\u2592')},
       {{0xB1, 0}}},
      {"Alt let go without a code", {alt_down, Up(vk::kMenu, 0x38, 0)}, {}},
      // The console gives the release of Alt the character of the key pressed with it.
      {"Alt+A, then Alt let go with the letter",
       {alt_down, Down('A', 0x1E, u'a', kAlt), Up(vk::kMenu, 0x38, u'a')},
       {{0, 0x1E}}},
      {"Alt+grey Home is no code digit",
       {alt_down, Down(vk::kHome, 0x47, 0, kAlt | kEnhanced), Up(vk::kMenu, 0x38, u'x')},
       {{0, 0x97}}},
      {"a code, then Alt again without one",
       {alt_down, keypad(6, 0x4D), keypad(5, 0x4C), Up(vk::kMenu, 0x38, u'A'), alt_down,
        Up(vk::kMenu, 0x38, u'A')},
       {{'A', 0}}},
      {"Ctrl+C, then the releases with the character",
       {Down(vk::kControl, 0x1D, 0, kCtrl), Down('C', 0x2E, u'\x03', kCtrl),
        Up(vk::kControl, 0x1D, u'\x03'), Up('C', 0x2E, 0)},
       {{0x03, 0x2E}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The decoder remembers an Alt code between events, so each case gets a new one; a shared
    // decoder could carry digits over into the next case.
    KeyEventDecoder decoder;
    std::vector<std::string> got;
    // Events that type nothing leave no entry, so the comparison covers the number of keystrokes
    // as well as their order. A release that wrongly typed something would make the list too long.
    for (const KeyEvent& e : c.events) {
      if (const std::optional<Keystroke> k = decoder.Decode(e)) got.push_back(Describe(k));
    }
    std::vector<std::string> expected;
    for (const Keystroke& k : c.expected) expected.push_back(Describe(k));
    EXPECT_EQ(got, expected);
  }
}

TEST(WindowsKeyEvent, AltWithLettersDigitsAndPunctuation) {
  // Alt drops the character and leaves the key's scan code, so case and Shift make no difference.
  // Two groups differ: the digit row with minus and equals has codes of its own, and Alt+Space
  // keeps its character.
  std::vector<Row> rows = {
      {"Alt+Q", Down('Q', 0x10, u'q', kAlt), Code(0x10)},
      {"Alt+P", Down('P', 0x19, u'p', kAlt), Code(0x19)},
      {"Alt+A", Down('A', 0x1E, u'a', kAlt), Code(0x1E)},
      {"Alt+L", Down('L', 0x26, u'l', kAlt), Code(0x26)},
      {"Alt+Z", Down('Z', 0x2C, u'z', kAlt), Code(0x2C)},
      {"Alt+M", Down('M', 0x32, u'm', kAlt), Code(0x32)},
      {"Alt+Shift+M", Down('M', 0x32, u'M', kAlt | kShift), Code(0x32)},
      {"right Alt+C", Down('C', 0x2E, u'c', kRightAlt), Code(0x2E)},
      {"Ctrl+Alt+C (no AltGr character)", Down('C', 0x2E, 0, kLeftCtrl | kLeftAlt), Code(0x2E)},
      {"Alt+letter with no character", Down('X', 0x2D, 0, kAlt), Code(0x2D)},
      {"Alt+0", Down('0', 0x0B, u'0', kAlt), Code(0x81)},
      {"Alt+minus", Down(vk::kOemMinus, 0x0C, u'-', kAlt), Code(0x82)},
      {"Alt+equals", Down(vk::kOemPlus, 0x0D, u'=', kAlt), Code(0x83)},
      {"Alt+semicolon", Down(vk::kOemSemicolon, 0x27, u';', kAlt), Code(0x27)},
      {"Alt+[", Down(vk::kOemOpenBracket, 0x1A, u'[', kAlt), Code(0x1A)},
      {"Alt+Space", Down(vk::kSpace, 0x39, u' ', kAlt), Keystroke{' ', 0x39}},
  };
  // The digits 1 to 9 have the make codes 2 to 10 and the Alt codes 0x78 to 0x80. Zero stands to
  // the right of 9 on the keyboard and continues the run with 0x81, so it has a row above and is
  // not part of this loop.
  for (int d = 1; d <= 9; ++d) {
    rows.push_back({"Alt+" + std::to_string(d),
                    Down(static_cast<uint16_t>('0' + d), static_cast<uint16_t>(d + 1),
                         static_cast<char16_t>('0' + d), kAlt),
                    Code(static_cast<uint8_t>(0x78 + d - 1))});
  }
  ExpectRows(rows);
}

// Ctrl+Break leaves the empty keystroke (it may also reach the program through the console's
// control handler: that is the terminal's to count once).
TEST(WindowsKeyEvent, CtrlBreakIsTheEmptyKeystroke) {
  // The virtual key must decide here: the two presses have different make codes, 0x45 and 0x46,
  // and neither may show up in the result. The release gives no keystroke, otherwise one press
  // would count as two breaks.
  ExpectRows({
      {"Ctrl+Break", Down(vk::kCancel, 0x45, 0, kCtrl), Keystroke{0, 0}},
      {"right Ctrl+Break", Down(vk::kCancel, 0x46, 0, kRightCtrl | kEnhanced), Keystroke{0, 0}},
      {"Ctrl+Break released", Up(vk::kCancel, 0x45, 0, kCtrl), std::nullopt},
  });
}

TEST(WindowsKeyEvent, KeysThatPutNothingIntoTheBuffer) {
  // NumLock and Pause have the make code 0x45 that Ctrl+Break also uses, so a check on the make
  // code would mix them up. PrtSc becomes a keystroke with Ctrl but not alone, and a key that is
  // unknown and has no character must be ignored, not turned into {0, 0}, which would be a break.
  ExpectRows({
      {"Shift", Down(vk::kShift, 0x2A, 0, kShift), std::nullopt},
      {"Ctrl", Down(vk::kControl, 0x1D, 0, kCtrl), std::nullopt},
      {"right Ctrl", Down(vk::kControl, 0x1D, 0, kRightCtrl | kEnhanced), std::nullopt},
      {"Alt", Down(vk::kMenu, 0x38, 0, kAlt), std::nullopt},
      {"Caps Lock", Down(vk::kCapital, 0x3A, 0, kCapsLock), std::nullopt},
      {"NumLock", Down(vk::kNumLock, 0x45, 0, kNumLock | kEnhanced), std::nullopt},
      {"Scroll Lock", Down(vk::kScroll, 0x46, 0, kScrollLock), std::nullopt},
      {"Windows key", Down(vk::kLeftWindows, 0x5B, 0, kEnhanced), std::nullopt},
      {"menu key", Down(vk::kApps, 0x5D, 0, kEnhanced), std::nullopt},
      {"Pause", Down(vk::kPause, 0x45, 0), std::nullopt},
      {"Pause with Shift", Down(vk::kPause, 0x45, 0, kShift), std::nullopt},
      {"PrtSc", Down(vk::kSnapshot, 0x37, 0, kEnhanced), std::nullopt},
      {"Ctrl+PrtSc", Down(vk::kSnapshot, 0x37, 0, kEnhanced | kCtrl), Code(0x72)},
      {"an unknown key without a character", Down(0xE5, 0, 0), std::nullopt},
      {"F13", Down(0x7C, 0x64, 0), std::nullopt},
  });
}

// ---------------------------------------------------------------------------------------------
// Through the poll's rules: what the converter and the line editor see.

TEST(WindowsKeyEvent, KeyStringsOfThePoll) {
  struct Case {
    const char* key;
    KeyEvent event;
    KeyString expected;
  };
  // F1 and the semicolon both end in 0x3B and differ only in being extended or a character. The
  // prefix of a grey key disappears, so grey Home is simply extended 0x47. Alt+grey Left,
  // Alt+Escape and Ctrl+Break are real keystrokes whose key string is empty.
  const Case cases[] = {
      {"F1", Down(vk::kF1, 0x3B, 0), KeyString::Extended(0x3B)},
      {"F2", Down(vk::kF1 + 1, 0x3C, 0), KeyString::Extended(0x3C)},
      {"F3", Down(vk::kF1 + 2, 0x3D, 0), KeyString::Extended(0x3D)},
      {"semicolon", Down(vk::kOemSemicolon, 0x27, u';'), KeyString::Character(0x3B)},
      {"grey Home", Down(vk::kHome, 0x47, 0, kEnhanced), KeyString::Extended(0x47)},
      {"Ctrl+grey Left", Down(vk::kLeft, 0x4B, 0, kEnhanced | kCtrl), KeyString::Extended(0x73)},
      {"Alt+grey Left", Down(vk::kLeft, 0x4B, 0, kEnhanced | kAlt), KeyString()},
      {"grey Enter", Down(vk::kReturn, 0x1C, u'\r', kEnhanced), KeyString::Character(0x0D)},
      {"grey slash", Down(vk::kDivide, 0x35, u'/', kEnhanced), KeyString::Character('/')},
      {"Ctrl+C", Down('C', 0x2E, u'\x03', kCtrl), KeyString::Character(0x03)},
      {"Shift+Tab", Down(vk::kTab, 0x0F, u'\t', kShift), KeyString::Extended(0x0F)},
      {"Ctrl+2", Down('2', 0x03, 0, kCtrl), KeyString::Extended(0x03)},
      {"Alt+F", Down('F', 0x21, u'f', kAlt), KeyString::Extended(0x21)},
      {"Alt+Escape", Down(vk::kEscape, 0x01, 0, kAlt), KeyString()},
      {"Ctrl+Break", Down(vk::kCancel, 0x45, 0, kCtrl), KeyString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::optional<Keystroke> k = KeystrokeOf(c.event);
    // An assertion that ends the test, since the next line dereferences the optional.
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(KeyStringOf(*k), c.expected);
  }
}

// A line typed on the console's keys, edited with the grey keys, reaches the line editor as
// the same line; Ctrl+C and the break from the control handler stop it.
std::vector<Keystroke> Keystrokes(const std::vector<KeyEvent>& events) {
  std::vector<Keystroke> keys;
  // One decoder takes the whole script in order, so that a code typed over several events can be
  // put together. Events that type nothing drop out: the 13 events of the typed line below leave
  // 11 keystrokes, without the Shift press and the release of 3.
  KeyEventDecoder decoder;
  for (const KeyEvent& e : events) {
    if (const std::optional<Keystroke> k = decoder.Decode(e)) keys.push_back(*k);
  }
  return keys;
}

TEST(WindowsKeyEvent, TypedLineReachesTheLineEditor) {
  testing::ConsoleFixture f;
  // The line grows to "32.5"; Home and Del cut it to "2.5"; End, Insert and Left put the cursor on
  // the 5. Grey Enter must end the line just as the main key does.
  const std::vector<KeyEvent> events = {
      Down(vk::kShift, 0x2A, 0, kShift),
      Down('3', 0x04, u'3'),
      Up('3', 0x04, u'3'),
      Down('2', 0x03, u'2'),
      Down(vk::kOemPeriod, 0x34, u'.'),
      Down('5', 0x06, u'5'),
      Down(vk::kHome, 0x47, 0, kEnhanced),    // to the start
      Down(vk::kDelete, 0x53, 0, kEnhanced),  // "2.5"
      Down(vk::kEnd, 0x4F, 0, kEnhanced),     // to the end
      Down(vk::kInsert, 0x52, 0, kEnhanced),
      Down(vk::kLeft, 0x4B, 0, kEnhanced),
      Down('0', 0x0B, u'0'),
      Down(vk::kReturn, 0x1C, u'\r', kEnhanced),
  };
  // The keys are queued before ReadLine is called, so that the editor finds them all waiting. The
  // check for an empty queue afterwards shows that it used every one of them, up to Enter.
  for (const Keystroke& k : Keystrokes(events)) f.terminal.keys.push_back(k);
  // Left switches insert mode off again, so the 0 replaces the 5: "2.0".
  EXPECT_EQ(f.console.ReadLine(), "2.0");
  EXPECT_TRUE(f.terminal.keys.empty());
}

TEST(WindowsKeyEvent, CtrlCAndTheBreakStopTheLineEditor) {
  const std::vector<std::vector<KeyEvent>> scripts = {
      {Down('3', 0x04, u'3'), Down('2', 0x03, u'2'), Down('C', 0x2E, u'\x03', kCtrl)},
      // Ctrl+C as some consoles give it: without the character.
      {Down('3', 0x04, u'3'), Down('2', 0x03, u'2'), Down('C', 0x2E, 0, kRightCtrl)},
      // Ctrl+Break as a key event, Ctrl held down and let go around it.
      {Down('3', 0x04, u'3'), Down('2', 0x03, u'2'), Down(vk::kControl, 0x1D, 0, kCtrl),
       Down(vk::kCancel, 0x45, 0, kCtrl), Up(vk::kControl, 0x1D, 0), Up(vk::kPause, 0x45, 0)},
  };
  for (const auto& events : scripts) {
    // Each script needs a fixture of its own, because the break runs the console to its end and
    // leaves its error code and screen text behind.
    testing::ConsoleFixture f;
    f.console.SetCursor(17, 8);
    for (const Keystroke& k : Keystrokes(events)) f.terminal.keys.push_back(k);
    // Queued after the script's keys, so that the line editor meets the break first and the x is
    // left for the prompt.
    f.terminal.Type("x");  // answers the hold prompt
    bool returned = false;
    // ReadLine must not come back to its caller after a break, which the flag set behind it shows.
    // The run as a whole still ends with 0, while the break is recorded in the console's error
    // code.
    EXPECT_EQ(f.RunToEnd([&] {
      f.console.ReadLine();
      returned = true;
    }),
              0);
    EXPECT_FALSE(returned);
    EXPECT_EQ(f.console.error_code(), message::kBreak);
    // The cursor was set to row 17, column 8, so seven blanks come before the 32 typed so far; the
    // break message follows directly on the same row and the hold prompt on the next.
    EXPECT_EQ(testing::ScreenOf(f.console).RowText(17), "       32*Break*");
    EXPECT_EQ(testing::ScreenOf(f.console).RowText(18), "Hit any key to return to system");
  }
}

}  // namespace
}  // namespace talvexor::platform::windows
