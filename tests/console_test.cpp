/*
 * Runs the console's operations against a fake terminal and checks cursor placement, writing, key
 * polling, redirection and the key line. A test feeds keystrokes or input bytes to the fixture's
 * terminal, calls the console, then reads the result from the screen model through ScreenOf or
 * from what the terminal recorded. Calls that may end the program go inside RunToEnd, which hands
 * back the exit status, so the checks after it still run.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "fake_terminal.h"

namespace talvexor {
namespace {

using testing::ConsoleFixture;

// SetCursor accepts the viewport and row R (while the key line is off); anything else is the
// fatal error 5 with the hold prompt, and the cursor does not move.
TEST(SetCursor, RangeCases) {
  struct Case {
    int row;
    int column;
    bool key_line;
    bool accepted;
  };
  // The key line matters only for row 25: {25, 1} is accepted with it off and refused with it on,
  // while {24, 1} is accepted even with it on.
  const Case cases[] = {
      {1, 1, false, true},   {24, 80, false, true}, {25, 1, false, true},  {25, 1, true, false},
      {24, 1, true, true},   {26, 1, false, false}, {0, 5, false, false},  {10, 81, false, false},
      {10, 0, false, false}, {-1, 1, false, false}, {1, -3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << c.column << " key line " << c.key_line);
    ConsoleFixture f;
    testing::ScreenOf(f.console).set_key_line(c.key_line);
    // A known place to start from: after a refusal the message is expected on row 4, just below
    // this row, which shows that the refused position was not taken first.
    testing::ScreenOf(f.console).PlaceCursor(3, 7);
    f.terminal.Type("x");  // answers the hold prompt
    // Stays false when SetCursor ends the run from within, since the lines after it are then never
    // reached.
    bool returned = false;
    const int status = f.RunToEnd([&] {
      f.console.SetCursor(c.row, c.column);
      returned = true;
      f.console.EndProgram();
    });
    // The status is 0 for refused positions too; only error_code tells the two endings apart.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(returned, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(f.console.error_code(), 0);
      EXPECT_EQ(testing::ScreenOf(f.console).cursor_row(), c.row);
      EXPECT_EQ(testing::ScreenOf(f.console).cursor_column(), c.column);
    } else {
      EXPECT_EQ(f.console.error_code(), 5);
      EXPECT_EQ(testing::ScreenOf(f.console).RowText(4).substr(0, 36),
                "Illegal function call in module TALV");
    }
  }
}

TEST(SetCursor, EndsPendingWrap) {
  ConsoleFixture f;
  // Eighty characters fill row 1 and leave the wrap pending, so a further character would go to
  // row 2. SetCursor(1, 80) cancels that, and "b" replaces the last "a" instead.
  f.console.WriteText(std::string(80, 'a'));
  ASSERT_TRUE(testing::ScreenOf(f.console).pending_wrap());
  f.console.SetCursor(1, 80);
  f.console.WriteText("b");
  EXPECT_EQ(testing::ScreenOf(f.console).at(1, 80).glyph, 'b');
  // Writing in column 80 leaves the column at 81, one past the edge, rather than on the next row.
  EXPECT_EQ(testing::ScreenOf(f.console).cursor_column(), 81);
}

TEST(WriteLine, EmptyTextGivesOnlyTheLineEnd) {
  ConsoleFixture f;
  f.console.SetCursor(5, 10);
  f.console.WriteLine("");
  EXPECT_EQ(testing::ScreenOf(f.console).cursor_row(), 6);
  EXPECT_EQ(testing::ScreenOf(f.console).cursor_column(), 1);
}

TEST(WriteText, ExactWidthThenLineEndLeavesNoBlankRow) {
  ConsoleFixture f;
  // The line end after a full row must use up the pending wrap, not add a second row: "next"
  // belongs on row 2, not row 3.
  f.console.WriteLine(std::string(80, '='));
  f.console.WriteLine("next");
  EXPECT_EQ(testing::ScreenOf(f.console).RowText(2), "next");
}

// With standard output redirected, ClearScreen still acts on the screen, and writes do not.
TEST(RedirectedOutput, ClearScreenStillClearsTheScreen) {
  ConsoleFixture f(80, 25, false, true);
  // Set directly in the model, because text written through the console goes to the redirected
  // output here and would leave nothing to clear.
  testing::ScreenOf(f.console).at(2, 2).glyph = 'k';
  f.console.ClearScreen();
  EXPECT_EQ(testing::ScreenOf(f.console).RowText(2), "");
  f.console.WriteLine("abc");
  // The exact match also shows that ClearScreen sent nothing to the redirected output.
  EXPECT_EQ(f.terminal.output, "abc\r\n");
  EXPECT_EQ(testing::ScreenOf(f.console).RowText(1), "");
}

TEST(PollKey, KeyStringRules) {
  struct Case {
    Keystroke keystroke;
    KeyString expected;
  };
  // Each keystroke is a character and a scan code. A character of 0 or 0xE0 defers to the scan
  // code, so {0, 0x3B} is extended while {';', 0}, the same number as a character, is plain. Codes
  // that are not reported give an empty string.
  const Case cases[] = {
      {{0, 0x3B}, KeyString::Extended(0x3B)},  // F1
      {{';', 0}, KeyString::Character(';')},   // the semicolon is not F1
      {{0x0D, 0x1C}, KeyString::Character(0x0D)},
      {{0x03, 0}, KeyString::Character(0x03)},    // Ctrl+C is an ordinary key here
      {{0xFD, 0}, KeyString()},                   // consumed, reported as nothing
      {{0xE0, 0x48}, KeyString::Extended(0x48)},  // a grey cursor key
      {{0xE0, 0}, KeyString()},                   // the prefix never arrives as a character
      {{0xF0, 0}, KeyString()},
      {{0, 0}, KeyString()},                   // Ctrl+Break
      {{0, 0x03}, KeyString::Extended(0x03)},  // Ctrl+2
      {{0, 0x86}, KeyString::Extended(0x86)},  // F12
      {{0, 0x8C}, KeyString::Extended(0x8C)},  // Alt+F12
      {{0, 0x10}, KeyString::Extended(0x10)},  // Alt+Q
      {{0, 0x1A}, KeyString()},                // Alt+[ has no code
      {{0, 0x9B}, KeyString()},                // Alt+Left has no code
      {{0, 0x84}, KeyString::Extended(0x84)},  // Ctrl+PgUp
      {{0xA0, 0}, KeyString::Character(0xA0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << int(c.keystroke.character) << "/" << int(c.keystroke.scan));
    ConsoleFixture f;
    f.terminal.keys.push_back(c.keystroke);
    EXPECT_EQ(f.console.PollKey(), c.expected);
    // Holds for the unreported keystrokes too; one left in the queue would block those behind it.
    EXPECT_TRUE(f.terminal.keys.empty()) << "the keystroke is taken";
  }
}

TEST(PollKey, NeverWaitsAndCtrlBreakLetsTheNextKeyThrough) {
  ConsoleFixture f;
  EXPECT_TRUE(f.console.PollKey().empty());
  f.terminal.keys.push_back({0, 0});
  f.terminal.Press(0x3C);
  // The break is taken by this call and reads as no key; the key behind it comes with the next
  // call.
  EXPECT_TRUE(f.console.PollKey().empty());
  EXPECT_EQ(f.console.PollKey(), KeyString::Extended(0x3C));
}

TEST(PollKey, RedirectedInputGivesEveryByteAndItsEndEndsTheProgram) {
  ConsoleFixture f(80, 25, true, false);
  f.terminal.input = {0x00, 'a'};
  std::string seen;
  const int status = f.RunToEnd([&] {
    // The loop has no exit of its own: PollKey has to leave it when the input runs out.
    for (;;) seen += f.console.PollKey().bytes();
  });
  EXPECT_EQ(status, 0);
  // The length is given because the text starts with a zero byte, which would otherwise end it at
  // once.
  EXPECT_EQ(seen, std::string("\0a", 2));
  EXPECT_EQ(f.console.error_code(), 0);
  EXPECT_EQ(f.terminal.restores, 1);
}

TEST(PollKey, KeyboardGoneEndsTheProgram) {
  ConsoleFixture f;
  // Without this an empty keyboard just gives an empty string and the loop below would never end.
  f.terminal.hang_up_at_end = true;
  const int status = f.RunToEnd([&] {
    for (;;) f.console.PollKey();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(f.terminal.restores, 1);
}

TEST(SwitchKeyLine, DrawsAndBlanksRowRWithCursorInPlace) {
  ConsoleFixture f;
  f.console.SetCursor(7, 9);
  // The same call switches both ways: the first draws row 25, the second blanks it.
  testing::ScreenOf(f.console).SwitchKeyLine();
  // The labels start eight columns apart, "1" in column 1 and "2" in column 9.
  EXPECT_EQ(testing::ScreenOf(f.console).RowText(25).substr(0, 10), "1       2 ");
  EXPECT_EQ(testing::ScreenOf(f.console).cursor_row(), 7);
  EXPECT_EQ(testing::ScreenOf(f.console).cursor_column(), 9);
  testing::ScreenOf(f.console).SwitchKeyLine();
  EXPECT_EQ(testing::ScreenOf(f.console).RowText(25), "");
}

}  // namespace
}  // namespace talvexor
