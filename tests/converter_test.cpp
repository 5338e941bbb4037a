#include "converter/converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "code_page_437.h"
#include "console/number_format.h"
#include "converter_run.h"
#include "expected_screens.h"

namespace talvexor {
namespace {

using testing::ConverterRun;

const std::string kTop = "    \xC9" + std::string(69, '\xCD') + "\xBB";
const std::string kSeparator = "    \xCC" + std::string(69, '\xCD') + "\xB9";
const std::string kBlank = "    \xBA" + std::string(69, ' ') + "\xBA";
const std::string kBottom = "    \xC8" + std::string(69, '\xCD') + "\xBC";
std::string Boxed(const std::string& interior) {
  return "    \xBA" + interior + "\xBA";
}

std::string Pad(const std::string& row) {
  return row + std::string(80 - row.size(), ' ');
}

// A box row with a text written over it from a column, the cells it does not cover kept.
std::string Over(const std::string& row, int column, const std::string& text) {
  std::string result = Pad(row);
  result.replace(static_cast<size_t>(column - 1), text.size(), text);
  return result;
}

// Rows of a screen as the tests expect them (tests/shared/screens.json), from row `first`, each
// blank to column 80 after its text; `skipped` rows are not compared.
void ExpectRows(const TextScreen& s, int first, std::span<const std::string_view> rows,
                std::initializer_list<int> skipped = {}) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = first + static_cast<int>(i);
    if (std::find(skipped.begin(), skipped.end(), row) != skipped.end()) continue;
    std::string expected(rows[i]);
    const auto columns =
        std::count_if(expected.begin(), expected.end(), [](char c) { return (c & 0xC0) != 0x80; });
    expected.append(static_cast<size_t>(80 - columns), ' ');
    EXPECT_EQ(testing::GlyphsUtf8(s.RowBytes(row)), expected) << "row " << row;
  }
}

// The menu screen as the user sees it, written out whole.
void ExpectMenu(const TextScreen& s) {
  ExpectRows(s, 1, testing::expected::kMenu);
}

// The panel's rows, apart from rows 17 and 18 where the conversions ask for their line.
void ExpectPanel(const TextScreen& s) {
  ExpectRows(s, 15, testing::expected::kPanel, {17, 18});
}

TEST(Menu, DrawnByteForByteWithCursorOnRow14) {
  ConverterRun run;
  run.Run();
  ExpectMenu(run.screen());
  for (int row = 14; row <= 25; ++row) EXPECT_EQ(run.screen().RowText(row), "") << row;
  EXPECT_EQ(run.screen().cursor_row(), 14);
  EXPECT_EQ(run.screen().cursor_column(), 1);
  EXPECT_EQ(run.screen().cursor_shape(), CursorShape::kHidden);
  EXPECT_FALSE(run.ended);
}

// Keys that mean nothing at the menu are dropped without a redraw; F1 is still honoured next.
TEST(Menu, OtherKeysDoNothing) {
  ConverterRun run;
  run.f.terminal.Type(";<=\x1B\r a\x03");
  for (const uint8_t scan :
       std::initializer_list<uint8_t>{0x3E, 0x44, 0x85, 0x86, 0x48, 0x4B, 0x54, 0x5E, 0x68, 0x10}) {
    run.f.terminal.Press(scan);
  }
  run.f.terminal.keys.push_back({0, 0});  // Ctrl+Break
  run.Run();
  ExpectMenu(run.screen());
  EXPECT_EQ(run.screen().RowText(15), "") << "no panel";
  EXPECT_EQ(run.screen().cursor_row(), 14);
  EXPECT_TRUE(run.f.terminal.keys.empty());
}

// F1 and F2 draw the key panel under the menu, then ask for their line inside it.
TEST(Menu, F1AndF2DrawTheKeyPanel) {
  for (const uint8_t key : {scan::kF1, scan::kF2}) {
    SCOPED_TRACE(int(key));
    ConverterRun run;
    run.f.terminal.Type("x");
    run.f.terminal.Press(key);
    run.Run();
    ExpectMenu(run.screen());
    ExpectPanel(run.screen());
    EXPECT_EQ(run.state.KeyPressed, KeyString::Extended(key));
  }
}

TEST(Menu, KeyEndingTheResultHoldIsConsumed) {
  ConverterRun run;
  run.f.terminal.Press(scan::kF1);
  run.f.terminal.Type("1\r");
  run.f.terminal.Press(scan::kF1);  // ends the hold: back to the menu only
  run.Run();
  ExpectMenu(run.screen());
  EXPECT_EQ(run.screen().RowText(15), "") << "the menu was drawn anew, without the panel";
}

// The holds take Esc and a digit as two keys: an Esc that ends the result hold is no Esc at the
// menu, so the 1 typed there is only a 1 (the menu's reader would make the two F1).
TEST(Menu, EscapeEndingTheResultHoldIsNotTheMenusEscape) {
  ConverterRun run;
  run.f.terminal.Press(scan::kF1);
  run.f.terminal.Type("1\r");
  run.f.terminal.keys.push_back(Keystroke{0x1B, scan::kEsc});  // ends the hold
  run.f.terminal.Type("1");
  run.Run();
  ExpectMenu(run.screen());
  EXPECT_EQ(run.screen().RowText(15), "") << "the menu without the panel: F1 not opened";
  EXPECT_EQ(run.state.KeyPressed, KeyString::Character('1'));
}

// The credits stand over the panel from column 8, its borders and prompt kept, until a key.
TEST(Closing, CreditsStandInThePanelUntilAKey) {
  ConverterRun run;
  run.f.terminal.Press(scan::kF3);
  run.Run();
  ASSERT_FALSE(run.ended) << "the closing screen waits for a key";
  const TextScreen& s = run.screen();
  ExpectMenu(s);
  EXPECT_EQ(s.RowBytes(15), Pad(kTop));
  EXPECT_EQ(s.RowBytes(16), Pad(kBlank));
  EXPECT_EQ(s.RowBytes(17),
            Over(kBlank, 8, "      This program courtesy of The Quorvelle Company"));
  EXPECT_EQ(s.RowBytes(18), Over(kBlank, 8, "                   Tel: 555-014-2386"));
  EXPECT_EQ(s.RowBytes(19), Pad(kBlank));
  EXPECT_EQ(s.RowBytes(20),
            Over(kBlank, 8, "     Survey conversions for the working field navigator"));
  EXPECT_EQ(s.RowBytes(21), Pad(kBlank));
  EXPECT_EQ(s.RowBytes(22),
            Pad(Boxed("   Press any key to continue...                                      ")));
  EXPECT_EQ(s.RowBytes(23), Pad(kBottom));
  EXPECT_EQ(s.cursor_row(), 21);
  EXPECT_EQ(s.cursor_column(), 1);
}

TEST(Closing, AnyKeyEndsWithBlankScreenAndStatusZero) {
  for (const Keystroke key :
       {Keystroke{0, scan::kF1}, Keystroke{0, scan::kF3}, Keystroke{'q', 0}, Keystroke{0x03, 0}}) {
    ConverterRun run;
    run.f.terminal.Press(scan::kF3);
    run.f.terminal.keys.push_back(key);
    run.Run();
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.f.console.error_code(), 0);
    const TextScreen& s = *run.f.terminal.restored_screen;
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.RowText(row), "") << row;
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(run.f.terminal.output, "");
    EXPECT_EQ(run.f.terminal.keys_left_at_last_key, 1U) << "the terminal told: the key is the last";
  }
}

// Every key typed ahead is taken by the wait it belongs to: the menu drops "zz", F2 converts
// 1,2,3, the first F3 only ends the result hold, the second opens the closing screen and "!"
// ends it. A key taken by the wrong wait leaves one over or waits past the script.
TEST(Closing, KeysTypedAheadAreTakenInOrder) {
  ConverterRun run;
  run.f.terminal.Type("zz");
  run.f.terminal.Press(scan::kF2);
  run.f.terminal.Type("1,2,3\r");
  run.f.terminal.Press(scan::kF3);
  run.f.terminal.Press(scan::kF3);
  run.f.terminal.Type("!");
  run.Run();
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.f.terminal.keys.empty());
  EXPECT_EQ(run.state.Degrees, 1.0f);
  EXPECT_EQ(run.state.Minutes, 2.0f);
  EXPECT_EQ(run.state.Seconds, 3.0f);
  EXPECT_EQ(FormatNumber(run.state.DecimalResult).view(), " 1.034167");
  EXPECT_EQ(run.state.KeyPressed, KeyString::Character('!'));
}

}  // namespace
}  // namespace talvexor
