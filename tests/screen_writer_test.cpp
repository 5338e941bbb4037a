#include "console/screen_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_terminal.h"

namespace talvexor {
namespace {

using testing::FakeTerminal;

/// A writer onto an 80 by 25 screen (or another width), or onto redirected standard output.
struct WriterFixture {
  explicit WriterFixture(bool output_redirected, int width = 80)
      : terminal(false, output_redirected), screen(width, 25), writer(screen, terminal) {}
  FakeTerminal terminal;
  TextScreen screen;
  ScreenWriter writer;
};

// With standard output redirected, writes go there with CR LF, FitCheck counts its columns,
// nothing wraps, and the screen is not touched by writes.
TEST(RedirectedOutput, WritesGoToStandardOutput) {
  WriterFixture f(true);
  f.writer.WriteText(std::string(50, 'a'));
  f.writer.WriteText(std::string(40, 'b'));  // does not fit on the rest: a line end first
  f.writer.WriteLine("\tc\rd");
  f.writer.WriteText(std::string(100, 'e'));  // from column 1: written as it is, no wrap
  EXPECT_EQ(f.terminal.output, std::string(50, 'a') + "\r\n" + std::string(40, 'b') +
                                   "\tc\r\nd\r\n" + std::string(100, 'e'));
  EXPECT_EQ(f.screen.RowText(1), "");
  EXPECT_EQ(f.screen.cursor_row(), 1);
  EXPECT_EQ(f.screen.cursor_column(), 1);
}

TEST(RedirectedOutput, TabCountsToNextTabStopForFitCheck) {
  WriterFixture f(true);
  f.writer.WriteText("ab\t");                // column 9 afterwards
  f.writer.WriteText(std::string(72, 'x'));  // ends in column 80: fits
  f.writer.WriteText("y");                   // no room left
  EXPECT_EQ(f.terminal.output, "ab\t" + std::string(72, 'x') + "\r\ny");
}

// On a screen wider than 256 columns an item of 256 bytes or more still never fits: after one
// byte it starts on a new line, onto the screen and onto redirected standard output alike. An
// item of 255 bytes goes on where the cursor is.
TEST(FitCheck, ItemOf256BytesNeverFitsOnAWideScreen) {
  struct Case {
    bool redirected;
    size_t n;
    bool line_end_first;
  };
  const Case cases[] = {
      {false, 255, false},
      {false, 256, true},
      {true, 255, false},
      {true, 256, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.redirected ? "redirected " : "screen ") << c.n);
    WriterFixture f(c.redirected, 300);
    f.writer.WriteText("a");
    f.writer.WriteText(std::string(c.n, 'b'));
    if (c.redirected) {
      EXPECT_EQ(f.terminal.output, (c.line_end_first ? "a\r\n" : "a") + std::string(c.n, 'b'));
    } else {
      EXPECT_EQ(f.screen.RowText(1),
                c.line_end_first ? "a" : std::string("a").append(std::string(c.n, 'b')));
      EXPECT_EQ(f.screen.cursor_row(), c.line_end_first ? 2 : 1);
    }
  }
}

// A typed line goes to redirected standard output as it is (the screen has shown it while it
// was typed); while standard output is the screen nothing more is written anywhere.
TEST(EchoTypedLine, OnlyToRedirectedOutput) {
  for (const bool redirected : {false, true}) {
    SCOPED_TRACE(redirected ? "redirected" : "screen");
    WriterFixture f(redirected);
    f.writer.EchoTypedLine("12,5");
    EXPECT_EQ(f.terminal.output, redirected ? "12,5" : "");
    EXPECT_EQ(f.screen.RowText(1), "");
    EXPECT_EQ(f.screen.cursor_column(), 1);
  }
}

// Onto the screen, the writer is the screen model's own FitCheck and line end.
TEST(ScreenOutput, FitCheckMovesAnItemThatWouldPassColumn80) {
  WriterFixture f(false);
  f.writer.WriteText(std::string(75, 'a'));
  f.writer.WriteText("bcdefg");  // six bytes from column 76: to the next row first
  EXPECT_EQ(f.screen.RowText(1), std::string(75, 'a'));
  EXPECT_EQ(f.screen.RowText(2), "bcdefg");
  f.writer.WriteBytes("\r");  // the byte writer's CR is a line end
  EXPECT_EQ(f.screen.cursor_row(), 3);
  EXPECT_EQ(f.screen.cursor_column(), 1);
  EXPECT_EQ(f.terminal.output, "");
}

}  // namespace
}  // namespace talvexor
