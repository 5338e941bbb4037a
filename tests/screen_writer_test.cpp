#include "console/screen_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_terminal.h"

namespace talvexor {
namespace {

using testing::FakeTerminal;

/// A writer onto an 80 by 25 screen, or onto redirected standard output.
struct WriterFixture {
  explicit WriterFixture(bool output_redirected)
      : terminal(false, output_redirected), writer(screen, terminal) {}
  FakeTerminal terminal;
  TextScreen screen{80, 25};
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
