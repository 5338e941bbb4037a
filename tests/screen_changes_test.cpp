// The plan of changed cells that a painter draws from: which rows and columns of a frame may
// differ from what was drawn, for a painter that keeps only the model's marks.
#include "platform/screen_changes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "console/text_screen.h"

namespace talvexor::platform {
namespace {

/// A painter that keeps a copy of what it drew and draws only the cells the plan names.
struct CopyingPainter {
  ShownMarks marks;
  std::vector<Cell> shown;
  int width = 0;
  int visited = 0;  // cells looked at in the last frame

  void Draw(const TextScreen& screen, int rows, int columns) {
    if (width != screen.width() || shown.size() != static_cast<size_t>(screen.width()) *
                                                       static_cast<size_t>(screen.height())) {
      width = screen.width();
      shown.assign(static_cast<size_t>(width) * static_cast<size_t>(screen.height()),
                   Cell{'?', 0x70});
      marks.Forget();
    }
    visited = 0;
    for (const ChangedRow& changed : marks.Take(screen, rows, columns)) {
      for (int column = changed.columns.first; column <= changed.columns.last; ++column) {
        shown[Index(changed.row, column)] = screen.at(changed.row, column);
        ++visited;
      }
    }
  }
  size_t Index(int row, int column) const {
    return static_cast<size_t>(row - 1) * static_cast<size_t>(width) +
           static_cast<size_t>(column - 1);
  }
  /// The first visible cell that differs from the model, as "row,column"; empty when none.
  std::string Difference(const TextScreen& screen, int rows, int columns) const {
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= columns; ++column) {
        if (!(shown[Index(row, column)] == screen.at(row, column))) {
          return std::to_string(row) + "," + std::to_string(column);
        }
      }
    }
    return "";
  }
};

// A first frame takes every visible row whole; after that a frame takes only the cells that
// changed: one cell, a run of cells written one after the other, and nothing at all.
TEST(ShownMarks, AFrameTakesWhatChanged) {
  TextScreen screen(200, 60);
  ShownMarks marks;
  const std::vector<ChangedRow>& first = marks.Take(screen, 60, 200);
  ASSERT_EQ(first.size(), 60u);
  EXPECT_EQ(first[59].row, 60);
  EXPECT_EQ(first[59].columns.first, 1);
  EXPECT_EQ(first[59].columns.last, 200);

  screen.at(17, 150).glyph = 'x';
  std::vector<ChangedRow> changed = marks.Take(screen, 60, 200);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].row, 17);
  EXPECT_EQ(changed[0].columns.first, 150);
  EXPECT_EQ(changed[0].columns.last, 150);

  screen.PlaceCursor(30, 40);
  for (const char c : std::string("abcdef")) screen.WriteByte(static_cast<uint8_t>(c));
  screen.at(17, 151).glyph = 'y';  // next to a change already drawn: a change of its own
  changed = marks.Take(screen, 60, 200);
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].row, 17);
  EXPECT_EQ(changed[0].columns.first, 151);
  EXPECT_EQ(changed[0].columns.last, 151);
  EXPECT_EQ(changed[1].row, 30);
  EXPECT_EQ(changed[1].columns.first, 40);
  EXPECT_EQ(changed[1].columns.last, 45);

  EXPECT_TRUE(marks.Take(screen, 60, 200).empty());
}

// Only the visible part counts: rows and columns past it are left out, and a row changed
// only there has no work.
TEST(ShownMarks, OnlyTheVisiblePart) {
  TextScreen screen(100, 30);
  ShownMarks marks;
  EXPECT_EQ(marks.Take(screen, 25, 80).size(), 25u);
  screen.at(5, 90).glyph = 'x';
  screen.at(28, 10).glyph = 'y';
  screen.at(6, 70).glyph = 'z';
  screen.at(6, 95).glyph = 'z';
  const std::vector<ChangedRow>& changed = marks.Take(screen, 25, 80);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].row, 6);
  EXPECT_EQ(changed[0].columns.first, 70);
  EXPECT_EQ(changed[0].columns.last, 80);
}

// A frame of another model, or of a copy changed apart from its original, takes every row
// whose mark differs whole; rows with the same mark are the same in both.
TEST(ShownMarks, AnotherModelOrACopyTakesChangedRowsWhole) {
  TextScreen screen(80, 25);
  ShownMarks marks;
  marks.Take(screen, 25, 80);
  TextScreen copy = screen;
  copy.at(3, 10).glyph = 'c';
  screen.at(3, 70).glyph = 's';
  EXPECT_TRUE(marks.Take(copy, 25, 80).size() == 1u);
  const std::vector<ChangedRow>& back = marks.Take(screen, 25, 80);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].row, 3);
  EXPECT_EQ(back[0].columns.first, 1);
  EXPECT_EQ(back[0].columns.last, 80);
}

// Random changes of every kind the model makes (cells, runs of text, line ends and scrolls,
// the key line, clears, copies), a frame after some of them: the painter that draws only the
// planned cells always ends up with the model's visible cells.
TEST(ShownMarks, RandomChangesAlwaysDrawnWhole) {
  std::mt19937 random(20261225);
  for (int round = 0; round < 40; ++round) {
    const int width = 1 + static_cast<int>(random() % 120);
    const int height = 2 + static_cast<int>(random() % 40);
    TextScreen screen(width, height);
    CopyingPainter painter;
    const int rows = 1 + static_cast<int>(random() % static_cast<unsigned>(height));
    const int columns = 1 + static_cast<int>(random() % static_cast<unsigned>(width));
    for (int step = 0; step < 300; ++step) {
      const auto glyph = static_cast<uint8_t>('a' + random() % 26);
      const int row = 1 + static_cast<int>(random() % static_cast<unsigned>(height));
      const int column = 1 + static_cast<int>(random() % static_cast<unsigned>(width));
      switch (random() % 8) {
        case 0:
        case 1:
          screen.at(row, column).glyph = glyph;
          break;
        case 2:
          screen.PlaceCursor(std::min(row, height - 1), column);
          for (auto n = random() % 30; n > 0; --n) screen.WriteByte(glyph);
          break;
        case 3:
          screen.ScrollViewport();
          break;
        case 4:
          screen.SwitchKeyLine();
          break;
        case 5:
          if (random() % 10 == 0) screen.Clear();
          break;
        case 6:
          if (random() % 10 == 0) screen = TextScreen(screen);  // a copy in its place
          break;
        default:
          painter.Draw(screen, rows, columns);
          ASSERT_EQ(painter.Difference(screen, rows, columns), "")
              << "round " << round << " step " << step;
      }
    }
  }
}

// Typing one key at a time on a large screen: each frame looks at the typed cell only.
TEST(ShownMarks, AKeyTypedOnALargeScreenIsOneCell) {
  TextScreen screen(2048, 1024);
  CopyingPainter painter;
  painter.Draw(screen, 1024, 2048);
  screen.PlaceCursor(17, 8);
  for (const char c : std::string("32.50834")) {
    screen.WriteByte(static_cast<uint8_t>(c));
    painter.Draw(screen, 1024, 2048);
    EXPECT_EQ(painter.visited, 1);
  }
  EXPECT_EQ(painter.Difference(screen, 1024, 2048), "");
}

}  // namespace
}  // namespace talvexor::platform
