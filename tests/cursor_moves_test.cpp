// The plan of the cursor's moves: from a pen's known state to a cell, the fewest bytes, by an
// absolute position, relative moves, a carriage return and line feeds, backspaces, cells
// written again, or the terminal's own wrap; and the cheapest start of an erase.
#include "platform/cursor_moves.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/text_screen.h"
#include "platform/glyph_encoding.h"

namespace talvexor::platform {
namespace {

std::string Printable(const std::string& bytes) {
  std::string s;
  for (const char c : bytes) {
    if (c == '\x1b') {
      s += "ESC";
    } else if (c == '\r') {
      s += "CR";
    } else if (c == '\n') {
      s += "LF";
    } else if (c == '\b') {
      s += "BS";
    } else {
      s += c;
    }
  }
  return s;
}

struct MoveFixture {
  MoveFixture() {
    // Row 5 reads "abcdefgh" from column 1, in the display attribute.
    screen.PlaceCursor(5, 1);
    for (const char c : std::string("abcdefgh")) screen.WriteByte(static_cast<uint8_t>(c));
  }
  CursorMoves Moves() const { return CursorMoves(screen, glyphs, 25, 80); }

  TextScreen screen{80, 25};
  GlyphEncoding glyphs{true};
};

TEST(CursorMoves, TheShortestMoveToACell) {
  struct Case {
    const char* name;
    Pen pen;
    Position to;
    MovePurpose purpose;
    const char* bytes;  // as Printable shows them
  };
  constexpr int kDisplay = kDisplayAttribute;
  // clang-format off
  const Case cases[] = {
      {"already there", {7, 9, false, -1}, {7, 9}, MovePurpose::kWrite, ""},
      {"far, to column 1: the position without its column",
       {1, 40, false, -1}, {20, 1}, MovePurpose::kPlace, "ESC[20H"},
      {"home", {9, 9, false, -1}, {1, 1}, MovePurpose::kPlace, "ESC[H"},
      {"far, elsewhere: the whole position",
       {1, 40, false, -1}, {20, 30}, MovePurpose::kPlace, "ESC[20;30H"},
      {"one row down, column 1: a carriage return and a line feed",
       {3, 5, false, -1}, {4, 1}, MovePurpose::kWrite, "CRLF"},
      {"one row up, the column kept", {9, 30, false, -1}, {8, 30}, MovePurpose::kWrite, "ESC[A"},
      {"two columns back: backspaces", {9, 30, false, -1}, {9, 28}, MovePurpose::kWrite, "BSBS"},
      {"to the right over cells in the pen's rendition: written again",
       {5, 2, false, kDisplay}, {5, 4}, MovePurpose::kWrite, "bc"},
      {"to the right, the pen's rendition not known: a relative move",
       {5, 70, false, -1}, {5, 72}, MovePurpose::kWrite, "ESC[2C"},
      {"a tie: the absolute column", {5, 2, false, -1}, {5, 4}, MovePurpose::kWrite, "ESC[4G"},
      {"a pending wrap taken by the next glyph",
       {4, 80, true, -1}, {5, 1}, MovePurpose::kWrite, ""},
      {"a pending wrap is not an erase's start",
       {4, 80, true, -1}, {5, 1}, MovePurpose::kErase, "CRLF"},
      {"a placed cursor may stay where the wrap waits",
       {4, 80, true, -1}, {4, 80}, MovePurpose::kPlace, ""},
      {"a write where the wrap waits moves first, never from the pen",
       {4, 80, true, -1}, {4, 80}, MovePurpose::kWrite, "CRESC[80G"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoveFixture f;
    Pen pen = c.pen;
    std::string out;
    f.Moves().MoveTo(c.to.row, c.to.column, c.purpose, pen, out);
    EXPECT_EQ(Printable(out), c.bytes);
    EXPECT_EQ(pen.row, c.to.row);
    EXPECT_EQ(pen.column, c.to.column);
    // A move ends any wait to wrap; only a placement where the wrap waits keeps it.
    EXPECT_EQ(pen.pending_wrap,
              out.empty() && c.purpose == MovePurpose::kPlace && c.pen.pending_wrap);
    if (c.purpose == MovePurpose::kPlace) {
      EXPECT_EQ(f.Moves().PlaceBytes(c.to.row, c.to.column, c.pen), out.size());
    }
  }
}

// An erase may start anywhere from the first to the last position: the one the fewest bytes
// reach, the cursor's placement after it counted where there is one.
TEST(CursorMoves, TheCheapestStartOfAnErase) {
  struct Case {
    const char* name;
    Pen pen;
    Position first;
    Position last;
    std::optional<Position> then;
    Position start;
  };
  const Case cases[] = {
      {"the pen inside the range: no move",
       {10, 20, false, -1},
       {10, 5},
       {12, 70},
       std::nullopt,
       {10, 20}},
      {"the pen above it: the range's first row at the pen's column",
       {3, 20, false, -1},
       {10, 5},
       {12, 70},
       std::nullopt,
       {10, 20}},
      {"the last position on a tie", {1, 1, false, -1}, {12, 70}, {12, 70}, std::nullopt, {12, 70}},
      {"where the cursor is placed next: the erase's move is the placement too",
       {3, 20, false, -1},
       {10, 5},
       {12, 70},
       Position{11, 33},
       {11, 33}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoveFixture f;
    Pen pen = c.pen;
    std::string out;
    f.Moves().MoveToCheapest(c.first, c.last, MovePurpose::kErase, pen, out, c.then);
    EXPECT_EQ(pen.row, c.start.row) << Printable(out);
    EXPECT_EQ(pen.column, c.start.column) << Printable(out);
  }
}

}  // namespace
}  // namespace talvexor::platform
