/*
 * Checks how a program run ends: with a run-time error report, a break, or a normal end. Most
 * tests set up a console over a fake terminal, place the cursor and queue any keystroke, then pass
 * a body to RunToEnd and inspect what is left behind. With output redirected, the text is compared
 * in the terminal's collected output. Otherwise it is read from the rows of the text screen, where
 * a prompt may follow. Setup must come before RunToEnd, because the ending itself consumes the key
 * and restores the terminal.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "console/console.h"
#include "console/extended.h"
#include "fake_terminal.h"

namespace talvexor {
namespace {

using testing::ConsoleFixture;

// A floating-point trap that escapes the main routine, as the F2 sum beyond the largest single
// raises it.
[[noreturn]] void OverflowingStore() {
  // Volatile keeps the compiler from folding the sum. 3.4e38 fits a single, but the doubled value
  // of about 6.8e38 does not, so the trap comes from the store and not from the addition.
  volatile float big = 3.4e38f;
  const Extended sum = static_cast<Extended>(big) + static_cast<Extended>(big);
  (void)StoreSingle(sum);
  // Reached only if no trap is raised; it also keeps the noreturn promise.
  throw std::logic_error("the store did not trap");
}

// The digits are left open because the trap address depends on the build. regex_match needs the
// whole string to fit, so a prompt after the final line end would fail the match.
const std::regex kOverflowReport(
    "\r\nOverflow in module TALVEXOR at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");

TEST(Report, OverflowToRedirectedOutputHasNoPrompt) {
  ConsoleFixture f(80, 25, false, true);
  const int status = f.RunToEnd(OverflowingStore);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(f.console.error_code(), 6);
  EXPECT_TRUE(std::regex_match(f.terminal.output, kOverflowReport)) << f.terminal.output;
  EXPECT_EQ(f.terminal.restores, 1);
}

TEST(Report, OverflowAtTheConsoleThenHoldPrompt) {
  ConsoleFixture f;
  f.console.SetCursor(19, 1);
  f.terminal.Type("q");
  const int status = f.RunToEnd(OverflowingStore);
  EXPECT_EQ(status, 0);
  const TextScreen& s = testing::ScreenOf(f.console);
  EXPECT_TRUE(std::regex_match(s.RowText(20), std::regex("Overflow in module TALVEXOR at address "
                                                         "[0-9A-F]{4}:[0-9A-F]{4}")))
      << s.RowText(20);
  // The report ends its own line and the prompt begins with another line end, which leaves this
  // row blank: report on 20, prompt on 22, cursor on 23.
  EXPECT_EQ(s.RowText(21), "");
  EXPECT_EQ(s.RowText(22), "Hit any key to return to system");
  EXPECT_EQ(s.cursor_row(), 23);
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_TRUE(f.terminal.keys.empty()) << "the prompt takes a keystroke";
  EXPECT_GE(f.terminal.discards, 1) << "keys typed before the prompt are dropped";
  EXPECT_EQ(f.terminal.keys_left_at_last_key, 1U) << "the terminal told: the key is the last";
  EXPECT_EQ(f.terminal.output, "");
}

TEST(Report, OnlyInputRedirectedShowsReportWithoutPrompt) {
  ConsoleFixture f(80, 25, true, false);
  f.console.SetCursor(5, 1);
  f.RunToEnd(OverflowingStore);
  EXPECT_EQ(testing::ScreenOf(f.console).RowText(6).substr(0, 8), "Overflow");
  // From row 5 the report lands on row 6, so a prompt would appear two rows lower, here.
  EXPECT_EQ(testing::ScreenOf(f.console).RowText(8), "");
}

// Standard output that a terminal collects is written out before a report: what the program
// wrote before a fault is never behind it.
TEST(Report, CollectedOutputIsWrittenOutBeforeTheReport) {
  struct Case {
    const char* name;
    // A plain function pointer accepts only lambdas without captures, so the console is passed in
    // as an argument.
    void (*end)(Console&);
    std::string_view report;
  };
  const Case cases[] = {
      {"error",
       [](Console& c) {
         testing::GuardOf(c).RaiseError(11, ErrorAddress{0x0001, 0x03AD});
       },
       "\r\nDivision by zero in module TALVEXOR at address 0001:03AD\r\n"},
      {"break", [](Console& c) { testing::GuardOf(c).BreakProgram(); }, "*Break*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleFixture f(80, 25, false, true);
    f.RunToEnd([&] {
      f.console.WriteText("32.50834");
      c.end(f.console);
    });
    // An assertion rather than an expectation, since front() on an empty container is undefined.
    ASSERT_FALSE(f.terminal.flushes.empty());
    // "32.50834" is 8 characters long, so the first flush saw that text and nothing of the report.
    EXPECT_EQ(f.terminal.flushes.front(), 8u) << "flushed before the report";
    EXPECT_EQ(f.terminal.output, "32.50834" + std::string(c.report));
  }
}

TEST(Report, AddressIsTheOffsetOfTheReturnPointInTheImage) {
  const ErrorAddress a = ErrorAddressOf(reinterpret_cast<const void*>(&OverflowingStore));
  // The segment is the high 16 bits, not a paragraph number: 0001:03AD stands for 0x103AD.
  const uintptr_t offset = (uintptr_t{a.segment} << 16) | a.offset;
  EXPECT_GT(offset, 0u);
  EXPECT_LT(offset, uintptr_t{64} << 20) << "an offset inside the program, not an absolute address";
}

TEST(Report, FormatOfSegmentAndOffset) {
  ConsoleFixture f(80, 25, false, true);
  f.RunToEnd([&] { testing::GuardOf(f.console).RaiseError(11, ErrorAddress{0x0001, 0x03AD}); });
  EXPECT_EQ(f.terminal.output, "\r\nDivision by zero in module TALVEXOR at address 0001:03AD\r\n");
}

TEST(Report, ErrorWithoutTextIsUnprintable) {
  ConsoleFixture f(80, 25, false, true);
  f.RunToEnd([&] { testing::GuardOf(f.console).RaiseError(200, ErrorAddress{0xBEEF, 0x0A0B}); });
  // Both halves are padded to four uppercase digits, so 0x0A0B keeps its leading zero.
  EXPECT_EQ(f.terminal.output, "\r\nUnprintable error in module TALVEXOR at address BEEF:0A0B\r\n");
}

TEST(Break, WritesBreakAtTheCursorThenPrompt) {
  ConsoleFixture f;
  f.console.SetCursor(17, 46);
  testing::WriterOf(f.console).WriteBytes("123");
  f.terminal.Type("k");
  const int status = f.RunToEnd([&] { testing::GuardOf(f.console).BreakProgram(); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(f.console.error_code(), 0x800D);
  const TextScreen& s = testing::ScreenOf(f.console);
  // Unlike an error report, the break text starts with no line end: "123" fills columns 46 to 48
  // and "*Break*" follows from 49. The prompt is then on the very next row, with no blank row
  // between.
  EXPECT_EQ(s.RowText(17), std::string(45, ' ') + "123*Break*");
  EXPECT_EQ(s.RowText(18), "Hit any key to return to system");
  EXPECT_EQ(s.cursor_row(), 19);
  EXPECT_EQ(s.cursor_column(), 1);
}

TEST(Break, WithRedirectedOutputGoesToTheFileWithoutPrompt) {
  ConsoleFixture f(80, 25, false, true);
  f.RunToEnd([&] { testing::GuardOf(f.console).BreakProgram(); });
  EXPECT_EQ(f.terminal.output, "*Break*");
}

TEST(End, NormalEndWritesNothingAndBlanksRowR) {
  ConsoleFixture f;
  testing::ScreenOf(f.console).set_key_line(true);
  f.console.ClearScreen();
  const int status = f.RunToEnd([&] { f.console.EndProgram(); });
  EXPECT_EQ(status, 0);
  // Stops the test before the optional is dereferenced below.
  ASSERT_TRUE(f.terminal.restored_screen.has_value());
  EXPECT_EQ(f.terminal.restored_screen->RowText(25), "");
  EXPECT_EQ(f.terminal.restored_screen->cursor_row(), 1);
  EXPECT_EQ(f.terminal.output, "");
  EXPECT_EQ(f.terminal.restores, 1);
}

TEST(End, ReportOnBottomRowScrollsWholeScreenAndCursorStaysOnViewportBottom) {
  ConsoleFixture f;
  // Each row gets its own letter, so the letter found later tells which row moved there. Column 60
  // lies beyond the 48-character report and is not overwritten by it.
  for (int row = 1; row <= 25; ++row)
    testing::ScreenOf(f.console).at(row, 60).glyph = static_cast<uint8_t>('a' + row % 26);
  f.console.SetCursor(24, 1);
  f.terminal.Type(" ");
  f.RunToEnd([&] { testing::GuardOf(f.console).RaiseError(6, ErrorAddress{0, 0x10}); });
  const TextScreen& s = *f.terminal.restored_screen;
  // Report on row 25, then the prompt's line ends scroll the whole screen twice more.
  EXPECT_EQ(s.RowText(22).substr(0, 8), "Overflow");
  EXPECT_EQ(s.RowText(24), "Hit any key to return to system");
  EXPECT_EQ(s.RowText(25), "");
  // Row 1 now holds the letter of row 4, which proves three scrolls: one from the report's closing
  // line end and two from the prompt. The same three carry the report from row 25 to 22.
  EXPECT_EQ(s.at(1, 60).glyph, 'a' + 4);
  EXPECT_EQ(s.cursor_row(), 24);
}

}  // namespace
}  // namespace talvexor
