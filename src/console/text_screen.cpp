/*
 * Keeps a grid of character cells and turns console bytes into glyphs, cursor moves and scrolls.
 * WriteByte acts on control bytes and hands the rest to WriteGlyph, which goes through LineEnd
 * once a row is full and so may scroll the viewport. Each cell change is logged under one stamp in
 * both its row's log and the screen's, so a renderer can ask for the spans changed since a mark;
 * cursor moves leave no stamp.
 */
#include "console/text_screen.h"

#include <algorithm>

namespace talvexor {

// Cells and logs are sized from the clamped members, which must therefore stay declared before
// them. At least two rows leave the viewport one.
TextScreen::TextScreen(int width, int height)
    : width_(std::clamp(width, 1, kMaxScreenColumns)),
      height_(std::clamp(height, 2, kMaxScreenRows)),
      cells_(static_cast<size_t>(width_) * static_cast<size_t>(height_)),
      row_changes_(static_cast<size_t>(height_)) {
  TouchRows(1, height_);
}

void ChangeLog::Add(uint64_t mark, int first, int last) {
  const auto from = static_cast<uint16_t>(first);
  const auto to = static_cast<uint16_t>(last);
  if (count_ > 0 && !newest_given_out_) {
    // A change next to the last one extends it: a run of cells written one after the other is
    // one change. (Extending one whose mark was given out would be sound, only coarser.)
    Change& newest = changes_[count_ - 1];
    // Touching counts like overlapping: with 3..5 as the newest, 6..6 makes it 3..6, while 7..7
    // becomes a change of its own.
    if (first <= newest.last + 1 && last + 1 >= newest.first) {
      newest = Change{mark, std::min(newest.first, from), std::max(newest.last, to)};
      return;
    }
  }
  if (count_ == kKept) {
    // The two oldest become one, with the later mark: whoever has seen only the first of them
    // is given both.
    changes_[1] = Change{changes_[1].mark, std::min(changes_[0].first, changes_[1].first),
                         std::max(changes_[0].last, changes_[1].last)};
    std::copy(changes_.begin() + 1, changes_.end(), changes_.begin());
    --count_;
  }
  changes_[count_++] = Change{mark, from, to};
  newest_given_out_ = false;
}

Span ChangeLog::Since(uint64_t mark) const {
  // The start lies above any 16-bit position, so with no later change the span stays empty. Marks
  // rise with the index, which lets the walk stop at the first one not after `mark`.
  Span span{0x10000, 0};
  for (int i = count_ - 1; i >= 0 && changes_[static_cast<size_t>(i)].mark > mark; --i) {
    span.first = std::min<int>(span.first, changes_[static_cast<size_t>(i)].first);
    span.last = std::max<int>(span.last, changes_[static_cast<size_t>(i)].last);
  }
  return span;
}

uint64_t TextScreen::NextStamp() {
  // Zero is never given out: a renderer may keep it for rows it has never shown.
  static uint64_t last = 0;
  return ++last;
}

void TextScreen::Touch(int row, int first_column, int last_column) {
  const uint64_t stamp = NextStamp();
  row_changes_[static_cast<size_t>(row - 1)].Add(stamp, first_column, last_column);
  screen_changes_.Add(stamp, row, row);
}

void TextScreen::TouchRows(int first, int last) {
  const uint64_t stamp = NextStamp();
  for (int row = first; row <= last; ++row) {
    row_changes_[static_cast<size_t>(row - 1)].Add(stamp, 1, width_);
  }
  screen_changes_.Add(stamp, first, last);
}

void TextScreen::PlaceCursor(int row, int column) {
  row_ = row;
  column_ = column;
}

void TextScreen::BlankRow(int row) {
  Touch(row, 1, width_);
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(Index(row, 1)), width_, Cell{});
}

void TextScreen::Clear() {
  for (int row = 1; row < height_; ++row) BlankRow(row);
  DrawBottomRow();
  row_ = 1;
  column_ = 1;
  shape_ = CursorShape::kHidden;
}

// With W = 80 there are ten entries; key 10 starts at column 73 and its digits fill 73 and 74.
void TextScreen::DrawBottomRow() {
  BlankRow(height_);
  if (!key_line_) return;
  // W / 8 entries of eight columns: the key's number, an empty label, a blank.
  for (int key = 1; key <= width_ / 8; ++key) {
    const std::string number = std::to_string(key);
    const int column = (key - 1) * 8 + 1;
    for (size_t i = 0; i < number.size(); ++i) {
      at(height_, column + static_cast<int>(i)).glyph = static_cast<uint8_t>(number[i]);
    }
  }
}

void TextScreen::BlankBottomRow() {
  BlankRow(height_);
}

// In a screen of two rows the viewport is row 1 alone, so nothing moves up and the row is just
// blanked.
void TextScreen::ScrollViewport() {
  const int bottom = viewport_bottom();
  if (bottom > 1) {
    std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(Index(2, 1)),
              cells_.begin() + static_cast<std::ptrdiff_t>(Index(bottom + 1, 1)), cells_.begin());
    TouchRows(1, bottom - 1);
  }
  BlankRow(bottom);
  ++scroll_count_;
}

void TextScreen::ScrollWholeScreen() {
  std::copy(cells_.begin() + width_, cells_.end(), cells_.begin());
  TouchRows(1, height_ - 1);
  BlankRow(height_);
  ++scroll_count_;
}

// A cursor on row R counts as on R - 1: with 25 rows, rows 24 and 25 both scroll the viewport and
// end on row 24.
void TextScreen::LineEnd() {
  int row = row_;
  if (row >= height_) row = height_ - 1;
  if (row == viewport_bottom()) {
    ScrollViewport();
    row_ = viewport_bottom();
  } else {
    row_ = row + 1;
  }
  column_ = 1;
}

void TextScreen::FitCheck(size_t n) {
  if (n == 0) return;
  // From column 1 a new line would gain nothing, so an overlong item stays there. With W = 80 at
  // column 75, six bytes fit and seven start a new line.
  if (!ItemFits(n, width_, column_) && column_ > 1) LineEnd();
}

// The wrap waits for the next glyph: filling column 80 of 80 leaves the cursor at 81, so a line
// end arriving then moves down one row, not two.
void TextScreen::WriteGlyph(uint8_t byte) {
  if (pending_wrap()) LineEnd();
  at(row_, column_) = Cell{byte, kDisplayAttribute};
  ++column_;
}

void TextScreen::WriteByte(uint8_t byte) {
  const bool in_viewport = row_ <= viewport_bottom();
  switch (byte) {
    case 0x07:
      Bell();
      return;
    case 0x09:
      // Writes at least one blank, so a cursor already on a tab stop goes on to the next: from 1
      // to 9.
      do {
        WriteGlyph(' ');
      } while (!IsTabStop(column_));
      return;
    case 0x0A:
    case 0x0D:
      LineEnd();
      return;
    case 0x0B:
      row_ = 1;
      column_ = 1;
      return;
    case 0x0C:
      Clear();
      return;
    case 0x1C:  // right
      if (column_ < width_) {
        ++column_;
      } else if (in_viewport && row_ < viewport_bottom()) {
        ++row_;
        column_ = 1;
      }
      return;
    case 0x1D:  // left
      if (column_ > 1) {
        column_ = std::min(column_ - 1, width_);
      } else if (in_viewport && row_ > 1) {
        --row_;
        column_ = width_;
      }
      return;
    case 0x1E:  // up
      if (in_viewport && row_ > 1) --row_;
      return;
    case 0x1F:  // down
      if (in_viewport && row_ < viewport_bottom()) ++row_;
      return;
    default:
      WriteGlyph(byte);
  }
}

void TextScreen::StepBack() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = width_;
  }
}

std::string TextScreen::RowBytes(int row) const {
  std::string bytes(static_cast<size_t>(width_), ' ');
  for (int column = 1; column <= width_; ++column) {
    bytes[static_cast<size_t>(column - 1)] = static_cast<char>(at(row, column).glyph);
  }
  return bytes;
}

std::string TextScreen::RowText(int row) const {
  std::string bytes = RowBytes(row);
  // On a blank row the search gives npos, and npos + 1 is 0, so the whole string is erased.
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return bytes;
}

}  // namespace talvexor
