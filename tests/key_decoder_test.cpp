#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "console/keystroke.h"

namespace talvexor::platform {
namespace {

// Bytes are written with octal escapes ("\033" is ESC): a hex escape would swallow the letters
// and digits that follow it.

struct Row {
  std::string key;
  std::string bytes;
  Keystroke expected;
};

std::string Hex(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02x ", static_cast<unsigned char>(c));
    out += buffer;
  }
  return out;
}

// The key codes of the keyboard, written out from the poll's scan-code table.
constexpr Keystroke Code(uint8_t scan) {
  return {0, scan};
}
constexpr Keystroke Char(uint8_t c) {
  return {c, 0};
}
constexpr Keystroke kEnter{0x0D, 0x1C};
constexpr Keystroke kEscape{0x1B, 0x01};
constexpr Keystroke kBackspace{0x08, 0x0E};
constexpr Keystroke kTab{0x09, 0x0F};
constexpr Keystroke kCtrlBackspace{0x7F, 0x0E};

// F1..F12, alone and with Shift, Ctrl and Alt.
constexpr std::array<uint8_t, 12> kF = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                        0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
constexpr std::array<uint8_t, 12> kShiftF = {0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
                                             0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88};
constexpr std::array<uint8_t, 12> kCtrlF = {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63,
                                            0x64, 0x65, 0x66, 0x67, 0x89, 0x8A};
constexpr std::array<uint8_t, 12> kAltF = {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D,
                                           0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C};

constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
                  kPgDn = 81, kIns = 82, kDel = 83;
constexpr uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118,
                  kCtrlHome = 119, kCtrlPgUp = 132;

void ExpectKeystrokes(const std::vector<Row>& rows, const KeyDecoderOptions& options = {}) {
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.key << ": " << Hex(row.bytes));
    const Decoded d = DecodeKey(row.bytes, false, options);
    ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
    EXPECT_EQ(d.length, row.bytes.size());
    EXPECT_EQ(d.keystroke.character, row.expected.character);
    EXPECT_EQ(d.keystroke.scan, row.expected.scan);
  }
}

// ---------------------------------------------------------------------------------------------
// Plain characters and control bytes.

std::vector<Row> ControlByteRows() {
  std::vector<Row> rows = {
      {"Enter, Ctrl+M", "\r", kEnter},
      {"Tab, Ctrl+I", "\t", kTab},
      {"Ctrl+H", "\010", kBackspace},
      {"Backspace (erase DEL)", "\177", kBackspace},
      {"Ctrl+J, the keypad Enter in alacritty and tmux", "\n", kEnter},
      {"Ctrl+2, Ctrl+@, Ctrl+Space", std::string(1, '\0'), Code(3)},
      {"Ctrl+]", "\035", Char(0x1D)},
      {"Ctrl+\\", "\034", Char(0x1C)},
      {"Ctrl+^", "\036", Char(0x1E)},
      {"Ctrl+_", "\037", Char(0x1F)},
  };
  // Ctrl with a letter is its control byte; Ctrl+H, Ctrl+I and Ctrl+M are above.
  for (int c = 0x01; c <= 0x1A; ++c) {
    if (c == 0x08 || c == 0x09 || c == 0x0D || c == 0x0A) continue;
    rows.push_back({std::string("Ctrl+") + static_cast<char>('A' + c - 1),
                    std::string(1, static_cast<char>(c)), Char(static_cast<uint8_t>(c))});
  }
  return rows;
}

TEST(KeyDecoderCharacters, ControlBytes) {
  for (const Row& row : ControlByteRows()) {
    SCOPED_TRACE(::testing::Message() << row.key << ": " << Hex(row.bytes));
    const Decoded d = DecodeKey(row.bytes, false, {});
    ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
    EXPECT_EQ(d.length, 1u);
    EXPECT_EQ(d.keystroke, row.expected);
  }
}

TEST(KeyDecoderCharacters, PrintableAsciiIsItself) {
  for (int c = 0x20; c <= 0x7E; ++c) {
    SCOPED_TRACE(c);
    const std::string bytes(1, static_cast<char>(c));
    const Decoded d = DecodeKey(bytes, false, {});
    ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
    EXPECT_EQ(d.length, 1u);
    EXPECT_EQ(d.keystroke, Char(static_cast<uint8_t>(c)));
  }
}

// Only the first keystroke is taken; what follows stays for the next call.
TEST(KeyDecoderCharacters, TakesOneKeystrokeAtATime) {
  const Decoded d = DecodeKey("12.5", false, {});
  EXPECT_EQ(d.status, DecodeStatus::kKeystroke);
  EXPECT_EQ(d.length, 1u);
  EXPECT_EQ(d.keystroke, Char('1'));
}

// An empty buffer has nothing to decode yet.
TEST(KeyDecoderCharacters, EmptyInputNeedsMore) {
  EXPECT_EQ(DecodeKey("", false, {}).status, DecodeStatus::kNeedMore);
  EXPECT_EQ(DecodeKey("", false, {}).length, 0u);
}

// ---------------------------------------------------------------------------------------------
// The erase character: whichever byte the terminal's Backspace sends is Backspace; the other
// one is Ctrl+H (also Backspace) or Ctrl+Backspace (the typed character 0x7F).

TEST(KeyDecoderErase, BackspaceFollowsTheEraseCharacter) {
  struct Case {
    uint8_t erase;
    std::string bytes;
    Keystroke expected;
  };
  const Case cases[] = {
      {0x7F, "\177", kBackspace},
      {0x7F, "\010", kBackspace},
      {0x08, "\010", kBackspace},
      {0x08, "\177", kCtrlBackspace},
      {0x00, "\177", kBackspace},         // no erase character set: DEL is
                                          // Backspace
      {0x7F, "\033[127;3u", Code(0x0E)},  // Alt+Backspace
      {0x08, "\033[127;3u", Code(0x0E)},
      {0x08, "\033[127u", kBackspace},  // the Backspace key named as such
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "erase " << int{c.erase} << ": " << Hex(c.bytes));
    KeyDecoderOptions options;
    options.erase = c.erase;
    const Decoded d = DecodeKey(c.bytes, false, options);
    ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
    EXPECT_EQ(d.length, c.bytes.size());
    EXPECT_EQ(d.keystroke, c.expected);
  }
}

// An erase character that is also Tab, Enter or ESC cannot take their place.
TEST(KeyDecoderErase, EraseNeverHidesTabEnterOrEscape) {
  for (uint8_t erase : {uint8_t{0x09}, uint8_t{0x0D}, uint8_t{0x1B}}) {
    KeyDecoderOptions options;
    options.erase = erase;
    EXPECT_EQ(DecodeKey("\t", false, options).keystroke, kTab);
    EXPECT_EQ(DecodeKey("\r", false, options).keystroke, kEnter);
    EXPECT_EQ(DecodeKey("\033", true, options).keystroke, kEscape);
    EXPECT_EQ(DecodeKey("\177", false, options).keystroke, kBackspace);
  }
}

// ---------------------------------------------------------------------------------------------
// F1 to F12 in every terminal's forms, with modifiers.

constexpr std::array<int, 12> kTildeCodes = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};

std::vector<Row> FunctionKeyRows() {
  std::vector<Row> rows;
  auto add = [&](std::string name, std::string bytes, uint8_t scan) {
    rows.push_back({std::move(name), std::move(bytes), Code(scan)});
  };
  struct Modifier {
    const char* name;
    int parameter;
    const std::array<uint8_t, 12>* codes;
  };
  // Several modifiers at once: Alt wins over Ctrl, and Ctrl over Shift; Meta counts as Alt.
  const Modifier modifiers[] = {
      {"Shift", 2, &kShiftF},
      {"Alt", 3, &kAltF},
      {"Shift+Alt", 4, &kAltF},
      {"Ctrl", 5, &kCtrlF},
      {"Ctrl+Shift", 6, &kCtrlF},
      {"Ctrl+Alt", 7, &kAltF},
      {"Ctrl+Shift+Alt", 8, &kAltF},
      {"Meta", 9, &kAltF},
      {"Meta+Ctrl", 13, &kAltF},
      {"Shift+Alt+Ctrl+Meta", 16, &kAltF},  // the highest xterm sends
  };
  for (size_t n = 0; n < kF.size(); ++n) {
    const std::string f = std::string("F").append(std::to_string(n + 1));
    const std::string code = std::to_string(kTildeCodes[n]);
    if (n < 4) {
      const char letter = static_cast<char>('P' + n);
      add("xterm " + f, std::string("\033O") + letter, kF[n]);
      add("VT220/rxvt " + f, "\033[" + code + "~", kF[n]);
      for (const Modifier& m : modifiers) {
        const std::string p = std::to_string(m.parameter);
        add("xterm " + std::string(m.name) + "+" + f, "\033[1;" + p + letter, (*m.codes)[n]);
        add("SS3 " + std::string(m.name) + "+" + f, "\033O" + p + letter, (*m.codes)[n]);
      }
    } else {
      add("xterm " + f, "\033[" + code + "~", kF[n]);
    }
    for (const Modifier& m : modifiers) {
      add("xterm " + std::string(m.name) + "+" + f,
          "\033[" + code + ";" + std::to_string(m.parameter) + "~", (*m.codes)[n]);
    }
    // rxvt: Ctrl with '^', Shift with '$' (F11, F12) or the codes 25..34 (F3..F10), Ctrl+Shift
    // with '^' on those codes or '@', and Alt as ESC before the sequence.
    add("rxvt Ctrl+" + f, "\033[" + code + "^", kCtrlF[n]);
    add("rxvt Shift " + f + " with $", "\033[" + code + "$", kShiftF[n]);
    add("rxvt Ctrl+Shift " + f + " with @", "\033[" + code + "@", kCtrlF[n]);
  }
  // Shift+F3..Shift+F10 on rxvt and the Linux console (their F13 to F20).
  const std::array<int, 8> shifted = {25, 26, 28, 29, 31, 32, 33, 34};
  for (size_t i = 0; i < shifted.size(); ++i) {
    const std::string f = std::string("F").append(std::to_string(i + 3));
    const std::string code = std::to_string(shifted[i]);
    add("rxvt/Linux Shift+" + f, "\033[" + code + "~", kShiftF[i + 2]);
    add("rxvt Ctrl+Shift+" + f, "\033[" + code + "^", kCtrlF[i + 2]);
  }
  add("rxvt Shift+F11", "\033[23$", kShiftF[10]);
  add("rxvt Shift+F12", "\033[24$", kShiftF[11]);
  // The Linux console: F1..F5 as ESC [ [ A..E, F6..F12 as the tilde forms.
  for (size_t n = 0; n < 5; ++n) {
    const char letter = static_cast<char>('A' + n);
    add("Linux F" + std::to_string(n + 1), std::string("\033[[") + letter, kF[n]);
  }
  return rows;
}

TEST(KeyDecoderFunctionKeys, AllForms) {
  ExpectKeystrokes(FunctionKeyRows());
}

// The menu's keys arrive as the KeyStrings 0x00 0x3B, 0x00 0x3C and 0x00 0x3D.
TEST(KeyDecoderFunctionKeys, MenuKeysGiveTheirKeyStrings) {
  const std::pair<std::string, KeyString> cases[] = {
      {"\033OP", KeyString::Extended(0x3B)},  {"\033OQ", KeyString::Extended(0x3C)},
      {"\033OR", KeyString::Extended(0x3D)},  {"\033[11~", KeyString::Extended(0x3B)},
      {"\033[[B", KeyString::Extended(0x3C)}, {"\033[13~", KeyString::Extended(0x3D)},
  };
  for (const auto& [bytes, key_string] : cases) {
    SCOPED_TRACE(Hex(bytes));
    const Decoded d = DecodeKey(bytes, false, {});
    ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
    EXPECT_EQ(KeyStringOf(d.keystroke), key_string);
  }
}

// ---------------------------------------------------------------------------------------------
// Cursor and editing keys, normal and application forms, with modifiers.

std::vector<Row> CursorKeyRows() {
  return {
      // Normal mode (xterm, VTE, tmux, screen, rxvt, the Linux console).
      {"Up", "\033[A", Code(kUp)},
      {"Down", "\033[B", Code(kDown)},
      {"Right", "\033[C", Code(kRight)},
      {"Left", "\033[D", Code(kLeft)},
      {"xterm Home", "\033[H", Code(kHome)},
      {"xterm End", "\033[F", Code(kEnd)},
      {"tmux/Linux Home", "\033[1~", Code(kHome)},
      {"tmux/Linux End", "\033[4~", Code(kEnd)},
      {"rxvt Home", "\033[7~", Code(kHome)},
      {"rxvt End", "\033[8~", Code(kEnd)},
      {"Ins", "\033[2~", Code(kIns)},
      {"Del", "\033[3~", Code(kDel)},
      {"PgUp", "\033[5~", Code(kPgUp)},
      {"PgDn", "\033[6~", Code(kPgDn)},
      // Application mode.
      {"app Up", "\033OA", Code(kUp)},
      {"app Down", "\033OB", Code(kDown)},
      {"app Right", "\033OC", Code(kRight)},
      {"app Left", "\033OD", Code(kLeft)},
      {"app Home", "\033OH", Code(kHome)},
      {"app End", "\033OF", Code(kEnd)},
      // xterm, VTE and tmux modifiers.
      {"Ctrl+Left", "\033[1;5D", Code(kCtrlLeft)},
      {"Ctrl+Right", "\033[1;5C", Code(kCtrlRight)},
      {"Ctrl+Home", "\033[1;5H", Code(kCtrlHome)},
      {"Ctrl+End", "\033[1;5F", Code(kCtrlEnd)},
      {"Ctrl+PgUp", "\033[5;5~", Code(kCtrlPgUp)},
      {"Ctrl+PgDn", "\033[6;5~", Code(kCtrlPgDn)},
      {"Ctrl+Shift+Left", "\033[1;6D", Code(kCtrlLeft)},
      {"app Ctrl+Left (SS3 with modifier)", "\033O5D", Code(kCtrlLeft)},
      {"Shift+Up (Shift leaves the grey keys as they are)", "\033[1;2A", Code(kUp)},
      {"Shift+End", "\033[1;2F", Code(kEnd)},
      {"Shift+Del", "\033[3;2~", Code(kDel)},
      // rxvt modifiers.
      {"rxvt Ctrl+Left", "\033Od", Code(kCtrlLeft)},
      {"rxvt Ctrl+Right", "\033Oc", Code(kCtrlRight)},
      {"rxvt Shift+Up", "\033[a", Code(kUp)},
      {"rxvt Shift+Left", "\033[d", Code(kLeft)},
      {"rxvt Ctrl+Home", "\033[7^", Code(kCtrlHome)},
      {"rxvt Ctrl+End", "\033[8^", Code(kCtrlEnd)},
      {"rxvt Ctrl+PgUp", "\033[5^", Code(kCtrlPgUp)},
      {"rxvt Ctrl+PgDn", "\033[6^", Code(kCtrlPgDn)},
      {"rxvt Shift+Home", "\033[7$", Code(kHome)},
      // Shift+Tab.
      {"Shift+Tab", "\033[Z", Code(0x0F)},
      // The application keypad.
      {"keypad Enter", "\033OM", kEnter},
      {"keypad 0", "\033Op", Char('0')},
      {"keypad 5", "\033Ou", Char('5')},
      {"keypad 9", "\033Oy", Char('9')},
      {"keypad *", "\033Oj", Char('*')},
      {"keypad +", "\033Ok", Char('+')},
      {"keypad ,", "\033Ol", Char(',')},
      {"keypad -", "\033Om", Char('-')},
      {"keypad .", "\033On", Char('.')},
      {"keypad /", "\033Oo", Char('/')},
      {"keypad Ctrl+Enter", "\033O5M", {0x0A, 0x1C}},
  };
}

TEST(KeyDecoderCursorKeys, AllForms) {
  ExpectKeystrokes(CursorKeyRows());
}

// Keys that the keyboard delivers without a character and whose scan code has no KeyString: the
// poll drops them and the line editor does nothing with them.
TEST(KeyDecoderCursorKeys, KeysWithoutACodeAreDroppedByThePoll) {
  const std::pair<const char*, std::string> cases[] = {
      {"Ctrl+Up", "\033[1;5A"},       {"Ctrl+Down", "\033[1;5B"},
      {"Alt+Left", "\033[1;3D"},      {"Alt+Home", "\033[1;3H"},
      {"Alt+PgUp", "\033[5;3~"},      {"Ctrl+Del", "\033[3;5~"},
      {"Ctrl+Ins", "\033[2;5~"},      {"Alt+Down", "\033[1;3B"},
      {"rxvt Ctrl+Del", "\033[3^"},   {"Ctrl+Shift+Tab", "\033[1;5Z"},
      {"Alt+Shift+Tab", "\033[1;3Z"}, {"Alt+keypad Enter", "\033O3M"},
  };
  for (const auto& [key, bytes] : cases) {
    SCOPED_TRACE(::testing::Message() << key << ": " << Hex(bytes));
    const Decoded d = DecodeKey(bytes, false, {});
    ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
    EXPECT_EQ(d.length, bytes.size());
    EXPECT_EQ(d.keystroke.character, 0);
    EXPECT_NE(d.keystroke.scan, 0);  // not the empty keystroke, which would be Ctrl+Break
    EXPECT_TRUE(KeyStringOf(d.keystroke).empty());
  }
}

// The keypad's centre key has no keystroke at all.
TEST(KeyDecoderCursorKeys, KeypadCentreIsIgnored) {
  for (const std::string bytes : {"\033[E", "\033OE", "\033[1;5E", "\033[G"}) {
    SCOPED_TRACE(Hex(bytes));
    const Decoded d = DecodeKey(bytes, false, {});
    EXPECT_EQ(d.status, DecodeStatus::kIgnored);
    EXPECT_EQ(d.length, bytes.size());
  }
}

// ---------------------------------------------------------------------------------------------
// Alt with a letter or a digit, where the terminal says Alt: the CSI u form (CSI key ; 3 u) and
// xterm's modifyOtherKeys form (CSI 27 ; 3 ; key ~).

std::vector<Row> AltKeyRows() {
  std::vector<Row> rows;
  auto add = [&](const std::string& name, int key, uint8_t scan) {
    const std::string code = std::to_string(key);
    rows.push_back({"CSI u Alt+" + name, "\033[" + code + ";3u", Code(scan)});
    rows.push_back({"modifyOtherKeys Alt+" + name, "\033[27;3;" + code + "~", Code(scan)});
  };
  // The letter keys' scan codes by keyboard row: Q..P, A..L, Z..M.
  const std::pair<const char*, uint8_t> keyboard_rows[] = {
      {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  for (const auto& [letters, first] : keyboard_rows) {
    for (int i = 0; letters[i] != '\0'; ++i) {
      const char lower = letters[i];
      const char upper = static_cast<char>(lower - 'a' + 'A');
      add(std::string(1, lower), lower, static_cast<uint8_t>(first + i));
      add(std::string(1, upper), upper, static_cast<uint8_t>(first + i));
    }
  }
  const char* digits = "1234567890-=";
  for (int i = 0; i < 12; ++i) {
    add(std::string(1, digits[i]), digits[i], static_cast<uint8_t>(120 + i));
  }
  add("Esc", 27, 0x01);
  add("Enter", 13, 0x1C);
  add("Tab", 9, 0xA5);
  add("Backspace", 127, 0x0E);
  // Meta counts as Alt, and Alt wins over Ctrl and Shift; the lock keys change nothing.
  rows.push_back({"CSI u Meta+x", "\033[120;9u", Code(0x2D)});
  rows.push_back({"CSI u Ctrl+Alt+x", "\033[120;7u", Code(0x2D)});
  rows.push_back({"CSI u Alt+x with Caps Lock and Num Lock", "\033[120;195u", Code(0x2D)});
  return rows;
}

TEST(KeyDecoderAlt, LettersAndDigits) {
  ExpectKeystrokes(AltKeyRows());
}

// The same forms without Alt: the character keys with Ctrl or Shift, as the keyboard gives them.
TEST(KeyDecoderAlt, CharacterKeysWithoutAlt) {
  const Row rows[] = {
      {"CSI u a", "\033[97u", Char('a')},
      {"CSI u Shift+a", "\033[97;2u", Char('A')},
      {"modifyOtherKeys Shift+a", "\033[27;2;65~", Char('A')},
      {"CSI u Ctrl+a", "\033[97;5u", Char(0x01)},
      {"modifyOtherKeys Ctrl+a", "\033[27;5;97~", Char(0x01)},
      {"CSI u Ctrl+Shift+a", "\033[97;6u", Char(0x01)},
      {"CSI u Ctrl+h is Backspace", "\033[104;5u", kBackspace},
      {"CSI u Ctrl+m is Enter", "\033[109;5u", kEnter},
      {"CSI u Ctrl+[ is Escape", "\033[91;5u", kEscape},
      {"CSI u Ctrl+2", "\033[50;5u", Code(3)},
      {"CSI u Ctrl+]", "\033[93;5u", Char(0x1D)},
      {"CSI u Ctrl+\\", "\033[92;5u", Char(0x1C)},
      {"CSI u Ctrl+6", "\033[54;5u", Char(0x1E)},
      {"CSI u Ctrl+minus", "\033[45;5u", Char(0x1F)},
      {"CSI u Escape", "\033[27u", kEscape},
      {"CSI u Enter", "\033[13u", kEnter},
      {"CSI u Ctrl+Enter", "\033[13;5u", {0x0A, 0x1C}},
      {"CSI u Tab", "\033[9u", kTab},
      {"CSI u Shift+Tab", "\033[9;2u", Code(0x0F)},
      {"CSI u Ctrl+Backspace", "\033[127;5u", kCtrlBackspace},
      {"CSI u e acute", "\033[233u", Char(0x82)},
      {"CSI u digit", "\033[57u", Char('9')},
  };
  ExpectKeystrokes({std::begin(rows), std::end(rows)});
}

// Alt with a letter reaches the line editor as the bell key it is, never as a typed letter;
// also with every other modifier held (16, the highest: Meta counts as Alt).
TEST(KeyDecoderAlt, AltLetterIsAKeyCodeNotACharacter) {
  for (const std::string bytes : {"\033[120;3u", "\033[120;16u", "\033[27;16;120~"}) {
    SCOPED_TRACE(Hex(bytes));
    const Decoded d = DecodeKey(bytes, false, {});
    ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
    EXPECT_EQ(KeyStringOf(d.keystroke), KeyString::Extended(0x2D));
  }
}

// Alt with a key that has no Alt code, or with a character beyond ASCII, and keys that have no
// keystroke at all (Ctrl+1, the CSI u codes of keys without a character, unknown modifiers),
// are consumed whole.
TEST(KeyDecoderAlt, AltWithOtherCharactersIsConsumed) {
  for (const std::string bytes :
       {"\033[32;3u", "\033[33;3u", "\033[233;3u", "\033[9617;3u", "\033[27;3;233~", "\033[49;5u",
        "\033[57399u", "\033[97;17u", "\033[97;3:1u"}) {
    SCOPED_TRACE(Hex(bytes));
    const Decoded d = DecodeKey(bytes, false, {});
    EXPECT_NE(d.status, DecodeStatus::kNeedMore);
    EXPECT_EQ(d.length, bytes.size());
    if (d.status == DecodeStatus::kKeystroke) {
      EXPECT_TRUE(KeyStringOf(d.keystroke).empty());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// ESC alone and the timeout.

TEST(KeyDecoderEscape, LoneEscapeIsEscapeOnlyAfterTheTimeout) {
  const Decoded waiting = DecodeKey("\033", false, {});
  EXPECT_EQ(waiting.status, DecodeStatus::kNeedMore);
  EXPECT_EQ(waiting.length, 0u);
  const Decoded resolved = DecodeKey("\033", true, {});
  ASSERT_EQ(resolved.status, DecodeStatus::kKeystroke);
  EXPECT_EQ(resolved.keystroke, kEscape);
  EXPECT_EQ(resolved.length, 1u);
  // Tens of milliseconds: long enough for a sequence's bytes, short enough not to be noticed.
  EXPECT_GE(kEscapeTimeoutMs, 10);
  EXPECT_LT(kEscapeTimeoutMs, 100);
}

// Every keystroke of `bytes` as the terminal layer takes them: without the timeout while the
// decoder can decide, then with it for what is left.
std::vector<Keystroke> DecodeAll(std::string_view bytes, const KeyDecoderOptions& options = {}) {
  std::vector<Keystroke> keys;
  while (!bytes.empty()) {
    Decoded d = DecodeKey(bytes, false, options);
    if (d.status == DecodeStatus::kNeedMore) d = DecodeKey(bytes, true, options);
    if (d.status == DecodeStatus::kKeystroke) keys.push_back(d.keystroke);
    if (d.length == 0) break;
    bytes.remove_prefix(d.length);
  }
  return keys;
}

// Escape typed just before another key arrives with it in one read when a multiplexer holds
// the Escape back, in the same bytes as Alt with that key in terminals that send Alt as ESC:
// both keys are kept.
TEST(KeyDecoderEscape, EscapeBeforeAKeyIsEscapeThenTheKey) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Keystroke> keys;
  };
  const Case cases[] = {
      {"Esc 9", "\0339", {kEscape, Char('9')}},
      {"Esc 9 typed with more", "\033912", {kEscape, Char('9'), Char('1'), Char('2')}},
      {"Esc a", "\033a", {kEscape, Char('a')}},
      {"Esc X", "\033X", {kEscape, Char('X')}},
      {"Esc minus", "\033-", {kEscape, Char('-')}},
      {"Esc space", "\033 ", {kEscape, Char(' ')}},
      {"Esc Enter", "\033\r", {kEscape, kEnter}},
      {"Esc Tab", "\033\t", {kEscape, kTab}},
      {"Esc Backspace", "\033\177", {kEscape, kBackspace}},
      {"Esc Ctrl+U", "\033\025", {kEscape, Char(0x15)}},
      {"Esc e acute", "\033\303\251", {kEscape, Char(0x82)}},
      {"Esc F1", "\033\033OP", {kEscape, Code(kF[0])}},
      {"Esc F1 (rxvt)", "\033\033[11~", {kEscape, Code(kF[0])}},
      {"Esc Ctrl+F1 (rxvt)", "\033\033[11^", {kEscape, Code(kCtrlF[0])}},
      {"Esc F2 (Linux console)", "\033\033[[B", {kEscape, Code(kF[1])}},
      {"Esc Up", "\033\033[A", {kEscape, Code(kUp)}},
      {"Esc Esc", "\033\033", {kEscape, kEscape}},
      {"Esc Esc Esc F3", "\033\033\033OR", {kEscape, kEscape, Code(kF[2])}},
      {"Esc [ then a key", "\033[\001", {kEscape, Char('['), Char(0x01)}},
      {"Esc [ alone", "\033[", {kEscape, Char('[')}},
      {"Esc O alone", "\033O", {kEscape, Char('O')}},
      {"Esc P 9", "\033P9", {kEscape, Char('P'), Char('9')}},
      {"Esc P x", "\033Px", {kEscape, Char('P'), Char('x')}},
      {"Esc ] 1", "\033]1", {kEscape, Char(']'), Char('1')}},
      {"Esc ] 1 Enter", "\033]1\r", {kEscape, Char(']'), Char('1'), kEnter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ": " << Hex(c.bytes));
    EXPECT_EQ(DecodeAll(c.bytes), c.keys);
  }
  // In a terminal that is not UTF-8 as well.
  KeyDecoderOptions latin1;
  latin1.utf8 = false;
  EXPECT_EQ(DecodeAll("\0339\033\351", latin1),
            (std::vector<Keystroke>{kEscape, Char('9'), kEscape, Char(0x82)}));
}

// Escape before a byte that starts no sequence is Escape at once: it waits for no timeout.
TEST(KeyDecoderEscape, EscapeBeforeAKeyNeedsNoTimeout) {
  for (const std::string bytes : {"\0339", "\033\033", "\033\033OP", "\033\r", "\033Px"}) {
    SCOPED_TRACE(Hex(bytes));
    const Decoded d = DecodeKey(bytes, false, {});
    ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
    EXPECT_EQ(d.keystroke, kEscape);
    EXPECT_EQ(d.length, 1u);
  }
}

// ---------------------------------------------------------------------------------------------
// Incomplete sequences: every proper prefix of every multi-byte form in the tables waits for
// more bytes, and the timeout resolves it without leaking its bytes as typed characters.

std::vector<std::string> AllMultiByteForms() {
  std::vector<std::string> forms;
  for (const auto& rows : {ControlByteRows(), FunctionKeyRows(), CursorKeyRows(), AltKeyRows()}) {
    for (const Row& row : rows) {
      if (row.bytes.size() > 1) forms.push_back(row.bytes);
    }
  }
  for (const char* utf8 : {"\303\251", "\342\226\221", "\342\230\272", "\360\237\230\200"}) {
    forms.push_back(utf8);
  }
  return forms;
}

TEST(KeyDecoderIncomplete, EveryProperPrefixNeedsMore) {
  for (const std::string& form : AllMultiByteForms()) {
    for (size_t n = 1; n < form.size(); ++n) {
      const std::string prefix = form.substr(0, n);
      SCOPED_TRACE(::testing::Message() << Hex(prefix) << "of " << Hex(form));
      const Decoded d = DecodeKey(prefix, false, {});
      EXPECT_EQ(d.status, DecodeStatus::kNeedMore);
      EXPECT_EQ(d.length, 0u);
    }
  }
}

// What a prefix stands for once nothing more has come: ESC, ESC [ and ESC O are Escape (and the
// '[' or 'O' a key of its own); anything longer is dropped whole.
TEST(KeyDecoderIncomplete, TimeoutResolvesEveryPrefix) {
  for (const std::string& form : AllMultiByteForms()) {
    for (size_t n = 1; n < form.size(); ++n) {
      const std::string prefix = form.substr(0, n);
      SCOPED_TRACE(::testing::Message() << Hex(prefix) << "of " << Hex(form));
      const Decoded d = DecodeKey(prefix, true, {});
      ASSERT_NE(d.status, DecodeStatus::kNeedMore);
      if (prefix == "\033" || prefix == "\033[" || prefix == "\033O") {
        EXPECT_EQ(d.status, DecodeStatus::kKeystroke);
        EXPECT_EQ(d.keystroke, kEscape);
        EXPECT_EQ(d.length, 1u);
      } else {
        EXPECT_EQ(d.status, DecodeStatus::kIgnored);
        EXPECT_EQ(d.length, prefix.size());
      }
    }
  }
}

// A complete form is the same keystroke whether or not the timeout has passed.
TEST(KeyDecoderIncomplete, CompleteFormsDoNotDependOnTheTimeout) {
  for (const auto& rows : {FunctionKeyRows(), CursorKeyRows()}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message() << row.key << ": " << Hex(row.bytes));
      const Decoded d = DecodeKey(row.bytes, true, {});
      ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
      EXPECT_EQ(d.length, row.bytes.size());
      EXPECT_EQ(d.keystroke, row.expected);
    }
  }
}

// Keys typed quickly arrive in one read: each one is decoded in turn, none swallows the next.
TEST(KeyDecoderIncomplete, KeysTypedTogetherDecodeInTurn) {
  std::string stream;
  std::vector<Keystroke> expected;
  for (const auto& rows : {ControlByteRows(), FunctionKeyRows(), CursorKeyRows()}) {
    for (const Row& row : rows) {
      stream += row.bytes;
      expected.push_back(row.expected);
      stream += "x";  // a letter after every key: it must not be taken into the sequence
      expected.push_back(Char('x'));
    }
  }
  std::string_view rest = stream;
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_FALSE(rest.empty()) << "keystroke " << i;
    const Decoded d = DecodeKey(rest, false, {});
    ASSERT_EQ(d.status, DecodeStatus::kKeystroke) << "at " << Hex(rest.substr(0, 12));
    ASSERT_EQ(d.keystroke, expected[i]) << "at " << Hex(rest.substr(0, 12));
    rest.remove_prefix(d.length);
  }
  EXPECT_TRUE(rest.empty());
}

// ---------------------------------------------------------------------------------------------
// Sequences that are not keys: terminal reports, bracketed paste, other protocols.

TEST(KeyDecoderUnknown, CompleteUnknownSequencesAreConsumedWhole) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"paste start", "\033[200~"},
      {"paste end", "\033[201~"},
      {"focus in", "\033[I"},
      {"focus out", "\033[O"},
      {"cursor position report", "\033[12;40R"},
      {"secondary device attributes", "\033[>0;276;0c"},
      {"SGR mouse", "\033[<0;10;5M"},
      {"X10 mouse", "\033[M !!"},
      {"CSI u key without a character", "\033[57399u"},
      {"mode report", "\033[1;2$y"},
      {"unknown tilde code", "\033[99~"},
      {"three numbers", "\033[5;5;5~"},
      {"modifier out of range", "\033[1;99A"},
      {"modifier one beyond xterm's", "\033[1;17P"},
      {"intermediate byte", "\033[1 q"},
      {"unknown SS3", "\033Oz"},
      {"Linux console unknown", "\033[[Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ": " << Hex(c.bytes));
    const Decoded d = DecodeKey(c.bytes + "x", false, {});
    EXPECT_EQ(d.status, DecodeStatus::kIgnored);
    EXPECT_EQ(d.length, c.bytes.size());
  }
}

// A byte that cannot occur in a sequence ends it: what came before is dropped, the byte stays.
TEST(KeyDecoderUnknown, BrokenSequenceLeavesTheNextByte) {
  const Decoded d = DecodeKey("\033[1;5\rA", false, {});
  EXPECT_EQ(d.status, DecodeStatus::kIgnored);
  EXPECT_EQ(d.length, 5u);
  // ESC [ before a byte that starts no sequence is Escape; the '[' is a key of its own.
  const Decoded escape = DecodeKey("\033[\001", false, {});
  EXPECT_EQ(escape.status, DecodeStatus::kKeystroke);
  EXPECT_EQ(escape.keystroke, kEscape);
  EXPECT_EQ(escape.length, 1u);
}

TEST(KeyDecoderUnknown, OverlongSequencesAreDropped) {
  // No final byte within the limit: the first kMaxSequenceLength bytes go, although the numbers
  // of this one say Ctrl+Left in the end.
  const std::string overlong = "\033[" + std::string(kMaxSequenceLength, '0') + "1;5D";
  Decoded d = DecodeKey(overlong, false, {});
  EXPECT_EQ(d.status, DecodeStatus::kIgnored);
  EXPECT_EQ(d.length, kMaxSequenceLength);
  // At the limit it still counts.
  const std::string at_limit = "\033[" + std::string(kMaxSequenceLength - 6, '0') + "1;5D";
  ASSERT_EQ(at_limit.size(), kMaxSequenceLength);
  d = DecodeKey(at_limit, false, {});
  EXPECT_EQ(d.status, DecodeStatus::kKeystroke);
  EXPECT_EQ(d.keystroke, Code(kCtrlLeft));
  // Unfinished: it waits up to the limit, then is dropped without waiting for the timeout.
  const std::string waiting = "\033[" + std::string(kMaxSequenceLength - 3, '1');
  EXPECT_EQ(DecodeKey(waiting, false, {}).status, DecodeStatus::kNeedMore);
  for (const std::string& full : {waiting + "1", "\033[" + std::string(kMaxSequenceLength, '<'),
                                  "\033O" + std::string(kMaxSequenceLength - 2, '1')}) {
    SCOPED_TRACE(Hex(full.substr(0, 4)));
    d = DecodeKey(full, false, {});
    EXPECT_EQ(d.status, DecodeStatus::kIgnored);
    EXPECT_EQ(d.length, kMaxSequenceLength);
  }
  // A sequence that has begun an answer (CSI ?) is held to the longest answer instead.
  const std::string answer = "\033[?" + std::string(kMaxAnswerLength, ' ');
  EXPECT_EQ(DecodeKey(answer.substr(0, kMaxSequenceLength), true, {}).status,
            DecodeStatus::kNeedMore);
  d = DecodeKey(answer, false, {});
  EXPECT_EQ(d.status, DecodeStatus::kIgnored);
  EXPECT_EQ(d.length, kMaxAnswerLength);
}

// ---------------------------------------------------------------------------------------------
// The terminal's answers to the program's queries: taken out of the input, never keys.

struct ReplyCase {
  const char* name;
  std::string bytes;
  ReplyKind kind;
  int cursor_style;
  std::string text;  // the colour, or the device attributes' parameters
};

std::vector<ReplyCase> ReplyCases() {
  return {
      {"DECRQSS steady underline", "\033P1$r4 q\033\\", ReplyKind::kCursorStyle, 4, ""},
      {"DECRQSS steady bar", "\033P1$r6 q\033\\", ReplyKind::kCursorStyle, 6, ""},
      {"DECRQSS blinking block", "\033P1$r1 q\033\\", ReplyKind::kCursorStyle, 1, ""},
      {"DECRQSS the default, no number", "\033P1$r q\033\\", ReplyKind::kCursorStyle, 0, ""},
      {"DECRQSS with 0 for valid (older terminals)", "\033P0$r2 q\033\\", ReplyKind::kCursorStyle,
       2, ""},
      {"DECRQSS not valid", "\033P0$r\033\\", ReplyKind::kCursorStyle, -1, ""},
      {"OSC 12 ended by BEL", "\033]12;rgb:0000/0000/0000\007", ReplyKind::kCursorColour, -1,
       "rgb:0000/0000/0000"},
      {"OSC 12 ended by ST", "\033]12;rgb:ffff/8080/0000\033\\", ReplyKind::kCursorColour, -1,
       "rgb:ffff/8080/0000"},
      {"Primary DA, VT100", "\033[?1;2c", ReplyKind::kDeviceAttributes, -1, "?1;2"},
      {"Primary DA, xterm", "\033[?64;1;2;6;9;15;16;17;18;21;22;28c", ReplyKind::kDeviceAttributes,
       -1, "?64;1;2;6;9;15;16;17;18;21;22;28"},
      {"Primary DA, the Linux console", "\033[?6c", ReplyKind::kDeviceAttributes, -1, "?6"},
  };
}

TEST(KeyDecoderReplies, AnswersAreReportedAndConsumedWhole) {
  for (const ReplyCase& c : ReplyCases()) {
    SCOPED_TRACE(::testing::Message() << c.name << ": " << Hex(c.bytes));
    for (const bool timed_out : {false, true}) {
      // A key typed right after the answer stays for the next call.
      const std::string input = c.bytes + "9";
      const Decoded d = DecodeKey(input, timed_out, {});
      ASSERT_EQ(d.status, DecodeStatus::kReply);
      EXPECT_EQ(d.length, c.bytes.size());
      EXPECT_EQ(d.reply.kind, c.kind);
      if (c.kind == ReplyKind::kCursorStyle) {
        EXPECT_EQ(d.reply.cursor_style, c.cursor_style);
      }
      const bool attributes = c.kind == ReplyKind::kDeviceAttributes;
      EXPECT_EQ(attributes ? d.reply.attributes : d.reply.colour, c.text);
    }
  }
}

// Answers arrive among typed keys and in pieces: every key around them is kept and no byte of
// an answer becomes a key.
TEST(KeyDecoderReplies, AnswersAmongKeysAndInPieces) {
  std::string stream = "1";
  for (const ReplyCase& c : ReplyCases()) stream += c.bytes + "2";
  std::vector<Keystroke> keys;
  int replies = 0;
  std::string pending;
  for (char byte : stream) {  // one byte per read
    pending += byte;
    for (;;) {
      const Decoded d = DecodeKey(pending, false, {});
      if (d.status == DecodeStatus::kNeedMore) break;
      if (d.status == DecodeStatus::kKeystroke) keys.push_back(d.keystroke);
      if (d.status == DecodeStatus::kReply) ++replies;
      pending.erase(0, d.length);
    }
  }
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(replies, static_cast<int>(ReplyCases().size()));
  std::vector<Keystroke> expected(ReplyCases().size() + 1, Char('2'));
  expected[0] = Char('1');
  EXPECT_EQ(keys, expected);
}

// Answers to questions the program does not ask, and strings broken off, are dropped; they are
// never typed.
TEST(KeyDecoderReplies, OtherAnswersAreDropped) {
  struct Case {
    const char* name;
    std::string bytes;
    bool timed_out;
    size_t length;  // bytes dropped, when not all of them
  };
  constexpr size_t kAll = std::string::npos;
  const Case cases[] = {
      {"DECRQSS of the rendition", "\033P1$r0;1m\033\\", false, kAll},
      {"DECRQSS of a cursor style out of range", "\033P1$r1234 q\033\\", false, kAll},
      {"another DCS string", "\033P1000p\033\\", false, kAll},
      {"OSC 10 foreground", "\033]10;rgb:0000/0000/0000\007", false, kAll},
      {"OSC 11 background", "\033]11;rgb:ffff/ffff/ffff\033\\", false, kAll},
      {"OSC 12 without a colour", "\033]12;\007", false, kAll},
      {"mode report", "\033[?12;2$y", false, kAll},
      {"DECRQSS broken off by a key that cannot continue it", "\033P1$r4x", true, 6},
      {"OSC 12 broken off by a key that cannot continue it", "\033]12;rgb:00.", true, 11},
      {"8-bit DECRQSS broken off likewise", "\2201$r4x", true, 5},
      {"DECRQSS broken off by a control byte", "\033P1$r4\r", false, 6},
      {"DECRQSS broken off by a fourth digit", "\033P1$r1234", true, 8},
      {"a report with an intermediate byte, not the device attributes", "\033[?64$c", false, kAll},
      {"OSC broken off by another sequence", "\033]12;rg\033[A", false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ": " << Hex(c.bytes));
    const Decoded d = DecodeKey(c.bytes, c.timed_out, {});
    EXPECT_EQ(d.status, DecodeStatus::kIgnored);
    EXPECT_EQ(d.length, c.length == kAll ? c.bytes.size() : c.length);
  }
}

// Where the bytes held begin an answer beyond doubt (CSI ?, DCS digit $, OSC number ;), where
// they may still (a prefix of one), and where they cannot; DELs after the ESC are passed over.
TEST(KeyDecoderReplies, WhereAnAnswerHasBegun) {
  struct Case {
    std::string bytes;
    AnswerBegun begun;
  };
  const Case cases[] = {
      {"", AnswerBegun::kNo},
      {"a", AnswerBegun::kNo},
      {"\033", AnswerBegun::kMaybe},
      {"\033\177", AnswerBegun::kMaybe},
      {"\033[", AnswerBegun::kMaybe},
      {"\033[?", AnswerBegun::kYes},
      {"\033[A", AnswerBegun::kNo},
      {"\033O", AnswerBegun::kNo},
      {"\033P", AnswerBegun::kMaybe},
      {"\033P1", AnswerBegun::kMaybe},
      {"\033P1$", AnswerBegun::kYes},
      {"\033Px", AnswerBegun::kNo},
      {"\033P1x", AnswerBegun::kNo},
      {"\033]", AnswerBegun::kMaybe},
      {"\033]12", AnswerBegun::kMaybe},
      {"\033]12;", AnswerBegun::kYes},
      {"\033]123", AnswerBegun::kMaybe},
      {"\033]123;", AnswerBegun::kYes},
      {"\033]1234", AnswerBegun::kNo},
      {"\033]x", AnswerBegun::kNo},
      {"\033\177]12;", AnswerBegun::kYes},
      {"\0331$", AnswerBegun::kNo},
      {"\233?", AnswerBegun::kYes},
      {"\2201$", AnswerBegun::kYes},
      {"\23512;", AnswerBegun::kYes},
      {"\233A", AnswerBegun::kNo},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnswerBegunAt(c.bytes), c.begun) << Hex(c.bytes);
  }
}

// A string longer than the sequence limit is no answer: the ESC is Escape and the rest is
// typing.
TEST(KeyDecoderReplies, OverlongStringsAreNotAnswers) {
  const std::string dcs = "\033P1" + std::string(kMaxSequenceLength, 'x') + "\033\\";
  EXPECT_EQ(DecodeKey(dcs.substr(0, kMaxSequenceLength - 1), false, {}).status,
            DecodeStatus::kNeedMore);
  const Decoded d = DecodeKey(dcs, false, {});
  EXPECT_EQ(d.status, DecodeStatus::kKeystroke);
  EXPECT_EQ(d.keystroke, kEscape);
  EXPECT_EQ(d.length, 1u);
}

// ---------------------------------------------------------------------------------------------
// Typed characters beyond ASCII: UTF-8, or ISO 8859-1 where the terminal is not UTF-8.

TEST(KeyDecoderText, Utf8CharactersGiveTheirCodePageByte) {
  const Row rows[] = {
      {"e acute", "\303\251", Char(0x82)},
      {"degree sign", "\302\260", Char(0xF8)},
      {"light shade", "\342\226\221", Char(0xB0)},
      {"smiling face (the glyph of 0x01)", "\342\230\272", Char(0x01)},
      {"section sign (the glyph of 0x15)", "\302\247", Char(0x15)},
      {"superscript two", "\302\262", Char(0xFD)},
      {"no-break space", "\302\240", Char(0xFF)},
      {"a acute, xterm's Alt+a", "\303\241", Char(0xA0)},
      {"house (the glyph of 0x7F)", "\342\214\202", Char(0x7F)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.key << ": " << Hex(row.bytes));
    const Decoded d = DecodeKey(row.bytes + "7", false, {});
    ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
    EXPECT_EQ(d.length, row.bytes.size());
    EXPECT_EQ(d.keystroke, row.expected);
  }
}

TEST(KeyDecoderText, Utf8WithoutACodePageByteOrMalformedIsDropped) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t length;  // bytes dropped at once
  };
  const Case cases[] = {
      {"euro sign", "\342\202\254", 3},
      {"emoji", "\360\237\230\200", 4},
      {"C1 control", "\302\205", 2},
      {"8-bit CSI as a character", "\302\233", 2},
      {"stray continuation byte", "\251", 1},
      {"lead byte before a letter", "\303A", 1},
      {"overlong NUL", "\300\200", 1},
      {"surrogate", "\355\240\200", 1},
      {"above U+10FFFF", "\364\220\200\200", 1},
      {"invalid lead byte", "\377", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ": " << Hex(c.bytes));
    const Decoded d = DecodeKey(c.bytes, false, {});
    EXPECT_EQ(d.status, DecodeStatus::kIgnored);
    EXPECT_EQ(d.length, c.length);
  }
}

TEST(KeyDecoderText, Latin1Characters) {
  KeyDecoderOptions options;
  options.utf8 = false;
  const Row rows[] = {
      {"e acute", "\351", Char(0x82)},       {"degree sign", "\260", Char(0xF8)},
      {"pound sign", "\243", Char(0x9C)},    {"8-bit CSI Up", "\233A", Code(kUp)},
      {"8-bit SS3 F1", "\217P", Code(0x3B)}, {"CSI u Alt+x", "\033[120;3u", Code(0x2D)},
  };
  ExpectKeystrokes({std::begin(rows), std::end(rows)}, options);
  // Latin-1 characters that code page 437 lacks, and C1 controls, are dropped one byte each.
  for (const std::string bytes : {"\244", "\205", "\256"}) {
    SCOPED_TRACE(Hex(bytes));
    const Decoded d = DecodeKey(bytes, false, options);
    EXPECT_EQ(d.status, DecodeStatus::kIgnored);
    EXPECT_EQ(d.length, 1u);
  }
  // A lone 8-bit introducer waits, then goes.
  EXPECT_EQ(DecodeKey("\233", false, options).status, DecodeStatus::kNeedMore);
  EXPECT_EQ(DecodeKey("\233", true, options).status, DecodeStatus::kIgnored);
}

// ---------------------------------------------------------------------------------------------
// While the answers are expected: an answer that has begun is held whole, whatever the gaps.

struct Decoding {
  std::vector<Keystroke> keys;
  std::vector<Reply> replies;  // the views into the input are not kept: colour copied below
  std::vector<std::string> colours;
};

// Decodes the pieces as the terminal does, the escape timeout passing after each piece.
Decoding DecodePieces(const std::vector<std::string>& pieces, bool expected) {
  KeyDecoderOptions options;
  options.answers_expected = expected;
  Decoding out;
  std::string pending;
  for (const std::string& piece : pieces) {
    pending += piece;
    for (const bool timed_out : {false, true}) {
      while (!pending.empty()) {
        const Decoded d = DecodeKey(pending, timed_out, options);
        if (d.status == DecodeStatus::kNeedMore) break;
        if (d.status == DecodeStatus::kKeystroke) out.keys.push_back(d.keystroke);
        if (d.status == DecodeStatus::kReply) {
          out.replies.push_back(d.reply);
          out.colours.emplace_back(d.reply.colour);
        }
        pending.erase(d.kept, d.length - d.kept);
      }
    }
  }
  return out;
}

TEST(KeyDecoderReplies, ExpectedAnswersAreHeldAcrossGapsAndNeverTyped) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<ReplyKind> replies;
    int cursor_style;    // of the kCursorStyle reply, when there is one
    std::string colour;  // of the kCursorColour reply, when there is one
  };
  const std::string huge = "\033P1$r" + std::string(3 * kMaxAnswerLength, '7') + "\033\\";
  const Case cases[] = {
      {"a cursor style in two pieces",
       {"\033P1$r2 ", "q\033\\5"},
       {ReplyKind::kCursorStyle},
       2,
       ""},
      {"a split in the ST", {"\033P1$r3 q\033", "\\5"}, {ReplyKind::kCursorStyle}, 3, ""},
      {"the device attributes after a lone ESC",
       {"\033", "[?6", "2;22c5"},
       {ReplyKind::kDeviceAttributes},
       -1,
       ""},
      {"a colour split every three bytes",
       {"\033]1", "2;r", "gb:", "1/2", "/3\007", "5"},
       {ReplyKind::kCursorColour},
       -1,
       "rgb:1/2/3"},
      {"8-bit DCS, OSC and CSI",
       {"\2201$r4 q\234", "\23512;#abc\234", "\233?6c5"},
       {ReplyKind::kCursorStyle, ReplyKind::kCursorColour, ReplyKind::kDeviceAttributes},
       4,
       "#abc"},
      {"a DEL inside the device attributes",
       {"\033[?6\1772;22c5"},
       {ReplyKind::kDeviceAttributes},
       -1,
       ""},
      {"a key after an answer without its ST",
       {"\033P1$r2 q5", "\033[?6c"},
       {ReplyKind::kDeviceAttributes},
       -1,
       ""},
      {"a string longer than any key's sequence",
       {"\033]12;" + std::string(200, 'x') + "\007", "5"},
       {},
       -1,
       ""},
      {"a string beyond the longest answer",
       {huge.substr(0, 1500), huge.substr(1500) + "5"},
       {},
       -1,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoding d = DecodePieces(c.pieces, true);
    EXPECT_EQ(d.keys, std::vector<Keystroke>{Char('5')}) << "only the typed key";
    ASSERT_EQ(d.replies.size(), c.replies.size());
    for (size_t i = 0; i < c.replies.size(); ++i) {
      EXPECT_EQ(d.replies[i].kind, c.replies[i]);
      if (c.replies[i] == ReplyKind::kCursorStyle) {
        EXPECT_EQ(d.replies[i].cursor_style, c.cursor_style);
      }
      if (c.replies[i] == ReplyKind::kCursorColour) {
        EXPECT_EQ(d.colours[i], c.colour);
      }
    }
  }
  // Not expected (late, or the window closed by the device attributes first), an answer that
  // has begun beyond doubt is held whole all the same, in every form, and none of it is typed;
  // whether it is taken is the window's matter. A DEL inside is passed over.
  for (const std::vector<std::string>& pieces : std::vector<std::vector<std::string>>{
           {"\033P1$r2 ", "q\033\\"},
           {"\033[?64;", "1;2c"},
           {"\033]12;rgb:1/", "2/3\007"},
           {"\2201$r2", " q\234"},
           {"\233?6", "4c"},
           {"\23512;", "#abc\234"},
           {"\033P1$\177r2 q", "\033\\"},
           {"\033]12;rgb:1/2\177/3", "\007"},
           {"\033\177[?6", "4c"},
       }) {
    SCOPED_TRACE(Hex(pieces[0]));
    const Decoding late = DecodePieces(pieces, false);
    EXPECT_TRUE(late.keys.empty());
    EXPECT_EQ(late.replies.size(), 1u);
  }
}

// DELs before the first bytes of a string's body: nothing to tell an answer by yet, and no
// fault (the fuzz target found a read past such a body's end).
TEST(KeyDecoderReplies, DelsAtTheStartOfAStringAreNoFault) {
  KeyDecoderOptions expected;
  expected.answers_expected = true;
  for (const std::string input :
       {"\2201\177\177\177\17712", "\220\177\177\177\17712x", "\033P\177\177\177\1771$x",
        "\235\177\177\177\17712;x", "\033\177\177\177\177\177\177\177\177\177\177[?6c"}) {
    SCOPED_TRACE(Hex(input));
    for (const bool timed_out : {false, true}) {
      Decoded d{};
      EXPECT_NO_THROW(d = DecodeKey(input, timed_out, expected));
      EXPECT_LE(d.length, input.size());
      EXPECT_NO_THROW(d = DecodeKey(input, timed_out, {}));
      EXPECT_LE(d.length, input.size());
    }
  }
}

// A colour answer that never ends is broken off by the next answer, a control byte typed, or
// the window's end; the keys typed after it are kept where they cannot continue the colour's
// form. A hex digit that could continue it cannot be told from the answer and goes with it.
TEST(KeyDecoderReplies, KeysTypedAfterAnUnterminatedColourAreKept) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // while answers are expected
    bool window_ends;                 // then the window ends, with the escape timeout
    std::vector<Keystroke> keys;
  };
  const std::string da = "\033[?62;22c";
  const Case cases[] = {
      {"a point in the first channel", {"\033]12;rgb:00", ".", da}, false, {Char('.')}},
      {"a digit after the last channel",
       {"\033]12;rgb:0000/0000/0000", "5", da},
       false,
       {Char('5')}},
      {"a digit after four hex digits",
       {"\033]12;rgb:0000", "5/", da},
       false,
       {Char('5'), Char('/')}},
      {"a digit after 12 hex digits", {"\033]12;#000000000000", "5", da}, false, {Char('5')}},
      {"a digit before the colour", {"\033]12;", "5", da}, false, {Char('5')}},
      {"a minus within rgb:", {"\033]12;rg", "-1", da}, false, {Char('-'), Char('1')}},
      {"a slash where a digit must be", {"\033]12;rgb:1/", "/", da}, false, {Char('/')}},
      {"a slash after the third channel", {"\033]12;rgb:1/2/3", "/", da}, false, {Char('/')}},
      {"8-bit OSC and CSI", {"\23512;rgb:1", "x", "\233?6c"}, false, {Char('x')}},
      {"keys and Enter, no answer after",
       {"\033]12;rgb:0000/00", ".5\r"},
       false,
       {Char('.'), Char('5'), kEnter}},
      {"the window's end", {"\033]12;rgb:ab", "."}, true, {Char('.')}},
      {"a hex digit that continues the colour", {"\033]12;rgb:00", "5", da}, false, {}},
      {"a DEL inside the colour", {"\033]12;rgb:0\1770", ",", da}, false, {Char(',')}},
      {"an answer of another kind", {"\033]10;rgb:00", ".", da}, false, {}},
  };
  KeyDecoderOptions options;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Keystroke> keys;
    std::string pending;
    const auto decode = [&](bool timed_out) {
      while (!pending.empty()) {
        const Decoded d = DecodeKey(pending, timed_out, options);
        if (d.status == DecodeStatus::kNeedMore) break;
        if (d.status == DecodeStatus::kKeystroke) keys.push_back(d.keystroke);
        if (d.status == DecodeStatus::kReply) {
          EXPECT_EQ(d.reply.kind, ReplyKind::kDeviceAttributes) << "no colour taken";
        }
        pending.erase(d.kept, d.length - d.kept);
      }
    };
    options.answers_expected = true;
    for (const std::string& piece : c.pieces) {
      pending += piece;
      decode(false);
      decode(true);
    }
    options.answers_expected = false;
    if (c.window_ends) decode(true);
    EXPECT_TRUE(pending.empty()) << Hex(pending);
    EXPECT_EQ(keys, c.keys);
  }
}

// Only values the terminal can take back are answers: DECSCUSR's styles, and the colour forms
// the terminals answer in. Anything else is dropped, and the defaults are given back.
TEST(KeyDecoderReplies, OnlyValidValuesAreAnswers) {
  struct Case {
    std::string answer;
    bool taken;
  };
  const Case cases[] = {
      {"\033P1$r0 q\033\\", true},        {"\033P1$r6 q\033\\", true},
      {"\033P1$r7 q\033\\", false},       {"\033P1$r999 q\033\\", false},
      {"\033]12;rgb:f/ff/fff\007", true}, {"\033]12;rgb:ffff/0000/1234\007", true},
      {"\033]12;#123\007", true},         {"\033]12;#123456789abc\007", true},
      {"\033]12;#1234\007", false},       {"\033]12;#123456789abcdef\007", false},
      {"\033]12;#12g\007", false},        {"\033]12;rgb:12345/0/0\007", false},
      {"\033]12;rgb:1/2\007", false},     {"\033]12;rgb:1/2/3/4\007", false},
      {"\033]12;rgb:1//3\007", false},    {"\033]12;red\007", false},
      {"\033]12;red;?\007", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.answer));
    for (const bool expected : {false, true}) {
      KeyDecoderOptions options;
      options.answers_expected = expected;
      const Decoded d = DecodeKey(c.answer, false, options);
      EXPECT_EQ(d.length, c.answer.size());
      EXPECT_EQ(d.status, c.taken ? DecodeStatus::kReply : DecodeStatus::kIgnored);
    }
  }
}

}  // namespace
}  // namespace talvexor::platform
