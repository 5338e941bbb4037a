#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_terminal.h"

namespace talvexor {
namespace {

using testing::FakeTerminal;

/// A keyboard over a fake terminal, with a screen for the terminal to show.
struct KeyboardFixture {
  explicit KeyboardFixture(bool input_redirected = false)
      : terminal(input_redirected), keyboard(terminal, screen) {}
  FakeTerminal terminal;
  TextScreen screen{80, 25};
  Keyboard keyboard;
};

/// Takes one key by the poll (its KeyString's bytes) or by the wait for a keystroke (its
/// character) and adds it to `seen`; false once the input has ended.
bool TakeKey(Keyboard& keyboard, bool poll, std::string& seen) {
  if (poll) {
    const std::optional<KeyString> key = keyboard.Poll();
    if (key) seen += key->bytes();
    return key.has_value();
  }
  const std::optional<Keystroke> key = keyboard.WaitForKeystroke();
  if (key) seen += static_cast<char>(key->character);
  return key.has_value();
}

// A read of redirected input that has to wait shows the screen first (a pipe whose writer is
// slow must not leave the terminal blank); a read that does not wait draws nothing. The same
// for the poll and for the wait for a keystroke; the end of the input is the end of both.
TEST(KeyboardRedirected, ScreenShownBeforeEveryReadThatWaits) {
  for (const bool poll : {true, false}) {
    SCOPED_TRACE(poll ? "Poll" : "WaitForKeystroke");
    KeyboardFixture f(true);
    f.terminal.input = {'a', 'b', 'c', 'd'};
    f.terminal.input_arrived = 2;  // 'c' and 'd' each arrive after a wait
    std::string seen;
    std::vector<int> presents_at_reads;
    for (;;) {
      presents_at_reads.push_back(f.terminal.presents);
      if (!TakeKey(f.keyboard, poll, seen)) break;
    }
    EXPECT_EQ(seen, "abcd");
    EXPECT_EQ(presents_at_reads, (std::vector<int>{0, 0, 0, 1, 2}));
    EXPECT_EQ(f.terminal.presents_at_input_waits, (std::vector<int>{1, 2}));
  }
}

TEST(KeyboardWait, SkipsKeysWithoutCodeAndDeliversCtrlBreakAsCtrlC) {
  KeyboardFixture f;
  f.terminal.keys = {{0, 0x9B}, {0xFD, 0}, {0, 0}, {0xE0, 0x4B}, {'a', 0}};
  EXPECT_EQ(f.keyboard.WaitForKeystroke(), (Keystroke{0x03, 0}));
  EXPECT_EQ(f.keyboard.WaitForKeystroke(), (Keystroke{0, 0x4B}));
  EXPECT_EQ(f.keyboard.WaitForKeystroke(), (Keystroke{'a', 0}));
  EXPECT_FALSE(f.terminal.waited_past_script);
  EXPECT_EQ(f.keyboard.WaitForKeystroke(), std::nullopt);  // the keyboard has gone
  EXPECT_TRUE(f.terminal.waited_past_script);
}

// Redirected input typed into a line: LF, CR and CR LF each end it, and the byte 0xFD never
// arrives, as at the keyboard. The poll gives every byte as it is.
TEST(KeyboardWait, RedirectedInputEndsLinesAtLfCrOrCrLfAndDropsTheIgnoredByte) {
  const std::string input = "a\nb\xFD\r\nc\r\xFD";
  for (const bool poll : {false, true}) {
    SCOPED_TRACE(poll ? "Poll" : "WaitForKeystroke");
    KeyboardFixture f(true);
    for (char c : input) f.terminal.input.push_back(static_cast<uint8_t>(c));
    std::string seen;
    while (TakeKey(f.keyboard, poll, seen)) {
    }
    EXPECT_EQ(seen, poll ? input : std::string("a\rb\rc\r"));
  }
}

// The poll never waits at the keyboard: empty while nothing is waiting (and the screen is
// shown only by the idle wait), the keystroke's KeyString when one is, nothing once the
// keyboard has gone.
TEST(KeyboardPoll, EmptyUntilAKeyArrivesAndNothingOnceTheKeyboardIsGone) {
  KeyboardFixture f;
  EXPECT_EQ(f.keyboard.Poll(), KeyString());
  EXPECT_EQ(f.terminal.presents, 0);
  f.terminal.Press(0x3B);
  EXPECT_EQ(f.keyboard.Poll(), KeyString::Extended(0x3B));
  EXPECT_EQ(f.keyboard.Poll(), KeyString());
  f.keyboard.IdleUntilInput();
  EXPECT_EQ(f.terminal.presents, 1);
  EXPECT_TRUE(f.terminal.waited_past_script);
  EXPECT_EQ(f.keyboard.Poll(), std::nullopt);
}

// With standard input redirected, nothing is ever typed ahead and the idle wait returns at
// once: the poll itself waits for the next byte.
TEST(KeyboardPoll, RedirectedInputHasNoTypeAheadAndNoIdleWait) {
  KeyboardFixture f(true);
  f.terminal.Press(0x3B);  // keys of the keyboard are never read
  f.terminal.input = {'7'};
  EXPECT_FALSE(f.keyboard.KeystrokeWaiting());
  f.keyboard.IdleUntilInput();
  EXPECT_EQ(f.terminal.presents, 0);
  EXPECT_FALSE(f.terminal.waited_past_script);
  EXPECT_EQ(f.keyboard.Poll(), KeyString::Character('7'));
  EXPECT_EQ(f.keyboard.Poll(), std::nullopt);
  EXPECT_EQ(f.terminal.keys.size(), 1u);
}

// At the menu, Esc and then 1, 2 or 3 typed at the keyboard is the function key: the Esc is
// given as it is and the digit as F1, F2 or F3. Anything between them, or a digit without the
// Esc, is itself; so is every key of a plain poll, and every byte of redirected input.
TEST(KeyboardPollMenu, EscapeAndADigitAreAFunctionKey) {
  constexpr Keystroke kEscape{0x1B, scan::kEsc};
  const KeyString esc = KeyString::Character(0x1B);
  const KeyString f1 = KeyString::Extended(scan::kF1);
  const KeyString f2 = KeyString::Extended(scan::kF2);
  const KeyString f3 = KeyString::Extended(scan::kF3);
  const auto ch = [](char c) { return KeyString::Character(static_cast<uint8_t>(c)); };
  struct Case {
    const char* name;
    std::vector<Keystroke> keys;
    std::vector<KeyString> menu;
  };
  const auto key = [](char c) { return Keystroke{static_cast<uint8_t>(c), 0}; };
  const Case cases[] = {
      {"Esc 1, Esc 2, Esc 3",
       {kEscape, key('1'), kEscape, key('2'), kEscape, key('3')},
       {esc, f1, esc, f2, esc, f3}},
      {"digits alone", {key('1'), key('2'), key('3')}, {ch('1'), ch('2'), ch('3')}},
      {"Esc 4 and Esc 0 are no function keys",
       {kEscape, key('4'), kEscape, key('0')},
       {esc, ch('4'), esc, ch('0')}},
      {"a key between", {kEscape, key('x'), key('1')}, {esc, ch('x'), ch('1')}},
      {"Esc Esc 1", {kEscape, kEscape, key('1')}, {esc, esc, f1}},
      {"the digit counts once", {kEscape, key('1'), key('1')}, {esc, f1, ch('1')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyboardFixture menu;
    KeyboardFixture plain;
    for (const Keystroke& k : c.keys) {
      menu.terminal.keys.push_back(k);
      plain.terminal.keys.push_back(k);
    }
    for (size_t i = 0; i < c.menu.size(); ++i) {
      EXPECT_EQ(menu.keyboard.PollMenu(), c.menu[i]) << i;
      const KeyString typed = KeyStringOf(c.keys[i]);
      EXPECT_EQ(plain.keyboard.Poll(), typed) << i;
    }
  }

  // The digit typed a while after the Esc, the polls finding nothing in between.
  KeyboardFixture later;
  later.terminal.keys = {kEscape};
  EXPECT_EQ(later.keyboard.PollMenu(), esc);
  EXPECT_EQ(later.keyboard.PollMenu(), KeyString());
  EXPECT_EQ(later.keyboard.PollMenu(), KeyString());
  later.terminal.keys = {key('2')};
  EXPECT_EQ(later.keyboard.PollMenu(), f2);

  // An Esc taken by another read (a hold's plain poll, the line editor) opens nothing.
  KeyboardFixture f;
  f.terminal.keys = {kEscape, key('1'), kEscape, key('x'), key('2')};
  EXPECT_EQ(f.keyboard.Poll(), esc);
  EXPECT_EQ(f.keyboard.PollMenu(), ch('1'));
  EXPECT_EQ(f.keyboard.PollMenu(), esc);
  EXPECT_EQ(f.keyboard.WaitForKeystroke(), key('x'));
  EXPECT_EQ(f.keyboard.PollMenu(), ch('2'));

  KeyboardFixture redirected(true);
  for (char c : std::string("\x1b"
                            "1\x1b"
                            "2"))
    redirected.terminal.input.push_back(static_cast<uint8_t>(c));
  for (const KeyString& expected : {esc, ch('1'), esc, ch('2')}) {
    EXPECT_EQ(redirected.keyboard.PollMenu(), expected);
  }
}

}  // namespace
}  // namespace talvexor
