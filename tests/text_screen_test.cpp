/*
 * Checks the in-memory text screen: where bytes land, how the cursor moves, and when rows wrap,
 * scroll or clear. Positions count from 1, and the default screen has 80 columns and 25 rows. Rows
 * 1 to 24 scroll, while row 25, called row R, stays in place and can carry the key line. After the
 * last column is written the cursor rests in column 81, the pending wrap, and moves to the next
 * row only when something more arrives. Items are written by calling FitCheck with the full length
 * first and then writing the bytes.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace talvexor {
namespace {

// Writes the text as one item: the check sees the whole length before the first byte, so an item
// too long for the rest of the row moves as a unit.
void WriteAll(TextScreen& screen, const std::string& text) {
  screen.FitCheck(text.size());
  for (char c : text) screen.WriteByte(static_cast<uint8_t>(c));
}

struct Position {
  int row;
  int column;
};

// In the pending wrap state the expected column is one past the width, 81 on a default screen.
void ExpectCursor(const TextScreen& screen, Position expected) {
  EXPECT_EQ(screen.cursor_row(), expected.row);
  EXPECT_EQ(screen.cursor_column(), expected.column);
}

TEST(TextScreenWrite, SeventyFiveBytesWithLineEndLeaveCursorOnNextRow) {
  TextScreen screen;
  WriteAll(screen, std::string(75, 'x'));
  screen.LineEnd();
  EXPECT_EQ(screen.RowText(1), std::string(75, 'x'));
  ExpectCursor(screen, {2, 1});
}

// The line end uses up the pending wrap: the cursor goes to row 2, not to row 3, so a full row
// leaves no blank row after it.
TEST(TextScreenWrite, FullRowLeavesPendingWrapAndOneLineEndMovesOneRow) {
  TextScreen screen;
  WriteAll(screen, std::string(80, 'a'));
  EXPECT_TRUE(screen.pending_wrap());
  ExpectCursor(screen, {1, 81});
  screen.LineEnd();
  ExpectCursor(screen, {2, 1});
  EXPECT_EQ(screen.RowText(2), "");
}

// The wrap happens before the byte is stored, so 'b' lands in row 2, column 1, and the cursor ends
// in column 2.
TEST(TextScreenWrite, PrintableByteAfterPendingWrapGoesToNextRow) {
  TextScreen screen;
  WriteAll(screen, std::string(80, 'a'));
  screen.WriteByte('b');
  EXPECT_EQ(screen.RowText(2), "b");
  ExpectCursor(screen, {2, 2});
}

// FitCheck moves an item that would end past column W, unless the cursor is in column 1.
TEST(TextScreenWrite, FitCheckCases) {
  // The cursor is checked twice, after FitCheck and after the bytes, to separate a move made by
  // the check from a wrap made by writing.
  struct Case {
    int start_column;
    size_t length;
    Position expected_start;
    Position expected_end;
  };
  // An item ends in column start + length - 1. From column 50, 31 bytes end in column 80 and stay,
  // while 40 would end in column 89 and move. An item of 100 bytes started in column 1 fills one
  // row and puts 20 bytes on the next, which leaves the cursor in column 21.
  const Case cases[] = {
      {50, 40, {2, 1}, {2, 41}},   // 31 columns remain: the whole text moves
      {50, 31, {1, 50}, {1, 81}},  // ends in column 80: stays, pending wrap
      {1, 100, {1, 1}, {2, 21}},   // longer than a row at column 1: wraps in place
      {8, 100, {2, 1}, {3, 21}},   // moved first, then wraps the same way
      {1, 0, {1, 1}, {1, 1}},      // an empty item always fits
      {81, 1, {2, 1}, {2, 2}},     // pending wrap has no room for anything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "column " << c.start_column << " length " << c.length);
    TextScreen screen;
    // Column 81 is accepted here and puts the screen directly into the pending wrap state.
    screen.PlaceCursor(1, c.start_column);
    screen.FitCheck(c.length);
    ExpectCursor(screen, c.expected_start);
    for (size_t i = 0; i < c.length; ++i) screen.WriteByte('z');
    ExpectCursor(screen, c.expected_end);
  }
}

// From column 2 of a 400-column row, 256 bytes would end in column 257, well inside the row, and
// the item still moves. A length of 255 stays, so the limit lies in the length and not in the room
// left.
TEST(TextScreenWrite, ItemOf256BytesNeverFitsAtAnInnerColumn) {
  TextScreen screen(400, 25);
  screen.PlaceCursor(3, 2);
  screen.FitCheck(256);
  ExpectCursor(screen, {4, 1});
  screen.PlaceCursor(3, 2);
  screen.FitCheck(255);
  ExpectCursor(screen, {3, 2});
}

// A line end on row 24 or on row 25 has the same result: one scroll, with the cursor at the start
// of row 24.
TEST(TextScreenScroll, LineEndOnViewportBottomScrollsAndKeepsRowR) {
  for (const int start_row : {24, 25}) {
    SCOPED_TRACE(start_row);
    TextScreen screen;
    // Marks each row with its own letter, 'B' for row 1 up to 'Z' for row 25. After the scroll,
    // row 1 must show row 2's 'C' and row 25 must still show its 'Z'.
    for (int row = 1; row <= 25; ++row) screen.at(row, 1).glyph = static_cast<uint8_t>('A' + row);
    screen.PlaceCursor(start_row, 5);
    screen.LineEnd();
    ExpectCursor(screen, {24, 1});
    EXPECT_EQ(screen.at(1, 1).glyph, 'A' + 2);
    EXPECT_EQ(screen.at(23, 1).glyph, 'A' + 24);
    EXPECT_EQ(screen.RowText(24), "");
    EXPECT_EQ(screen.at(25, 1).glyph, 'A' + 25);
    EXPECT_EQ(screen.scroll_count(), 1u);
  }
}

// "x" and "y" fill columns 79 and 80 of row 24. The "z" then resolves the pending wrap by
// scrolling, so the first two are found on row 23.
TEST(TextScreenScroll, WrapOnBottomRowScrolls) {
  TextScreen screen;
  screen.PlaceCursor(24, 79);
  for (char c : std::string("xyz")) screen.WriteByte(static_cast<uint8_t>(c));
  // The substring index counts from 0, so 78 is column 79.
  EXPECT_EQ(screen.RowBytes(23).substr(78), "xy");
  EXPECT_EQ(screen.RowText(24), "z");
  ExpectCursor(screen, {24, 2});
}

// Row 25 is blanked too, as no key line is switched on here. Clearing also hides the cursor,
// whatever shape it had.
TEST(TextScreenClear, BlanksEveryRowAndHomesCursor) {
  TextScreen screen;
  for (int row = 1; row <= 25; ++row) screen.at(row, 80).glyph = 'q';
  screen.PlaceCursor(12, 40);
  screen.set_cursor_shape(CursorShape::kUnderline);
  screen.Clear();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.RowText(row), "") << row;
  ExpectCursor(screen, {1, 1});
  EXPECT_EQ(screen.cursor_shape(), CursorShape::kHidden);
}

// Whatever size the terminal reports, the model stays within its bound (and at least one
// column and two rows); its last cell is reachable and row R keeps its key line.
TEST(TextScreenSize, BoundedBothWays) {
  struct Case {
    int width;
    int height;
    int expected_width;
    int expected_height;
  };
  const Case cases[] = {
      {80, 25, 80, 25},
      {kMaxScreenColumns, kMaxScreenRows, kMaxScreenColumns, kMaxScreenRows},
      {kMaxScreenColumns + 1, kMaxScreenRows + 1, kMaxScreenColumns, kMaxScreenRows},
      {65535, 65535, kMaxScreenColumns, kMaxScreenRows},
      {10000, 30, kMaxScreenColumns, 30},
      {100, 3000, 100, kMaxScreenRows},
      {0, 0, 1, 2},
      {-5, 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    TextScreen screen(c.width, c.height);
    EXPECT_EQ(screen.width(), c.expected_width);
    EXPECT_EQ(screen.height(), c.expected_height);
    // Writes to the last cell the limited size allows, to show that the storage matches the
    // reported width and height.
    screen.at(screen.height(), screen.width()).glyph = 'z';
    screen.set_key_line(true);
    screen.Clear();
    EXPECT_EQ(screen.RowBytes(screen.height()).size(), static_cast<size_t>(c.expected_width));
    // A key label takes 8 columns, so the screens limited to a single column show none.
    EXPECT_EQ(screen.RowText(screen.height()).substr(0, 1), c.expected_width >= 8 ? "1" : "");
  }
}

TEST(TextScreenClear, KeyLineStaysOnRowR) {
  TextScreen screen;
  screen.set_key_line(true);
  screen.Clear();
  std::string expected(80, ' ');
  // Key k starts at index (k - 1) * 8, so the label "10" begins at index 72 and takes two
  // characters of the last field.
  for (int key = 1; key <= 10; ++key) {
    const std::string number = std::to_string(key);
    number.copy(&expected[static_cast<size_t>((key - 1) * 8)], number.size());
  }
  EXPECT_EQ(screen.RowBytes(25), expected);
  EXPECT_EQ(screen.RowBytes(25).substr(72, 2), "10");
}

TEST(TextScreenByteWriter, InterpretedControlBytes) {
  struct Case {
    const char* name;
    Position start;
    uint8_t byte;
    Position expected;
  };
  // Tab stops lie at columns 1, 9, 17 and so on, and a tab from column 80 ends in the pending
  // wrap. Right and left cross to the neighbouring row at a row's edge, but stay put at the
  // screen's corners and on row 25. Down on row 24 doesn't scroll.
  const Case cases[] = {
      {"tab from 1", {5, 1}, 0x09, {5, 9}},
      {"tab from 8", {5, 8}, 0x09, {5, 9}},
      {"tab from 9", {5, 9}, 0x09, {5, 17}},
      {"tab from 80", {5, 80}, 0x09, {5, 81}},
      {"line feed", {5, 9}, 0x0A, {6, 1}},
      {"carriage return", {5, 9}, 0x0D, {6, 1}},
      {"vertical tab", {5, 9}, 0x0B, {1, 1}},
      {"right", {5, 9}, 0x1C, {5, 10}},
      {"right at W", {5, 80}, 0x1C, {6, 1}},
      {"right at W on bottom", {24, 80}, 0x1C, {24, 80}},
      {"right at W on row R", {25, 80}, 0x1C, {25, 80}},
      {"left", {5, 9}, 0x1D, {5, 8}},
      {"left at 1", {5, 1}, 0x1D, {4, 80}},
      {"left at top", {1, 1}, 0x1D, {1, 1}},
      {"left at 1 on row R", {25, 1}, 0x1D, {25, 1}},
      {"up", {5, 9}, 0x1E, {4, 9}},
      {"up at top", {1, 9}, 0x1E, {1, 9}},
      {"up on row R", {25, 9}, 0x1E, {25, 9}},
      {"down", {5, 9}, 0x1F, {6, 9}},
      {"down at bottom", {24, 9}, 0x1F, {24, 9}},
      {"bell", {5, 9}, 0x07, {5, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen screen;
    screen.PlaceCursor(c.start.row, c.start.column);
    screen.WriteByte(c.byte);
    ExpectCursor(screen, c.expected);
  }
}

// A tab overwrites the cells it passes: the 'x' in column 2 becomes a blank. The bell only raises
// its count.
TEST(TextScreenByteWriter, TabWritesBlanksAndBellWritesNothing) {
  TextScreen screen;
  screen.at(1, 2).glyph = 'x';
  screen.WriteByte(0x09);
  EXPECT_EQ(screen.RowBytes(1).substr(0, 8), std::string(8, ' '));
  screen.WriteByte(0x07);
  EXPECT_EQ(screen.bell_count(), 1u);
  EXPECT_EQ(screen.RowText(1), "");
}

TEST(TextScreenByteWriter, FormFeedClearsAndOtherControlBytesAreGlyphs) {
  TextScreen screen;
  screen.at(3, 3).glyph = 'x';
  screen.WriteByte(0x0C);
  EXPECT_EQ(screen.RowText(3), "");
  // The form feed has also sent the cursor home, so these five bytes fill columns 1 to 5 of row 1.
  for (const uint8_t b : std::initializer_list<uint8_t>{0x01, 0x08, 0x1B, 0x7F, 0x00}) {
    screen.WriteByte(b);
  }
  // The explicit length keeps the final zero byte, which would otherwise end the string after four
  // characters.
  EXPECT_EQ(screen.RowBytes(1).substr(0, 5), std::string("\x01\x08\x1B\x7F\x00", 5));
}

// WriteGlyph stores 0x0D and 0x0A as characters, where WriteByte would end the line. The second
// glyph resolves the pending wrap and leaves the cursor at row 4, column 2, so the first step back
// reaches column 1 and the next one goes to column 80 of row 3.
TEST(TextScreenGlyph, GlyphWriteShowsControlBytesAndStepBackCrossesRows) {
  TextScreen screen;
  screen.PlaceCursor(3, 80);
  screen.WriteGlyph(0x0D);
  EXPECT_EQ(screen.at(3, 80).glyph, 0x0D);
  EXPECT_TRUE(screen.pending_wrap());
  screen.WriteGlyph(0x0A);
  EXPECT_EQ(screen.at(4, 1).glyph, 0x0A);
  screen.StepBack();
  ExpectCursor(screen, {4, 1});
  screen.StepBack();
  ExpectCursor(screen, {3, 80});
}

}  // namespace
}  // namespace talvexor
