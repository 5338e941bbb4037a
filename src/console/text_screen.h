// The character screen: cells of code page 437 bytes with their attribute, the cursor, the
// scrolling viewport and the key line. A plain value with no knowledge of any terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvexor {

/// Light grey on black: the attribute of every cell that the console writes, clears or scrolls.
inline constexpr uint8_t kDisplayAttribute = 0x07;

struct Cell {
  uint8_t glyph = ' ';
  uint8_t attribute = kDisplayAttribute;

  friend bool operator==(const Cell&, const Cell&) = default;
};

/// The largest screen held. A terminal may report up to 65535 by 65535 cells; the model, and the
/// terminal layer's copy of what it shows, grow with the product, and the first frame and every
/// repaint write every cell, so an unbounded model costs gigabytes and seconds. 2048 by 1024 is
/// more than a display shows in any legible font (an 8K display, 7680 by 4320 pixels, in a 4 by 6
/// pixel font is 1920 by 720) and keeps the model at 4 MiB. Cells of a larger terminal beyond it
/// are left blank: nothing is drawn there.
inline constexpr int kMaxScreenColumns = 2048;
inline constexpr int kMaxScreenRows = 1024;

/// Tab stops stand every eight columns: 1, 9, 17, ... (columns counted from 1).
inline constexpr int kTabSpacing = 8;
constexpr bool IsTabStop(int column) {
  return (column - 1) % kTabSpacing == 0;
}
/// The first tab stop after `column`.
constexpr int NextTabStop(int column) {
  return ((column - 1) / kTabSpacing + 1) * kTabSpacing + 1;
}

/// Whether an item of n bytes written from `column` on ends in column `width` or before. An
/// item of 256 bytes or more never fits, whatever the width.
constexpr bool ItemFits(size_t n, int width, int column) {
  return n < 256 && static_cast<long>(n) <= width - (column - 1);
}

/// A range of columns (or rows), counted from 1; empty when first > last.
struct Span {
  int first = 1;
  int last = 0;
  bool empty() const { return first > last; }
};

/// The recent changes of a line of cells (one row's columns, or the screen's rows), each a
/// span and the mark it was made at. A few are kept apart and older ones merged, so that the
/// changes after any mark always lie in what Since gives, and exactly so while they are few.
class ChangeLog {
 public:
  void Add(uint64_t mark, int first, int last);
  /// The smallest span that holds every change made after `mark`.
  Span Since(uint64_t mark) const;
  /// The mark of the last change; 0 before the first. A mark given out here stays that
  /// change's: later changes go into changes of their own.
  uint64_t latest() const {
    newest_given_out_ = true;
    return count_ == 0 ? 0 : changes_[count_ - 1].mark;
  }

 private:
  struct Change {
    uint64_t mark;
    uint16_t first;
    uint16_t last;
  };
  static constexpr uint8_t kKept = 4;
  std::array<Change, kKept> changes_{};
  uint8_t count_ = 0;
  mutable bool newest_given_out_ = false;
};

/// How the cursor is shown: hidden, or one of the two shapes of line input.
enum class CursorShape : uint8_t { kHidden, kUnderline, kLowerHalf };

/// W columns by R rows, at least 1 by 2 and at most kMaxScreenColumns by kMaxScreenRows. Rows 1
/// to R - 1 are the viewport, which scrolls; row R never scrolls. Rows and columns count from 1;
/// the cursor column may be W + 1, the pending-wrap state.
class TextScreen {
 public:
  explicit TextScreen(int width = 80, int height = 25);

  int width() const { return width_; }
  int height() const { return height_; }
  int viewport_bottom() const { return height_ - 1; }

  const Cell& at(int row, int column) const { return cells_[Index(row, column)]; }
  /// A cell to change: it counts as changed now, so a reference is good until the next frame
  /// only.
  Cell& at(int row, int column) {
    Touch(row, column, column);
    return cells_[Index(row, column)];
  }

  /// A mark of the row's last change: equal marks mean no cell of the row has changed in
  /// between. Marks are unique across every screen model, so that a frame compared with a copy
  /// or with another model sees every row that may differ.
  uint64_t row_stamp(int row) const { return row_changes_[static_cast<size_t>(row - 1)].latest(); }
  /// The mark of the last change of any row.
  uint64_t stamp() const { return screen_changes_.latest(); }
  /// Which model the marks belong to: every model, and every copy of one, has its own. Within
  /// one model the spans below hold every change after a mark the model gave out; a copy,
  /// changed apart from its original, is another model.
  uint64_t identity() const { return identity_.value; }
  /// The rows changed after the model's `mark`, and the columns of `row` changed after the
  /// row's `mark`.
  Span RowsChangedSince(uint64_t mark) const { return screen_changes_.Since(mark); }
  Span ColumnsChangedSince(int row, uint64_t mark) const {
    return row_changes_[static_cast<size_t>(row - 1)].Since(mark);
  }

  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  /// Places the cursor without any range check against the viewport; column may be W + 1.
  void PlaceCursor(int row, int column);
  bool pending_wrap() const { return column_ == width_ + 1; }

  CursorShape cursor_shape() const { return shape_; }
  void set_cursor_shape(CursorShape shape) { shape_ = shape; }

  /// The flag for the function-key line on row R.
  bool key_line() const { return key_line_; }
  void set_key_line(bool on) { key_line_ = on; }
  /// Flips the KeyLine flag and draws or blanks row R; the cursor stays where it is.
  void SwitchKeyLine() {
    key_line_ = !key_line_;
    DrawBottomRow();
  }

  /// Counts every scroll of the viewport, so that a caller can follow cells that move up.
  uint64_t scroll_count() const { return scroll_count_; }
  /// Counts every bell sounded; the terminal sounds the ones it has not yet sounded.
  uint64_t bell_count() const { return bell_count_; }
  void Bell() { ++bell_count_; }

  /// Blanks every row (row R shows the key line while it is on); cursor to row 1, column 1.
  void Clear();
  /// Row R blank, or the key line while the flag is on; the cursor does not move.
  void DrawBottomRow();
  /// Fills row R with blanks, whatever the key line flag says; the cursor does not move.
  void BlankBottomRow();
  /// Moves rows 2..R-1 up one row and blanks row R-1; row R stays.
  void ScrollViewport();
  /// Moves every row up one and blanks row R (the scroll of output written past the bottom).
  void ScrollWholeScreen();
  /// Starts a new line below the cursor's row, scrolling the viewport at its bottom.
  void LineEnd();
  /// A LineEnd first when an item of n bytes does not fit on the rest of the cursor's row.
  void FitCheck(size_t n);
  /// Puts a byte's glyph at the cursor, whatever the byte: pending wrap, then the cell.
  void WriteGlyph(uint8_t byte);
  /// The byte writer: the interpreted control bytes act; every other byte is a glyph.
  void WriteByte(uint8_t byte);
  /// One cell back, from column 1 to column W of the row above; no check against the viewport.
  void StepBack();

  /// The glyph bytes of one row, for tests and dumps (no attribute).
  std::string RowBytes(int row) const;
  /// A row as text with trailing blanks removed, for assertions on whole screens.
  std::string RowText(int row) const;

 private:
  size_t Index(int row, int column) const {
    return static_cast<size_t>(row - 1) * static_cast<size_t>(width_) +
           static_cast<size_t>(column - 1);
  }
  void BlankRow(int row);
  void Touch(int row, int first_column, int last_column);
  void TouchRows(int first, int last);
  static uint64_t NextStamp();

  /// A new value for every model and every copy.
  struct Identity {
    uint64_t value = NextStamp();
    Identity() = default;
    Identity(const Identity&) : value(NextStamp()) {}
    Identity& operator=(const Identity&) {
      value = NextStamp();
      return *this;
    }
  };

  int width_;
  int height_;
  std::vector<Cell> cells_;
  std::vector<ChangeLog> row_changes_;  // the columns of each row's changes
  ChangeLog screen_changes_;            // the rows of every change
  Identity identity_;
  int row_ = 1;
  int column_ = 1;
  CursorShape shape_ = CursorShape::kHidden;
  bool key_line_ = false;
  uint64_t scroll_count_ = 0;
  uint64_t bell_count_ = 0;
};

}  // namespace talvexor
