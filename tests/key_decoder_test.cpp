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
  for (unsigned char c : bytes) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02x ", c);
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
      {"Ctrl+J, the grey Enter in tmux", "\n", Char(0x0A)},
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
                    std::string(1, static_cast<char>(c)), Char(c)});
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
    EXPECT_EQ(d.keystroke, Char(c));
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
      {0x00, "\177", kBackspace},      // no erase character set: DEL is
                                       // Backspace
      {0x7F, "\033\177", Code(0x0E)},  // Alt+Backspace
      {0x08, "\033\010", Code(0x0E)},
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
      {"Shift", 2, &kShiftF},        {"Alt", 3, &kAltF},         {"Shift+Alt", 4, &kAltF},
      {"Ctrl", 5, &kCtrlF},          {"Ctrl+Shift", 6, &kCtrlF}, {"Ctrl+Alt", 7, &kAltF},
      {"Ctrl+Shift+Alt", 8, &kAltF}, {"Meta", 9, &kAltF},
  };
  for (int n = 0; n < 12; ++n) {
    const std::string f = "F" + std::to_string(n + 1);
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
    add("rxvt Alt+" + f, "\033\033[" + code + "~", kAltF[n]);
    add("rxvt Alt+Ctrl+" + f, "\033\033[" + code + "^", kAltF[n]);
    add("rxvt Shift " + f + " with $", "\033[" + code + "$", kShiftF[n]);
    add("rxvt Ctrl+Shift " + f + " with @", "\033[" + code + "@", kCtrlF[n]);
  }
  // Shift+F3..Shift+F10 on rxvt and the Linux console (their F13 to F20).
  const std::array<int, 8> shifted = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i) {
    const std::string f = "F" + std::to_string(i + 3);
    const std::string code = std::to_string(shifted[i]);
    add("rxvt/Linux Shift+" + f, "\033[" + code + "~", kShiftF[i + 2]);
    add("rxvt Ctrl+Shift+" + f, "\033[" + code + "^", kCtrlF[i + 2]);
  }
  add("rxvt Shift+F11", "\033[23$", kShiftF[10]);
  add("rxvt Shift+F12", "\033[24$", kShiftF[11]);
  // The Linux console: F1..F5 as ESC [ [ A..E, F6..F12 as the tilde forms.
  for (int n = 0; n < 5; ++n) {
    const char letter = static_cast<char>('A' + n);
    add("Linux F" + std::to_string(n + 1), std::string("\033[[") + letter, kF[n]);
    add("Linux Alt+F" + std::to_string(n + 1), std::string("\033\033[[") + letter, kAltF[n]);
  }
  // Alt as an ESC before the SS3 form (tmux and screen with some outer terminals).
  add("ESC-prefixed Alt+F1", "\033\033OP", kAltF[0]);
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
      {"Ctrl+Ins", "\033[2;5~"},      {"rxvt Alt+Up", "\033\033[A"},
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
// Alt with a letter or a digit: ESC and the key.

std::vector<Row> AltKeyRows() {
  std::vector<Row> rows;
  auto add = [&](char c, uint8_t scan) {
    rows.push_back({std::string("Alt+") + c, std::string("\033") + c, Code(scan)});
  };
  // The letter keys' scan codes by keyboard row: Q..P, A..L, Z..M.
  const std::pair<const char*, uint8_t> keyboard_rows[] = {
      {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  for (const auto& [letters, first] : keyboard_rows) {
    for (int i = 0; letters[i] != '\0'; ++i) {
      add(letters[i], static_cast<uint8_t>(first + i));
      add(static_cast<char>(letters[i] - 'a' + 'A'), static_cast<uint8_t>(first + i));
    }
  }
  const char* digits = "1234567890-=";
  for (int i = 0; i < 12; ++i) add(digits[i], static_cast<uint8_t>(120 + i));
  rows.push_back({"Alt+Esc", "\033\033", Code(0x01)});
  rows.push_back({"Alt+Enter", "\033\r", Code(0x1C)});
  rows.push_back({"Alt+Tab", "\033\t", Code(0xA5)});
  return rows;
}

TEST(KeyDecoderAlt, LettersAndDigits) {
  for (const Row& row : AltKeyRows()) {
    SCOPED_TRACE(::testing::Message() << row.key << ": " << Hex(row.bytes));
    // ESC O (Alt+Shift+O) and ESC ESC (Alt+Esc) could still become a sequence: they need the
    // timeout. Everything else is decoded at once.
    const bool introducer = row.bytes == "\033O" || row.bytes == "\033\033";
    if (introducer) {
      EXPECT_EQ(DecodeKey(row.bytes, false, {}).status, DecodeStatus::kNeedMore);
    }
    const Decoded d = DecodeKey(row.bytes, introducer, {});
    ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
    EXPECT_EQ(d.length, row.bytes.size());
    EXPECT_EQ(d.keystroke, row.expected);
  }
}

// Alt with a letter reaches the line editor as the bell key it is, never as a typed letter.
TEST(KeyDecoderAlt, AltLetterIsAKeyCodeNotACharacter) {
  const Decoded d = DecodeKey("\033x", false, {});
  ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
  EXPECT_EQ(KeyStringOf(d.keystroke), KeyString::Extended(0x2D));
}

// Alt with a key that has no Alt code, or with a character beyond ASCII, is consumed whole.
TEST(KeyDecoderAlt, AltWithOtherCharactersIsConsumed) {
  for (const std::string bytes : {"\033 ", "\033!", "\033\303\251", "\033\342\226\221"}) {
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

// ESC before a whole sequence is Alt with that key.
TEST(KeyDecoderEscape, EscapeBeforeASequenceIsAlt) {
  // Escape pressed, then Up: two ESCs, then the rest of the sequence.
  const std::string bytes = "\033\033[A";
  const Decoded d = DecodeKey(bytes, false, {});
  ASSERT_EQ(d.status, DecodeStatus::kKeystroke);
  EXPECT_EQ(d.length, bytes.size());
  // The keyboard cannot tell Escape-then-Up from Alt+Up here; either way it has no KeyString.
  EXPECT_TRUE(KeyStringOf(d.keystroke).empty());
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

// What a prefix stands for once nothing more has come: ESC is Escape, ESC ESC is Alt+Esc,
// ESC [ and ESC O are Alt+[ and Alt+O; anything longer is dropped whole.
TEST(KeyDecoderIncomplete, TimeoutResolvesEveryPrefix) {
  for (const std::string& form : AllMultiByteForms()) {
    for (size_t n = 1; n < form.size(); ++n) {
      const std::string prefix = form.substr(0, n);
      SCOPED_TRACE(::testing::Message() << Hex(prefix) << "of " << Hex(form));
      const Decoded d = DecodeKey(prefix, true, {});
      ASSERT_NE(d.status, DecodeStatus::kNeedMore);
      if (prefix == "\033") {
        EXPECT_EQ(d.keystroke, kEscape);
        EXPECT_EQ(d.length, 1u);
      } else if (prefix == "\033\033" || prefix == "\033\033[" || prefix == "\033\033O") {
        // Alt+Esc; a '[' or 'O' after it is a key of its own.
        EXPECT_EQ(d.status, DecodeStatus::kKeystroke);
        EXPECT_EQ(d.keystroke, Code(0x01));
        EXPECT_EQ(d.length, 2u);
      } else if (prefix == "\033[") {
        EXPECT_EQ(d.status, DecodeStatus::kKeystroke);
        EXPECT_EQ(d.keystroke, Code(0x1A));
        EXPECT_EQ(d.length, 2u);
      } else if (prefix == "\033O") {
        EXPECT_EQ(d.status, DecodeStatus::kKeystroke);
        EXPECT_EQ(d.keystroke, Code(0x18));
        EXPECT_EQ(d.length, 2u);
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
      {"device attributes", "\033[?1;2c"},
      {"SGR mouse", "\033[<0;10;5M"},
      {"X10 mouse", "\033[M !!"},
      {"CSI u key", "\033[97;5u"},
      {"mode report", "\033[1;2$y"},
      {"unknown tilde code", "\033[99~"},
      {"three numbers", "\033[5;5;5~"},
      {"modifier out of range", "\033[1;99A"},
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
  // ESC [ before a byte that starts no sequence is Alt+[.
  const Decoded alt = DecodeKey("\033[\001", false, {});
  EXPECT_EQ(alt.status, DecodeStatus::kKeystroke);
  EXPECT_EQ(alt.keystroke, Code(0x1A));
  EXPECT_EQ(alt.length, 2u);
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
  for (const std::string& full : {waiting + "1", "\033[?" + std::string(kMaxSequenceLength, ' '),
                                  "\033O" + std::string(kMaxSequenceLength - 2, '1')}) {
    SCOPED_TRACE(Hex(full.substr(0, 4)));
    d = DecodeKey(full, false, {});
    EXPECT_EQ(d.status, DecodeStatus::kIgnored);
    EXPECT_EQ(d.length, kMaxSequenceLength);
  }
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
      {"8-bit SS3 F1", "\217P", Code(0x3B)}, {"ESC-prefixed Alt+x", "\033x", Code(0x2D)},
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

}  // namespace
}  // namespace talvexor::platform
