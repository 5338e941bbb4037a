// Line input on the screen: the prompt, "? ", the typed line, the messages of a refused line
// and the rows they land on, and what reaches the caller's variables.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/bit_cast.h"
#include "console/console.h"
#include "console/keystroke.h"
#include "converter/converter.h"
#include "expected_screens.h"
#include "fake_terminal.h"

namespace talvexor {
namespace {

constexpr std::string_view kRedo = testing::expected::kRedoFromStart;

using testing::ConsoleFixture;

constexpr std::string_view kF1Prompt = " Enter factional coordinate value : ";
/// A value that no line gives, so that an unwritten variable shows.
const float kUntouched = talvexor::BitCast<float>(uint32_t{0x7FC0BEEF});

uint32_t Bits(float value) {
  return talvexor::BitCast<uint32_t>(value);
}

/// An 80-column row of the key panel as DrawKeyPanel leaves screen row `row` (15 to 23).
std::string PanelRow(int row) {
  std::string bytes = kKeyPanel[static_cast<size_t>(row - 15)];
  bytes.resize(80, ' ');
  return bytes;
}

/// `row` with `text` written over it from `column` on.
std::string Over(std::string row, int column, std::string_view text) {
  row.replace(static_cast<size_t>(column - 1), text.size(), text);
  return row;
}

/// A console whose terminal keeps a copy of the screen each time a keystroke is awaited, so
/// that a test sees the screen exactly as it stands while the line editor waits.
struct RecordingTerminal : testing::FakeTerminal {
  std::vector<TextScreen> waits;
  void Present(const TextScreen& screen) override {
    FakeTerminal::Present(screen);
    waits.push_back(screen);
  }
};

/// Runs a request with no prompt; true when it asked again and waited for a keystroke past the
/// script, instead of returning.
bool AsksAgain(ConsoleFixture& f, std::span<float* const> destinations) {
  bool returned = false;
  f.RunToEnd([&] {
    f.console.InputNumbers("", destinations);
    returned = true;
  });
  return !returned && f.terminal.waited_past_script;
}

struct F1Fixture {
  F1Fixture() : console(terminal, TextScreen(80, 25)) {
    DrawKeyPanel(console);
    console.SetCursor(17, 8);
  }
  /// Runs the F1 request until it returns (true) or waits for a keystroke past the script.
  bool Run(float& value) {
    float* const destinations[] = {&value};
    bool returned = false;
    console.Run([&] {
      console.InputNumbers(kF1Prompt, destinations);
      returned = true;
    });
    EXPECT_NE(returned, terminal.waited_past_script);
    return returned;
  }
  RecordingTerminal terminal;
  Console console;
};

// The F1 screen after one refused line, row by row over the key panel, as it stands while the
// line editor waits for the second line: the prompt and "? " end in column 45 and the typing
// starts in column 46; Enter takes the cursor to row 18, which is not written; an error's text
// takes one row and the redo message the next, each from column 1; the new prompt and "? "
// fill columns 1 to 38 of the row after, and the cursor waits in column 39. The variable keeps
// its value. The right-hand part of every row is the panel's own.
TEST(InputNumbersScreen, RowsAfterARefusedF1Line) {
  struct Case {
    std::string typed;
    std::string message;  // empty for a line without an error
  };
  const Case cases[] = {
      {"abc", ""},
      {"1e39", "Overflow"},
      {"32.5%", "Type mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    F1Fixture f;
    f.terminal.Type(c.typed + "\r");
    float value = kUntouched;
    EXPECT_FALSE(f.Run(value));
    EXPECT_EQ(Bits(value), Bits(kUntouched));

    // The screen while the first key of the second line is awaited: the keys typed ahead
    // before it made no frame.
    ASSERT_EQ(f.terminal.waits.size(), 1u);
    const TextScreen& screen = f.terminal.waits.back();
    const std::string typed_row =
        Over(Over(PanelRow(17), 8, std::string(kF1Prompt) + "? "), 46, c.typed);
    EXPECT_EQ(typed_row.substr(7, 38), std::string(kF1Prompt) + "? ");  // columns 8 to 45
    std::vector<std::string> expected = {typed_row, PanelRow(18)};
    int row = 19;
    if (!c.message.empty()) expected.push_back(Over(PanelRow(row++), 1, c.message));
    expected.push_back(Over(PanelRow(row++), 1, kRedo));
    expected.push_back(Over(PanelRow(row), 1, std::string(kF1Prompt) + "? "));
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(screen.RowBytes(17 + static_cast<int>(i)), expected[i]) << "row " << 17 + i;
    }
    for (int r = 17 + static_cast<int>(expected.size()); r <= 23; ++r) {
      EXPECT_EQ(screen.RowBytes(r), PanelRow(r)) << "row " << r;
    }
    EXPECT_EQ(screen.cursor_row(), row);
    EXPECT_EQ(screen.cursor_column(), 39);
    EXPECT_EQ(screen.cursor_shape(), CursorShape::kUnderline);
  }
}

// The valid line after a refused one is stored, and the cursor ends in column 1 of the row
// below the one on which Enter was pressed.
TEST(InputNumbersScreen, ValidLineAfterARefusedOneIsStored) {
  F1Fixture f;
  f.terminal.Type("1e39\r32.50834\r");
  float value = kUntouched;
  ASSERT_TRUE(f.Run(value));
  EXPECT_EQ(Bits(value), 0x4202088Au);
  const TextScreen& screen = testing::ScreenOf(f.console);
  EXPECT_EQ(screen.RowBytes(21), Over(PanelRow(21), 1, std::string(kF1Prompt) + "? 32.50834"));
  EXPECT_EQ(screen.RowBytes(22), PanelRow(22));  // "Press any key to continue..." stays
  EXPECT_EQ(screen.cursor_row(), 22);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// Each further fault moves on by the same rows; below row 24 the viewport scrolls and row 25
// stays as it was.
TEST(InputNumbersScreen, FurtherFaultsScrollTheViewport) {
  F1Fixture f;
  testing::ScreenOf(f.console).at(25, 3).glyph = 'k';
  f.terminal.Type("a\rb\rc\r");
  float value = kUntouched;
  EXPECT_FALSE(f.Run(value));
  const TextScreen& screen = f.terminal.waits.back();
  // Without scrolling the third redo message would be on row 25 and the prompt on 26.
  // The row with the third line has moved up from row 23 to row 21.
  EXPECT_EQ(screen.scroll_count(), 2u);
  const std::string prompt = std::string(kF1Prompt) + "? ";
  EXPECT_EQ(screen.RowBytes(21), Over(PanelRow(23), 1, prompt + "c"));
  EXPECT_EQ(screen.RowBytes(22), std::string(80, ' '));
  EXPECT_EQ(screen.RowBytes(23), Over(std::string(80, ' '), 1, kRedo));
  EXPECT_EQ(screen.RowBytes(24), Over(std::string(80, ' '), 1, prompt));
  EXPECT_EQ(screen.RowText(25), "  k");
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 39);
  EXPECT_EQ(Bits(value), Bits(kUntouched));
}

// F2: no prompt, "? " in columns 20 and 21 of row 18 and the typing from column 22.
TEST(InputNumbersScreen, F2LineIsStoredAllTogether) {
  ConsoleFixture f;
  f.console.SetCursor(18, 20);
  f.terminal.Type("32,30,30\r");
  float degrees = kUntouched, minutes = kUntouched, seconds = kUntouched;
  float* const destinations[] = {&degrees, &minutes, &seconds};
  f.console.InputNumbers("", destinations);
  EXPECT_EQ(testing::ScreenOf(f.console).RowText(18), std::string(19, ' ') + "? 32,30,30");
  EXPECT_EQ(degrees, 32.0f);
  EXPECT_EQ(minutes, 30.0f);
  EXPECT_EQ(seconds, 30.0f);
  EXPECT_EQ(testing::ScreenOf(f.console).cursor_row(), 19);
  EXPECT_EQ(testing::ScreenOf(f.console).cursor_column(), 1);
}

// The prompt goes to the byte writer without a FitCheck: one that does not fit on the rest of
// the row starts where the cursor is and wraps.
TEST(InputNumbersScreen, PromptThatDoesNotFitWraps) {
  ConsoleFixture f;
  f.console.SetCursor(5, 60);
  f.terminal.Type("7\r");
  float value = kUntouched;
  float* const destinations[] = {&value};
  f.console.InputNumbers(kF1Prompt, destinations);
  EXPECT_EQ(testing::ScreenOf(f.console).RowText(5),
            std::string(59, ' ') + std::string(kF1Prompt, 0, 21));
  EXPECT_EQ(testing::ScreenOf(f.console).RowText(6), std::string(kF1Prompt.substr(21)) + "? 7");
  EXPECT_EQ(value, 7.0f);
  EXPECT_EQ(testing::ScreenOf(f.console).cursor_row(), 7);
}

// No refused line writes any of the variables, not even the fields before its fault; the line
// that is finally valid writes all of them.
TEST(InputNumbersScreen, RefusedLinesWriteNoVariable) {
  const std::vector<std::string> refused = {
      "32,30",       // the line ends before the last field
      "32,30,30,",   // a comma after the last field
      "32,30,1e39",  // too large for single precision in the last field
      "1,2,3.5%",    // a type mismatch in the last field
      "32;30;30",
  };
  for (const std::string& line : refused) {
    SCOPED_TRACE("typed \"" + line + "\"");
    ConsoleFixture f;
    f.console.SetCursor(18, 20);
    f.terminal.Type(line + "\r");
    float values[3] = {kUntouched, kUntouched, kUntouched};
    float* const destinations[] = {&values[0], &values[1], &values[2]};
    EXPECT_TRUE(AsksAgain(f, destinations));
    for (const float v : values) EXPECT_EQ(Bits(v), Bits(kUntouched));
  }
}

// Enter with the cursor moved back onto the first of two rows: the line end goes to the second
// row, where the rest of the text stays, and the redo message comes one row higher than after
// Enter at the end of the text.
TEST(InputNumbersScreen, EnterOnTheFirstRowOfATwoRowLine) {
  // 40 bytes from column 46: 35 on row 17, the last 5 in columns 1 to 5 of row 18.
  const std::string text = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,1617";
  ASSERT_EQ(text.size(), 40u);
  struct Case {
    const char* name;
    bool home_first;
    int redo_row;
  };
  for (const Case& c : {Case{"Home, Enter", true, 19}, Case{"Enter at the end", false, 20}}) {
    SCOPED_TRACE(c.name);
    F1Fixture f;
    f.terminal.Type(text);
    if (c.home_first) f.terminal.Press(scan::kHome);
    f.terminal.Type("\r");
    float value = kUntouched;
    EXPECT_FALSE(f.Run(value));
    const TextScreen& screen = f.terminal.waits.back();
    EXPECT_EQ(screen.RowBytes(17),
              Over(Over(PanelRow(17), 8, std::string(kF1Prompt) + "? "), 46, text.substr(0, 35)));
    EXPECT_EQ(screen.RowBytes(18), Over(PanelRow(18), 1, text.substr(35)));
    EXPECT_EQ(screen.RowBytes(c.redo_row), Over(PanelRow(c.redo_row), 1, kRedo));
    EXPECT_EQ(screen.RowBytes(c.redo_row + 1),
              Over(PanelRow(c.redo_row + 1), 1, std::string(kF1Prompt) + "? "));
    EXPECT_EQ(screen.cursor_row(), c.redo_row + 1);
    EXPECT_EQ(Bits(value), Bits(kUntouched));
  }
}

// Esc, then Enter, gives the empty line: one field takes it as 0, three fields ask again.
TEST(InputNumbersScreen, EscThenEnterGivesTheEmptyLine) {
  {
    F1Fixture f;
    f.terminal.Type("12345\x1b\r");
    float value = kUntouched;
    ASSERT_TRUE(f.Run(value));
    EXPECT_EQ(Bits(value), 0u);  // +0
    EXPECT_EQ(testing::ScreenOf(f.console).RowBytes(17),
              Over(PanelRow(17), 8, std::string(kF1Prompt) + "?      "));
    EXPECT_EQ(testing::ScreenOf(f.console).cursor_row(), 18);
    EXPECT_EQ(testing::ScreenOf(f.console).cursor_column(), 1);
  }
  {
    ConsoleFixture f;
    f.console.SetCursor(18, 20);
    f.terminal.Type("12345\x1b\r");
    float values[3] = {kUntouched, kUntouched, kUntouched};
    float* const destinations[] = {&values[0], &values[1], &values[2]};
    EXPECT_TRUE(AsksAgain(f, destinations));
    EXPECT_EQ(f.terminal.screen_at_script_end->RowText(20), kRedo);
    EXPECT_EQ(f.terminal.screen_at_script_end->RowText(21), "?");
    for (const float v : values) EXPECT_EQ(Bits(v), Bits(kUntouched));
  }
}

// Ctrl+C with 32 typed ends the program; the variable is not written.
TEST(InputNumbersScreen, BreakEndsTheProgramWithoutStoring) {
  ConsoleFixture f;
  f.console.SetCursor(17, 8);
  f.terminal.Type("32\x03x");  // x answers the hold prompt
  float value = kUntouched;
  float* const destinations[] = {&value};
  const int status = f.RunToEnd([&] { f.console.InputNumbers(kF1Prompt, destinations); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Bits(value), Bits(kUntouched));
  EXPECT_EQ(testing::ScreenOf(f.console).RowText(17).substr(0, 47),
            std::string(7, ' ') + std::string(kF1Prompt) + "? 32");
}

// Standard output redirected: the prompt, "? ", the line (once Enter is pressed) and the
// messages go to standard output, every line end as CR LF. The screen shows only the typing,
// from the console's position there, and takes the line end after each typed line.
TEST(InputNumbersRedirected, PromptsAndMessagesGoToStandardOutput) {
  ConsoleFixture f(80, 25, false, true);
  f.console.SetCursor(17, 8);
  f.terminal.Type("1e39\r32.5\r");
  float value = kUntouched;
  float* const destinations[] = {&value};
  f.console.InputNumbers(kF1Prompt, destinations);
  EXPECT_EQ(value, 32.5f);
  const std::string prompt = std::string(kF1Prompt) + "? ";
  EXPECT_EQ(f.terminal.output, prompt + "1e39\r\n\r\nOverflow\r\n" + std::string(kRedo) + "\r\n" +
                                   prompt + "32.5\r\n");
  const TextScreen& screen = testing::ScreenOf(f.console);
  EXPECT_EQ(screen.RowText(17), std::string(7, ' ') + "1e39");
  EXPECT_EQ(screen.RowText(18), "32.5");
  EXPECT_EQ(screen.RowText(19), "");
  EXPECT_EQ(screen.cursor_row(), 19);
  EXPECT_EQ(screen.cursor_column(), 1);
}

}  // namespace
}  // namespace talvexor
