#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_terminal.h"

namespace talvexor {
namespace {

using testing::FakeTerminal;

// --- Keystroke scripts --------------------------------------------------------------------

constexpr Keystroke Scan(uint8_t code) {
  return Keystroke{0, code};
}
constexpr Keystroke Char(uint8_t c) {
  return Keystroke{c, 0};
}

constexpr Keystroke kEnter{0x0D, 0x1C};
constexpr Keystroke kBackspace{0x08, 0x0E};
constexpr Keystroke kEsc{0x1B, 0x01};
constexpr Keystroke kTab{0x09, 0x0F};
constexpr Keystroke kCtrlC{0x03, 0x2E};
constexpr Keystroke kCtrlT{0x14, 0x14};
constexpr Keystroke kCtrlBreak{0, 0};
constexpr Keystroke kLeft = Scan(scan::kLeft);
constexpr Keystroke kRight = Scan(scan::kRight);
constexpr Keystroke kHome = Scan(scan::kHome);
constexpr Keystroke kEnd = Scan(scan::kEnd);
constexpr Keystroke kIns = Scan(scan::kIns);
constexpr Keystroke kDel = Scan(scan::kDel);
constexpr Keystroke kCtrlLeft = Scan(scan::kCtrlLeft);
constexpr Keystroke kCtrlRight = Scan(scan::kCtrlRight);

/// A piece of a script: the characters of a text, or one keystroke.
struct Piece {
  Piece(const char* text) : Piece(std::string_view(text)) {}
  Piece(std::string_view text) {
    for (char c : text) keys.push_back(Char(static_cast<uint8_t>(c)));
  }
  Piece(const std::string& text) : Piece(std::string_view(text)) {}
  Piece(Keystroke k) : keys{k} {}
  std::vector<Keystroke> keys;
};

std::vector<Keystroke> Script(std::initializer_list<Piece> pieces) {
  std::vector<Keystroke> keys;
  for (const Piece& p : pieces) keys.insert(keys.end(), p.keys.begin(), p.keys.end());
  return keys;
}

// --- Fixture ------------------------------------------------------------------------------

/// What the terminal was asked to show while a keystroke was awaited.
struct Shot {
  int row;
  int column;
  CursorShape shape;
  uint64_t bells;
  std::string row_text;  // the cursor's row, trailing blanks removed
  size_t output_size;    // bytes written to standard output so far
};

/// A fake terminal that records every presented screen, and the model's screen each time a
/// keystroke is taken (`reads`, once `model` is set). Unless `typed_ahead` is set, no keystroke
/// is ever waiting when the editor looks, as when a person types slowly.
class RecordingTerminal : public FakeTerminal {
 public:
  using FakeTerminal::FakeTerminal;
  bool typed_ahead = false;
  const TextScreen* model = nullptr;
  std::vector<Shot> shots;
  std::vector<Shot> reads;

  void Present(const TextScreen& s) override {
    FakeTerminal::Present(s);
    shots.push_back(ShotOf(s));
  }
  std::optional<Keystroke> ReadKeystroke() override {
    if (model != nullptr) reads.push_back(ShotOf(*model));
    return FakeTerminal::ReadKeystroke();
  }
  bool KeystrokeWaiting() override { return typed_ahead && FakeTerminal::KeystrokeWaiting(); }

 private:
  Shot ShotOf(const TextScreen& s) const {
    const int row = s.cursor_row() >= 1 && s.cursor_row() <= s.height() ? s.cursor_row() : 1;
    return Shot{s.cursor_row(), s.cursor_column(), s.cursor_shape(),
                s.bell_count(), s.RowText(row),    output.size()};
  }
};

/// A console with the editor's cursor at (row, column) of an 80 by 25 screen (or another).
struct Editor {
  explicit Editor(int row = 5, int column = 10, bool output_redirected = false, int width = 80,
                  int height = 25)
      : terminal(false, output_redirected),
        console(terminal, TextScreen(width, height)),
        start_row(row),
        start_column(column) {
    testing::ScreenOf(console).PlaceCursor(row, column);
  }

  /// Types the script and then Enter; returns what EditLine returned.
  std::string Edit(const std::vector<Keystroke>& keys) {
    for (const Keystroke& k : keys) terminal.keys.push_back(k);
    terminal.keys.push_back(kEnter);
    return Line();
  }

  /// The line that EditLine returns, which must have ended with Enter.
  std::string Line() {
    EditedLine line = EditLine(testing::ScreenOf(console), testing::KeyboardOf(console));
    EXPECT_EQ(line.ending, LineEnding::kEnter);
    return line.text;
  }

  /// The byte position that a shot's cursor shows, counted from the start cell.
  int Position(const Shot& shot) const {
    const int width = testing::ScreenOf(console).width();
    return (shot.row - start_row) * width + (shot.column - start_column);
  }
  const Shot& Last() const { return terminal.shots.back(); }
  const TextScreen& screen() const { return testing::ScreenOf(console); }
  /// The cells of `row` from `column` on, `n` of them.
  std::string Cells(int row, int column, size_t n) const {
    return screen().RowBytes(row).substr(static_cast<size_t>(column - 1), n);
  }

  RecordingTerminal terminal;
  Console console;
  int start_row;
  int start_column;
};

std::string Repeat(char c, size_t n) {
  return std::string(n, c);
}

// --- The key table ------------------------------------------------------------------------

// One row of the key table: a script, then the key, then Enter. What counts is the text that
// comes back, the cursor and its shape while Enter is awaited, and the bells.
struct KeyCase {
  const char* name;
  std::vector<Keystroke> before;
  Keystroke key;
  std::string text;
  int cursor;
  CursorShape shape;
  uint64_t bells = 0;
};

constexpr CursorShape kOverwrite = CursorShape::kUnderline;
constexpr CursorShape kInsert = CursorShape::kLowerHalf;

TEST(EditLineKeys, KeyTableRows) {
  const KeyCase cases[] = {
      {"Backspace deletes before the cursor", Script({"abc"}), kBackspace, "ab", 2, kOverwrite},
      {"Backspace inside the text", Script({"abcd", kLeft, kLeft}), kBackspace, "acd", 1,
       kOverwrite},
      {"Backspace at 0 deletes under the cursor", Script({"123", kHome}), kBackspace, "23", 0,
       kOverwrite},
      {"Backspace on the empty text", Script({}), kBackspace, "", 0, kOverwrite},
      {"Ctrl+H is Backspace", Script({"abc", kIns}), Keystroke{0x08, 0x23}, "ab", 2, kInsert},
      {"Backspace keeps insert mode", Script({"ab", kIns}), kBackspace, "a", 1, kInsert},

      {"Del deletes under the cursor", Script({"abc", kHome}), kDel, "bc", 0, kOverwrite},
      {"Del at the end does nothing", Script({"abc"}), kDel, "abc", 3, kOverwrite},
      {"Del keeps insert mode", Script({"abc", kLeft, kIns}), kDel, "ab", 2, kInsert},

      {"Left", Script({"abc"}), kLeft, "abc", 2, kOverwrite},
      {"Left at 0 does nothing, no bell", Script({"abc", kHome}), kLeft, "abc", 0, kOverwrite},
      {"Ctrl+] is Left", Script({"abc", kIns}), Char(0x1D), "abc", 2, kOverwrite},
      {"Left ends insert mode", Script({"abc", kIns}), kLeft, "abc", 2, kOverwrite},

      {"Right", Script({"abc", kHome}), kRight, "abc", 1, kOverwrite},
      {"Right at the end types a blank", Script({"abc"}), kRight, "abc ", 4, kOverwrite},
      {"Ctrl+\\ is Right", Script({"abc", kHome, kIns}), Char(0x1C), "abc", 1, kOverwrite},
      {"Right ends insert mode", Script({"abc", kHome, kIns}), kRight, "abc", 1, kOverwrite},
      {"Right at the end in insert mode", Script({"abc", kIns}), kRight, "abc ", 4, kOverwrite},

      {"Home", Script({"abc"}), kHome, "abc", 0, kOverwrite},
      {"Ctrl+K is Home", Script({"abc", kIns}), Char(0x0B), "abc", 0, kOverwrite},
      {"Home ends insert mode", Script({"abc", kIns}), kHome, "abc", 0, kOverwrite},
      {"End", Script({"abc", kHome}), kEnd, "abc", 3, kOverwrite},
      {"Ctrl+N is End", Script({"abc", kHome, kIns}), Char(0x0E), "abc", 3, kOverwrite},
      {"End ends insert mode", Script({"abc", kHome, kIns}), kEnd, "abc", 3, kOverwrite},

      {"Ctrl+Left", Script({"12 ab"}), kCtrlLeft, "12 ab", 3, kOverwrite},
      {"Ctrl+B is Ctrl+Left", Script({"12 ab", kIns}), Char(0x02), "12 ab", 3, kOverwrite},
      {"Ctrl+Left ends insert mode", Script({"12 ab", kIns}), kCtrlLeft, "12 ab", 3, kOverwrite},
      {"Ctrl+Right", Script({"12 ab", kHome}), kCtrlRight, "12 ab", 3, kOverwrite},
      {"Ctrl+F is Ctrl+Right", Script({"12 ab", kHome, kIns}), Char(0x06), "12 ab", 3, kOverwrite},
      {"Ctrl+Right ends insert mode", Script({"12 ab", kHome, kIns}), kCtrlRight, "12 ab", 3,
       kOverwrite},

      {"Ctrl+End deletes to the end", Script({"abcd", kHome, kRight}), Scan(scan::kCtrlEnd), "a", 1,
       kOverwrite},
      {"Ctrl+E is Ctrl+End", Script({"abcd", kHome, kRight, kIns}), Char(0x05), "a", 1, kOverwrite},
      {"Ctrl+End at the end", Script({"abcd"}), Scan(scan::kCtrlEnd), "abcd", 4, kOverwrite},
      {"Ctrl+End ends insert mode", Script({"abcd", kLeft, kIns}), Scan(scan::kCtrlEnd), "abc", 3,
       kOverwrite},

      {"Esc deletes the whole text", Script({"abc", kLeft}), kEsc, "", 0, kOverwrite},
      {"Ctrl+U is Esc", Script({"abc", kLeft, kIns}), Char(0x15), "", 0, kOverwrite},
      {"Esc ends insert mode", Script({"abc", kIns}), kEsc, "", 0, kOverwrite},

      {"Tab at 0 gives eight blanks", Script({}), kTab, Repeat(' ', 8), 8, kOverwrite},
      {"Tab at 5 gives three", Script({"12345"}), kTab, "12345   ", 8, kOverwrite},
      {"Tab at 8 gives eight", Script({"12345678"}), kTab, "12345678" + Repeat(' ', 8), 16,
       kOverwrite},
      {"Tab overwrites", Script({"abcdefghij", kHome}), kTab, "        ij", 8, kOverwrite},
      {"Tab inserts and keeps insert mode", Script({"ab", kHome, kIns}), kTab, "        ab", 8,
       kInsert},
      {"Ctrl+I is Tab", Script({"ab", kIns}), Char(0x09), "ab      ", 8, kInsert},

      {"Ins switches insert mode on", Script({"abc", kHome}), kIns, "abc", 0, kInsert},
      {"Ins switches it off again", Script({"abc", kHome, kIns}), kIns, "abc", 0, kOverwrite},
      {"Ctrl+R is Ins", Script({"abc", kHome}), Char(0x12), "abc", 0, kInsert},
      {"Ctrl+R switches back", Script({"abc", kHome, kIns}), Char(0x12), "abc", 0, kOverwrite},

      {"Ctrl+J does nothing and ends insert mode", Script({"abc", kLeft, kIns}), Char(0x0A), "abc",
       2, kOverwrite},
      {"Ctrl+Enter does nothing", Script({"abc", kLeft, kIns}), Keystroke{0x0A, 0x1C}, "abc", 2,
       kOverwrite},

      {"Ctrl+T keeps the text, the cursor and insert mode", Script({"abc", kLeft, kIns}), kCtrlT,
       "abc", 2, kInsert},

      {"a character overwrites", Script({"ab", kHome}), Char('x'), "xb", 1, kOverwrite},
      {"a character is inserted in insert mode", Script({"ab", kHome, kIns}), Char('x'), "xab", 1,
       kInsert},
      {"a character lengthens the text at its end", Script({"ab"}), Char('x'), "abx", 3,
       kOverwrite},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    std::vector<Keystroke> keys = c.before;
    keys.push_back(c.key);
    EXPECT_EQ(e.Edit(keys), c.text);
    EXPECT_EQ(e.Position(e.Last()), c.cursor);
    EXPECT_EQ(e.Last().shape, c.shape);
    EXPECT_EQ(e.screen().bell_count(), c.bells);
    // The cells show the text from the start cell, and nothing after it.
    EXPECT_EQ(e.Cells(5, 10, c.text.size() + 1), c.text + " ");
    // Enter leaves the cursor where it was, hidden.
    EXPECT_EQ(e.screen().cursor_row(), e.Last().row);
    EXPECT_EQ(e.screen().cursor_column(), e.Last().column);
    EXPECT_EQ(e.screen().cursor_shape(), CursorShape::kHidden);
  }
}

TEST(EditLineKeys, EnterAndCtrlMEndTheLineWhereTheCursorIs) {
  for (const Keystroke enter : {kEnter, Keystroke{0x0D, 0x32}, Keystroke{0x0D, 0xE0}}) {
    SCOPED_TRACE(static_cast<int>(enter.scan));
    Editor e(17, 46);
    for (const Keystroke& k : Script({"12,5", kLeft, kLeft, kIns, enter, "99"})) {
      e.terminal.keys.push_back(k);
    }
    EXPECT_EQ(e.Line(), "12,5");
    EXPECT_EQ(e.screen().cursor_row(), 17);
    EXPECT_EQ(e.screen().cursor_column(), 48);
    EXPECT_EQ(e.screen().cursor_shape(), CursorShape::kHidden);
    EXPECT_EQ(e.terminal.keys.size(), 2u);  // the keys after Enter are left for the caller
  }
}

// Keys that only sound the bell: the text, the cursor and insert mode stay.
TEST(EditLineKeys, BellKeys) {
  std::vector<Keystroke> keys = {
      Scan(scan::kUp),
      Scan(scan::kDown),
      Scan(scan::kCtrlHome),
      Scan(scan::kCtrlPgDn),
      Char(0x07),
      Char(0x0C),
      Char(0x1E),
      Char(0x1F),
      Scan(scan::kPgUp),
      Scan(scan::kPgDn),
      Scan(scan::kShiftTab),
      Scan(scan::kCtrl2),
      Scan(scan::kCtrlPrtSc),
      Scan(scan::kCtrlPgUp),
  };
  for (uint8_t s = 120; s <= 131; ++s) keys.push_back(Scan(s));    // Alt+1..Alt+0, -, =
  for (uint8_t s = 0x54; s <= 0x71; ++s) keys.push_back(Scan(s));  // F1..F10 + Shift/Ctrl/Alt
  for (uint8_t s = 0x87; s <= 0x8C; ++s) keys.push_back(Scan(s));  // F11, F12 + Shift/Ctrl/Alt
  const char* alt_rows[] = {"\x10\x19", "\x1E\x26", "\x2C\x32"};   // Alt with a letter
  for (const char* r : alt_rows) {
    for (int s = r[0]; s <= r[1]; ++s) keys.push_back(Scan(static_cast<uint8_t>(s)));
  }
  for (const Keystroke& key : keys) {
    SCOPED_TRACE(::testing::Message()
                 << "character " << int{key.character} << " scan " << int{key.scan});
    Editor e;
    EXPECT_EQ(e.Edit(Script({"abc", kLeft, kIns, key})), "abc");
    EXPECT_EQ(e.screen().bell_count(), 1u);
    EXPECT_EQ(e.Position(e.Last()), 2);
    EXPECT_EQ(e.Last().shape, kInsert);
  }
}

// Keys that do nothing at all: no bell, and insert mode stays.
TEST(EditLineKeys, KeysWithoutAFunction) {
  std::vector<Keystroke> keys;
  for (uint8_t s = scan::kF1; s <= scan::kF10; ++s) keys.push_back(Scan(s));
  keys.push_back(Scan(scan::kF11));
  keys.push_back(Scan(scan::kF12));
  // Keys without a character and without a code: Alt+Esc, Alt+Backspace, keypad 5, unknown.
  for (const uint8_t s : std::initializer_list<uint8_t>{0x01, 0x0E, 0x4C, 0xA5})
    keys.push_back(Scan(s));
  keys.push_back(Char(0xFD));  // typed as a code on the keypad; never arrives
  for (const Keystroke& key : keys) {
    SCOPED_TRACE(::testing::Message()
                 << "character " << int{key.character} << " scan " << int{key.scan});
    Editor e;
    EXPECT_EQ(e.Edit(Script({"abc", kLeft, kIns, key})), "abc");
    EXPECT_EQ(e.screen().bell_count(), 0u);
    EXPECT_EQ(e.Position(e.Last()), 2);
    EXPECT_EQ(e.Last().shape, kInsert);
  }
}

// Every character that the table types goes into the text and shows as its own glyph:
// 0x20..0xFF with 0x7F, and the control bytes of Ctrl+A, D, O, P, Q, S and V to Z.
TEST(EditLineKeys, TypedCharactersShowAsTheirGlyphs) {
  std::vector<uint8_t> typed = {0x01, 0x04, 0x0F, 0x10, 0x11, 0x13, 0x16, 0x17, 0x18, 0x19, 0x1A};
  for (int c = 0x20; c <= 0xFF; ++c) {
    // 0xFD is dropped; 0xE0 and 0xF0 are the prefixes of the grey keys.
    if (c != 0xFD && c != 0xE0 && c != 0xF0) typed.push_back(static_cast<uint8_t>(c));
  }
  for (const uint8_t c : typed) {
    SCOPED_TRACE(int{c});
    Editor e;
    const std::string expected = std::string("1") + static_cast<char>(c) + "2";
    EXPECT_EQ(e.Edit(Script({"1", Char(c), "2"})), expected);
    EXPECT_EQ(e.screen().at(5, 11).glyph, c);
    EXPECT_EQ(e.screen().bell_count(), 0u);
    EXPECT_EQ(e.screen().cursor_column(), 13);
    EXPECT_EQ(e.screen().cursor_row(), 5);
  }
}

TEST(EditLineKeys, GreyKeysActAsTheKeypadKeys) {
  Editor e;
  // Grey Home, then grey Del, then grey Right: prefix 0xE0 with the keypad's scan codes.
  const auto grey = [](uint8_t s) { return Keystroke{0xE0, s}; };
  EXPECT_EQ(e.Edit(Script({"abc", grey(scan::kHome), grey(scan::kDel), grey(scan::kRight), "x"})),
            "bx");
}

// Ctrl+Right on 12·ab,cd stops at 3, 6 and 8; Ctrl+Left from the end at 6, 3 and 0.
TEST(EditLineKeys, WordMoves) {
  struct Case {
    std::vector<Keystroke> keys;
    std::vector<int> stops;
  };
  const Case cases[] = {
      {Script({"12 ab,cd", kHome, kCtrlRight, kCtrlRight, kCtrlRight, kCtrlRight}), {3, 6, 8, 8}},
      {Script({"12 ab,cd", kCtrlLeft, kCtrlLeft, kCtrlLeft, kCtrlLeft}), {6, 3, 0, 0}},
      {Script({"12 ab,cd", kHome, Char(0x06), Char(0x06), Char(0x06)}), {3, 6, 8}},
      {Script({"12 ab,cd", Char(0x02), Char(0x02), Char(0x02)}), {6, 3, 0}},
      // From inside a word: Ctrl+Left to its first byte, Ctrl+Right past it.
      {Script({"abc def", kLeft, kLeft, kCtrlLeft}), {4}},
      {Script({"abc def", kHome, kRight, kCtrlRight}), {4}},
      // Only ASCII letters and digits make words; 0x82 separates like a comma.
      {Script({"ab\x82Z9", kCtrlLeft, kCtrlLeft}), {3, 0}},
      // Trailing separators: Ctrl+Right goes to the end, Ctrl+Left skips them first.
      {Script({"ab ,;", kHome, kCtrlRight}), {5}},
      {Script({"ab ,;", kCtrlLeft}), {0}},
  };
  for (const Case& c : cases) {
    Editor e;
    const std::string text = e.Edit(c.keys);
    SCOPED_TRACE(text);
    const std::vector<Shot>& shots = e.terminal.shots;
    // The last stops.size() shots were taken after the word moves (the last one awaits Enter).
    ASSERT_GE(shots.size(), c.stops.size());
    for (size_t i = 0; i < c.stops.size(); ++i) {
      EXPECT_EQ(e.Position(shots[shots.size() - c.stops.size() + i]), c.stops[i]) << "move " << i;
    }
  }
}

TEST(EditLineKeys, InsertModeIsOffAtTheStartOfEveryCall) {
  Editor e;
  EXPECT_EQ(e.Edit(Script({"ab", kHome, kIns, "x"})), "xab");
  testing::ScreenOf(e.console).PlaceCursor(6, 10);
  e.terminal.shots.clear();
  e.start_row = 6;
  EXPECT_EQ(e.Edit(Script({"cd", kHome, "y"})), "yd");
  EXPECT_EQ(e.terminal.shots.front().shape, kOverwrite);
}

// --- The 255-byte limit -------------------------------------------------------------------

TEST(EditLineLimit, TheByteAfter255SoundsTheBellAndIsNotStored) {
  Editor e(1, 1);
  const std::string full = Repeat('a', 255);
  EXPECT_EQ(e.Edit(Script({full, "b"})), full);
  EXPECT_EQ(e.screen().bell_count(), 1u);
  // The 256th cell stays blank and the cursor waits on it.
  EXPECT_EQ(e.screen().at(4, 16).glyph, ' ');
  EXPECT_EQ(e.Position(e.Last()), 255);

  Editor again(1, 1);
  EXPECT_EQ(again.Edit(Script({full, "b", kBackspace, "c"})), Repeat('a', 254) + "c");
  EXPECT_EQ(again.screen().bell_count(), 1u);
}

TEST(EditLineLimit, OverwriteInsideAFullTextUntilTheEnd) {
  Editor e(1, 1);
  const std::string full = Repeat('a', 255);
  std::vector<Keystroke> keys = Script({full, kHome});
  for (int i = 0; i < 250; ++i) keys.push_back(kRight);
  // Five bytes replace the last five without a bell; the sixth would pass the end.
  const std::vector<Keystroke> typing = Script({"vwxyz", "!"});
  keys.insert(keys.end(), typing.begin(), typing.end());
  EXPECT_EQ(e.Edit(keys), Repeat('a', 250) + "vwxyz");
  EXPECT_EQ(e.screen().bell_count(), 1u);
  EXPECT_EQ(e.Position(e.Last()), 255);
}

TEST(EditLineLimit, InsertIntoAFullTextAlwaysSoundsTheBell) {
  Editor e(1, 1);
  const std::string full = Repeat('a', 255);
  EXPECT_EQ(e.Edit(Script({full, kHome, kRight, kIns, "xyz"})), full);
  EXPECT_EQ(e.screen().bell_count(), 3u);
  EXPECT_EQ(e.Position(e.Last()), 1);
  EXPECT_EQ(e.Last().shape, kInsert);
}

TEST(EditLineLimit, BlanksPastTheLimitAreDroppedWhole) {
  struct Case {
    size_t length;
    Keystroke key;
    size_t result_length;
    uint64_t bells;
  };
  const Case cases[] = {
      {247, kTab, 248, 0},                           // one blank reaches 248
      {248, kTab, 248, 1},                           // eight blanks would reach 256
      {250, kTab, 250, 1},                           // six blanks would reach 256: none is typed
      {254, kRight, 255, 0}, {255, kRight, 255, 1},  // Right at the end of a full text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Editor e(1, 1);
    const std::string text = e.Edit(Script({Repeat('a', c.length), c.key}));
    EXPECT_EQ(text, Repeat('a', c.length) + Repeat(' ', c.result_length - c.length));
    EXPECT_EQ(e.screen().bell_count(), c.bells);
  }
}

// --- Type-ahead groups --------------------------------------------------------------------

// Characters that are already waiting go in as groups of up to 16, each shown as one change,
// and no frame is made while keystrokes are waiting.
TEST(EditLineTypeAhead, WaitingCharactersGoInAsGroupsOfSixteen) {
  Editor e;
  e.terminal.typed_ahead = true;
  e.terminal.model = &testing::ScreenOf(e.console);
  const std::string typed = "abcdefghijklmnopqrst";  // 20 characters, then Enter
  EXPECT_EQ(e.Edit(Script({typed})), typed);
  EXPECT_TRUE(e.terminal.shots.empty());
  // The model as each keystroke is taken: 20 characters and Enter.
  const std::vector<Shot>& reads = e.terminal.reads;
  ASSERT_EQ(reads.size(), 21u);
  for (size_t i = 0; i < 17; ++i) EXPECT_EQ(reads[i].row_text, "") << i;
  for (size_t i = 17; i < 21; ++i) {
    EXPECT_EQ(reads[i].row_text, std::string(9, ' ') + typed.substr(0, 16)) << i;
  }
  EXPECT_EQ(e.screen().RowText(5), std::string(9, ' ') + typed);
  EXPECT_EQ(e.screen().cursor_column(), 30);
}

// A waiting group that would pass 255 bytes is dropped whole, with one bell.
TEST(EditLineTypeAhead, GroupPastTheLimitIsDroppedWhole) {
  struct Case {
    bool insert;
    const char* group;
    bool stored;
  };
  const Case cases[] = {
      {true, "bcdef", true},
      {true, "bcdefg", false},
      {false, "bcdef", true},
      {false, "bcdefg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.group << (c.insert ? " inserted" : " overwriting"));
    Editor e(1, 1);
    e.terminal.typed_ahead = true;
    // 250 bytes; Ins (twice for overwriting) puts the last part of them in as a group.
    std::vector<Keystroke> keys = Script({Repeat('a', 250), kIns});
    if (!c.insert) keys.push_back(kIns);
    const std::vector<Keystroke> group = Script({c.group});
    keys.insert(keys.end(), group.begin(), group.end());
    const std::string text = e.Edit(keys);
    EXPECT_EQ(text, c.stored ? Repeat('a', 250) + c.group : Repeat('a', 250));
    EXPECT_EQ(e.screen().bell_count(), c.stored ? 0u : 1u);
    EXPECT_EQ(e.screen().at(4, 11).glyph, c.stored ? 'b' : ' ');
  }
}

// A key that is not typed puts the waiting group in first, then acts.
TEST(EditLineTypeAhead, OtherKeysPutTheGroupInFirst) {
  Editor e;
  e.terminal.typed_ahead = true;
  EXPECT_EQ(e.Edit(Script({"abc", kBackspace, "de", kHome, kIns, "xy"})), "xyabde");
}

// --- Showing changes on the screen --------------------------------------------------------

TEST(EditLineScreen, ChangesRewriteFromTheFirstChangedByteAndBlankWhatIsLeft) {
  Editor e(17, 46);
  testing::ScreenOf(e.console).PlaceCursor(17, 44);
  testing::WriterOf(e.console).WriteBytes("? ");
  testing::ScreenOf(e.console).PlaceCursor(17, 60);
  testing::WriterOf(e.console).WriteBytes(
      "zzz");  // a cell that the line never covers is left alone
  testing::ScreenOf(e.console).PlaceCursor(17, 46);
  const std::string text = e.Edit(Script({"12345", kHome, kRight, kIns, "x", kDel, kDel}));
  EXPECT_EQ(text, "1x45");
  EXPECT_EQ(e.Cells(17, 44, 8), "? 1x45  ");
  EXPECT_EQ(e.Cells(17, 60, 3), "zzz");
  EXPECT_EQ(e.screen().cursor_column(), 48);
}

// Esc after 12345 blanks the five cells and leaves the cursor on the first; Enter then gives
// the empty text.
TEST(EditLineScreen, EscBlanksTheCellsAndTheCursorGoesToTheFirst) {
  Editor e(17, 46);
  const std::string text = e.Edit(Script({"12345", kEsc}));
  EXPECT_EQ(text, "");
  EXPECT_EQ(e.Cells(17, 46, 5), "     ");
  EXPECT_EQ(e.Last().row, 17);
  EXPECT_EQ(e.Last().column, 46);
  EXPECT_EQ(e.Last().shape, kOverwrite);
}

TEST(EditLineScreen, CursorShapeFollowsInsertMode) {
  Editor e;
  e.Edit(Script({"ab", kIns, kLeft}));
  const std::vector<Shot>& shots = e.terminal.shots;
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_EQ(shots[0].shape, kOverwrite);
  EXPECT_EQ(shots[2].shape, kOverwrite);
  EXPECT_EQ(shots[3].shape, kInsert);     // after Ins
  EXPECT_EQ(shots[4].shape, kOverwrite);  // Left ends insert mode
}

// A call in the pending-wrap state starts on column 1 of the next row.
TEST(EditLineScreen, PendingWrapAtTheCallStartsOnTheNextRow) {
  Editor e(3, 1);
  testing::ScreenOf(e.console).PlaceCursor(3, 1);
  testing::WriterOf(e.console).WriteBytes(Repeat('p', 80));
  ASSERT_TRUE(e.screen().pending_wrap());
  EXPECT_EQ(e.Edit(Script({"xy", kHome})), "xy");
  EXPECT_EQ(e.screen().RowText(3), Repeat('p', 80));
  EXPECT_EQ(e.screen().RowText(4), "xy");
  EXPECT_EQ(e.Last().row, 4);
  EXPECT_EQ(e.Last().column, 1);
}

TEST(EditLineScreen, PendingWrapOnTheBottomRowScrollsBeforeTheFirstKey) {
  Editor e(24, 1);
  testing::ScreenOf(e.console).SwitchKeyLine();
  testing::ScreenOf(e.console).PlaceCursor(24, 1);
  testing::WriterOf(e.console).WriteBytes(Repeat('p', 80));
  const std::string key_line = e.screen().RowText(25);
  EXPECT_EQ(e.Edit(Script({"7"})), "7");
  EXPECT_EQ(e.terminal.shots.front().row, 24);
  EXPECT_EQ(e.terminal.shots.front().column, 1);
  EXPECT_EQ(e.screen().scroll_count(), 1u);
  EXPECT_EQ(e.screen().RowText(23), Repeat('p', 80));
  EXPECT_EQ(e.screen().RowText(24), "7");
  EXPECT_EQ(e.screen().RowText(25), key_line);
}

TEST(EditLineScreen, TextPastColumn80ContinuesOnTheNextRow) {
  Editor e(10, 46);
  const std::string text = Repeat('a', 34) + "bcdefg";  // 40 bytes from column 46
  EXPECT_EQ(e.Edit(Script({text})), text);
  EXPECT_EQ(e.Cells(10, 46, 35), text.substr(0, 35));
  EXPECT_EQ(e.screen().RowText(11), "cdefg");
  EXPECT_EQ(e.screen().cursor_row(), 11);
  EXPECT_EQ(e.screen().cursor_column(), 6);
  EXPECT_EQ(e.screen().scroll_count(), 0u);
}

// The byte for column 80 puts the cursor on column 1 of the next row at once.
TEST(EditLineScreen, CursorAfterColumn80WaitsOnTheNextRow) {
  Editor e(10, 46);
  EXPECT_EQ(e.Edit(Script({Repeat('a', 35), kHome, kIns, "x"})),
            std::string("x").append(Repeat('a', 35)));
  // Before Home: the cursor is on row 11, column 1.
  const std::vector<Shot>& shots = e.terminal.shots;
  EXPECT_EQ(shots[35].row, 11);
  EXPECT_EQ(shots[35].column, 1);
  // The insert moved the last byte across the row's end.
  EXPECT_EQ(e.Cells(10, 46, 35), std::string("x").append(Repeat('a', 34)));
  EXPECT_EQ(e.screen().at(11, 1).glyph, 'a');
  EXPECT_EQ(e.screen().cursor_row(), 10);
  EXPECT_EQ(e.screen().cursor_column(), 47);

  Editor shrink(10, 46);
  EXPECT_EQ(shrink.Edit(Script({Repeat('a', 36), kHome, kDel, kDel})), Repeat('a', 34));
  EXPECT_EQ(shrink.screen().RowText(11), "");  // the byte of row 11 is blanked again
}

// On row 24 the viewport scrolls as the byte for column 80 is typed, and the line's start moves
// up one row with it; row 25 stays.
TEST(EditLineScreen, BottomRowScrollsWhenColumn80IsTypedAndTheStartMovesUp) {
  Editor e(24, 46);
  testing::ScreenOf(e.console).SwitchKeyLine();
  testing::ScreenOf(e.console).PlaceCursor(24, 44);
  testing::WriterOf(e.console).WriteBytes("? ");
  const std::string key_line = e.screen().RowText(25);
  const std::vector<Keystroke> keys =
      Script({Repeat('a', 35), "bcd", kHome, kEnd, kLeft, kLeft, kLeft, kLeft, kEsc});
  EXPECT_EQ(e.Edit(keys), "");
  const std::vector<Shot>& shots = e.terminal.shots;
  ASSERT_EQ(shots.size(), keys.size() + 1);
  // After 34 bytes nothing has scrolled; the 35th fills column 80 and scrolls at once.
  EXPECT_EQ(shots[34].row, 24);
  EXPECT_EQ(shots[34].column, 80);
  EXPECT_EQ(shots[35].row, 24);
  EXPECT_EQ(shots[35].column, 1);
  EXPECT_EQ(shots[35].row_text, "");
  EXPECT_EQ(shots[38].column, 4);  // after "bcd"
  // Home goes to the start cell, now on row 23; End back; four Lefts onto column 80.
  EXPECT_EQ(shots[39].row, 23);
  EXPECT_EQ(shots[39].column, 46);
  EXPECT_EQ(shots[40].row, 24);
  EXPECT_EQ(shots[40].column, 4);
  EXPECT_EQ(shots[44].row, 23);
  EXPECT_EQ(shots[44].column, 80);
  // Esc blanks both rows of the line; the cursor waits on the start cell.
  EXPECT_EQ(shots[45].row, 23);
  EXPECT_EQ(shots[45].column, 46);
  EXPECT_EQ(e.screen().RowText(23), std::string(43, ' ') + "?");
  EXPECT_EQ(e.screen().RowText(24), "");
  EXPECT_EQ(e.screen().RowText(25), key_line);
  EXPECT_EQ(e.screen().scroll_count(), 1u);
}

TEST(EditLineScreen, AFullLineOnTheBottomRowKeepsItsCellsInStep) {
  Editor e(24, 46);
  const std::string text = Repeat('x', 100) + Repeat('y', 100) + Repeat('z', 55);
  EXPECT_EQ(e.Edit(Script({text, kHome, kDel, kEnd})), text.substr(1));
  // 254 bytes from column 46: rows of 35, 80, 80 and 59 bytes; the line now starts on row 21.
  EXPECT_EQ(e.screen().scroll_count(), 3u);
  std::string shown = e.Cells(21, 46, 35);
  for (int row = 22; row <= 24; ++row) shown += e.screen().RowBytes(row);
  EXPECT_EQ(shown.substr(0, 254), text.substr(1));
  EXPECT_EQ(shown.substr(254), std::string(shown.size() - 254, ' '));
  EXPECT_EQ(e.screen().cursor_row(), 24);
  EXPECT_EQ(e.screen().cursor_column(), 60);
}

// --- Ctrl+T -------------------------------------------------------------------------------

std::string KeyLineText() {
  std::string row(80, ' ');
  for (int key = 1; key <= 10; ++key) {
    const std::string number = std::to_string(key);
    number.copy(&row[static_cast<size_t>((key - 1) * 8)], number.size());
  }
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

TEST(EditLineKeyLine, CtrlTShowsAndBlanksRow25AndTheCursorStays) {
  Editor e(17, 46);
  EXPECT_EQ(e.Edit(Script({"3", kCtrlT, "2"})), "32");
  EXPECT_TRUE(e.screen().key_line());
  EXPECT_EQ(e.screen().RowText(25), KeyLineText());
  const std::vector<Shot>& shots = e.terminal.shots;
  EXPECT_EQ(shots[2].row, 17);  // after Ctrl+T
  EXPECT_EQ(shots[2].column, 47);
  EXPECT_EQ(e.screen().RowText(17), std::string(45, ' ') + "32");
  EXPECT_EQ(e.screen().bell_count(), 0u);

  // The flag outlives the call: ClearScreen keeps the key line on row 25.
  e.console.ClearScreen();
  EXPECT_EQ(e.screen().RowText(25), KeyLineText());

  // A second Ctrl+T, in a later call, blanks row 25.
  e.console.SetCursor(18, 1);
  e.start_row = 18;
  e.start_column = 1;
  EXPECT_EQ(e.Edit(Script({kCtrlT})), "");
  EXPECT_FALSE(e.screen().key_line());
  EXPECT_EQ(e.screen().RowText(25), "");
}

// While the key line is shown, row 25 is not a place for the cursor.
TEST(EditLineKeyLine, SetCursorToRow25FailsWhileTheKeyLineIsOn) {
  for (const bool key_line : {false, true}) {
    SCOPED_TRACE(key_line);
    Editor e(17, 46);
    std::vector<Keystroke> keys = Script({"1"});
    if (key_line) keys.push_back(kCtrlT);
    e.Edit(keys);
    e.terminal.Type("x");  // answers the hold prompt of a fatal error
    bool moved = false;
    const int status = e.console.Run([&] {
      e.console.SetCursor(25, 1);
      moved = true;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(moved, !key_line);
    EXPECT_EQ(e.console.error_code(), key_line ? 5 : 0);
  }
}

// --- The break ----------------------------------------------------------------------------

TEST(EditLineBreak, CtrlCAndCtrlBreakEndTheProgramWithBreakAfterTheText) {
  struct Case {
    const char* name;
    std::vector<Keystroke> keys;
    bool typed_ahead;
  };
  const Case cases[] = {
      {"Ctrl+C", Script({"32", kCtrlC}), false},
      {"Ctrl+Break", Script({"32", kCtrlBreak}), false},
      {"cursor inside the text", Script({"32", kHome, kCtrlC}), false},
      {"typed ahead", Script({"32", kCtrlC}), true},
      {"insert mode", Script({"2", kHome, kIns, "3", kCtrlC}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e(17, 46);
    e.terminal.typed_ahead = c.typed_ahead;
    testing::ScreenOf(e.console).PlaceCursor(17, 44);
    testing::WriterOf(e.console).WriteBytes("? ");
    for (const Keystroke& k : c.keys) e.terminal.keys.push_back(k);
    e.terminal.Type("x");  // answers the hold prompt
    bool returned = false;
    const int status = e.console.Run([&] {
      testing::ScreenOf(e.console).PlaceCursor(17, 46);
      e.console.ReadLine();
      returned = true;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(returned);
    EXPECT_EQ(e.console.error_code(), message::kBreak);
    EXPECT_EQ(e.screen().RowText(17), std::string(43, ' ') + "? 32*Break*");
    EXPECT_EQ(e.screen().RowText(18), "Hit any key to return to system");
  }
}

// A break and the end of the input end the line where it stands, without a line end: the
// text so far with the cursor hidden, at the end of the text after a break, and where it stood
// when the input ended.
TEST(EditLineBreak, BreakAndInputEndReturnTheTextWithTheCursorHidden) {
  struct Case {
    const char* name;
    std::vector<Keystroke> keys;
    LineEnding ending;
    const char* text;
    int cursor_column;
  };
  const Case cases[] = {
      {"Ctrl+C at the end", Script({"32", kCtrlC, "9"}), LineEnding::kBreak, "32", 48},
      {"Ctrl+Break inside", Script({"325", kHome, kCtrlBreak}), LineEnding::kBreak, "325", 49},
      {"input ends inside", Script({"325", kLeft, kIns}), LineEnding::kInputEnd, "325", 48},
      {"input ends at once", Script({}), LineEnding::kInputEnd, "", 46},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e(17, 46);
    for (const Keystroke& k : c.keys) e.terminal.keys.push_back(k);
    const EditedLine line = EditLine(testing::ScreenOf(e.console), testing::KeyboardOf(e.console));
    EXPECT_EQ(line.ending, c.ending);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(e.screen().cursor_row(), 17);
    EXPECT_EQ(e.screen().cursor_column(), c.cursor_column);
    EXPECT_EQ(e.screen().cursor_shape(), CursorShape::kHidden);
    EXPECT_EQ(e.terminal.restores, 0) << "the editor ends no run";
  }
}

// --- Standard output redirected -----------------------------------------------------------

TEST(EditLineRedirected, EchoOnTheScreenAndTheLineOnceToStandardOutputAtEnter) {
  Editor e(17, 46, /*output_redirected=*/true);
  for (const Keystroke& k : Script({"12x", kBackspace, ",5", kLeft, kIns, "0", kEnter})) {
    e.terminal.keys.push_back(k);
  }
  const std::string text = e.console.ReadLine();
  EXPECT_EQ(text, "12,05");
  EXPECT_EQ(e.Cells(17, 46, 6), "12,05 ");
  EXPECT_EQ(e.Last().output_size, 0u);  // nothing reaches standard output before Enter
  EXPECT_EQ(e.terminal.output, "12,05");
}

}  // namespace
}  // namespace talvexor
