#include "console/screen_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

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

/// Counts the writes to standard output: the writer's spans.
struct CountingTerminal : FakeTerminal {
  CountingTerminal() : FakeTerminal(false, true) {}
  void WriteOutput(std::string_view bytes) override {
    ++writes;
    FakeTerminal::WriteOutput(bytes);
  }
  int writes = 0;
};

// A text goes to redirected standard output in spans: the bytes between its line ends and
// tabs as one write each, not a write per byte.
TEST(RedirectedOutput, ATextGoesOutInSpans) {
  CountingTerminal terminal;
  TextScreen screen(80, 25);
  ScreenWriter writer(screen, terminal);
  writer.WriteBytes("Enter factional coordinate value : ? ");
  EXPECT_EQ(terminal.writes, 1);
  writer.WriteBytes("ab\tcd\r\nef");  // ab, tab, cd, two line ends, ef
  EXPECT_EQ(terminal.writes, 1 + 6);
  EXPECT_EQ(terminal.output, "Enter factional coordinate value : ? ab\tcd\r\n\r\nef");
}

// The spans give the bytes and the columns of the byte writer, byte by byte: every position of
// a line end or tab against the eight-byte steps, the bytes next to them in value, bytes of
// 0x80 and above, and random texts. The column is seen by the FitCheck of the item after.
TEST(RedirectedOutput, SpansWriteWhatTheByteWriterWrites) {
  std::vector<std::string> texts;
  for (const char special : {'\t', '\n', '\r', '\x0b', '\x0c', '\x0e', '\x08', '\x00', '\x7f'}) {
    for (size_t at = 0; at < 20; ++at) {
      std::string text(20, 'x');
      text[at] = special;
      texts.push_back(text);
      text[(at + 9) % 20] = '\xcd';  // a box glyph
      texts.push_back(text);
    }
  }
  std::mt19937 rng(20270103u);
  const char alphabet[] = "ab \t\r\n\x0b\x0c\x0d\x0e\x80\xcd\xff";
  for (int i = 0; i < 2000; ++i) {
    std::string text(std::uniform_int_distribution<size_t>(0, 40)(rng), ' ');
    for (char& c : text) c = alphabet[rng() % (sizeof alphabet - 1)];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    for (const size_t item : {size_t{1}, size_t{20}, size_t{60}, size_t{79}}) {
      WriterFixture spans(true);
      WriterFixture bytes(true);
      spans.writer.WriteBytes(text);
      for (const char c : text) bytes.writer.WriteByte(static_cast<uint8_t>(c));
      spans.writer.WriteText(std::string(item, 'i'));
      bytes.writer.WriteText(std::string(item, 'i'));
      ASSERT_EQ(spans.terminal.output, bytes.terminal.output) << "item " << item;
    }
  }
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
