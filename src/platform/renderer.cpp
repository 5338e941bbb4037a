#include "platform/renderer.h"

#include <algorithm>
#include <cstddef>

#include "platform/cursor_shape.h"
#include "platform/rendition.h"

namespace talvexor::platform {
namespace {

constexpr Cell kBlank{' ', kDisplayAttribute};
// A cell in the terminal's own colours, as an erase leaves it where erases do not take the
// current background: no cell of the model is displayed so (Displayed never gives glyph 0).
constexpr Cell kTerminalBlank{0, 0};

}  // namespace

Renderer::Renderer(RenderOptions options) : options_(options), glyphs_(options.utf8) {}

void Renderer::Invalidate(int terminal_columns, int terminal_rows) {
  valid_ = false;
  terminal_columns_ = std::max(terminal_columns, 0);
  terminal_rows_ = std::max(terminal_rows, 0);
}

std::string Renderer::Render(const TextScreen& screen) {
  return FrameBytes(screen, false);
}

void Renderer::SetupWritten() {
  visibility_ = Visibility::kHidden;
  shape_ = CursorShape::kHidden;
}

std::string Renderer::Finish(const TextScreen& screen) {
  return FrameBytes(screen, true);
}

int Renderer::TerminalColumns(const TextScreen& screen) const {
  return terminal_columns_ > 0 ? terminal_columns_ : screen.width();
}
int Renderer::TerminalRows(const TextScreen& screen) const {
  return terminal_rows_ > 0 ? terminal_rows_ : screen.height();
}
int Renderer::ClipColumns(const TextScreen& screen) const {
  return std::min(screen.width(), TerminalColumns(screen));
}
int Renderer::ClipRows(const TextScreen& screen) const {
  return std::min(screen.height(), TerminalRows(screen));
}

CursorMoves Renderer::Moves(const TextScreen& screen) const {
  return CursorMoves(screen, glyphs_, TerminalRows(screen), ClipColumns(screen));
}

void Renderer::MoveTo(const TextScreen& screen, int row, int column, MovePurpose purpose, Pen& pen,
                      std::string& out) const {
  // Most moves are none (cells written one after another): no plan is made for them.
  if (AlreadyThere(pen, row, column, purpose)) return;
  Moves(screen).MoveTo(row, column, purpose, pen, out);
}

void Renderer::WriteCursorCell(const TextScreen& screen, int row, int column, CursorShape shape,
                               Pen& pen, std::string& out) const {
  const Cell cell = glyphs_.Displayed(screen.at(row, column));
  SetAttribute(cell.attribute, pen, out);
  // Underlined in overwrite mode, the cell in reverse video in insert mode (the lower half
  // block): both drawn in the cell's own colours, which show on the black screen.
  out += shape == CursorShape::kUnderline ? "\x1b[4m" : "\x1b[7m";
  out += glyphs_.Bytes(cell.glyph);
  pen.attribute = -1;  // a rendition that no attribute of the model has
  pen.row = row;
  pen.pending_wrap = column >= TerminalColumns(screen);
  pen.column = pen.pending_wrap ? column : column + 1;
}

void Renderer::BlankBeyondModel(const TextScreen& screen, std::string& out) const {
  const int columns = TerminalColumns(screen);
  const int rows = TerminalRows(screen);
  if (columns <= screen.width() && rows <= screen.height()) return;
  for (int row = 1; row <= rows; ++row) {
    const int first = row <= screen.height() ? screen.width() + 1 : 1;
    if (first > columns) continue;
    out += "\x1b[";
    out += std::to_string(row);
    out += ';';
    out += std::to_string(first);
    out += 'H';
    out.append(static_cast<size_t>(columns - first + 1), ' ');
  }
  // The last blank may leave a wrap pending: the cursor goes home, as after the clear.
  out += "\x1b[H";
}

void Renderer::SetAttribute(int attribute, Pen& pen, std::string& out) const {
  if (pen.attribute == attribute) return;
  out += SelectRendition(attribute);
  pen.attribute = attribute;
}

std::string Renderer::FrameBytes(const TextScreen& screen, bool finishing) {
  std::string out;
  // The program's own cursor, where it is drawn, keeps the terminal's hidden until the end.
  const bool own_cursor =
      own_cursor_ && !finishing && screen.cursor_shape() != CursorShape::kHidden;
  const bool show_cursor =
      finishing || (screen.cursor_shape() != CursorShape::kHidden && !own_cursor);
  // Hidden first, so that the cursor is not seen travelling while the cells are written.
  if (!show_cursor && visibility_ != Visibility::kHidden) {
    out += kHideCursor;
    visibility_ = Visibility::kHidden;
  }
  if (!valid_ || shown_width_ != screen.width() || shown_height_ != screen.height()) {
    StartOver(screen, out);
  }
  const int rows = ClipRows(screen);
  const int columns = ClipColumns(screen);
  changed_rows_ = marks_.Take(screen, rows, columns);
  for (const ChangedRow& changed : changed_rows_) {
    UpdateContentEnd(screen, changed.row, changed.columns);
  }
  // The pending-wrap column W + 1 shows in column W; a cursor outside the visible part waits
  // at its nearest edge.
  const Position cursor{std::clamp(screen.cursor_row(), 1, rows),
                        std::clamp(std::min(screen.cursor_column(), screen.width()), 1, columns)};
  // The program's own cursor is taken away first wherever anything may change: the cell it
  // stands on is what the model holds again.
  const bool own_cursor_moves =
      !own_cursor || !changed_rows_.empty() || own_cursor_row_ != cursor.row ||
      own_cursor_column_ != cursor.column || own_cursor_shape_ != screen.cursor_shape();
  if (own_cursor_row_ != 0 && own_cursor_moves) RemoveOwnCursor(screen, out);
  if (finishing && Blank(screen)) {
    ClearForTheEnd(out);
  } else {
    PlanScreen(screen, cursor.row, cursor.column, pen_, out);
  }
  for (const ChangedRow& changed : changed_rows_) {
    const int row = changed.row;
    for (int column = changed.columns.first; column <= changed.columns.last; ++column) {
      shown_[static_cast<size_t>(row - 1) * static_cast<size_t>(screen.width()) +
             static_cast<size_t>(column - 1)] = glyphs_.Displayed(screen.at(row, column));
    }
  }
  if (own_cursor && (own_cursor_row_ == 0 || own_cursor_moves))
    DrawOwnCursorAt(screen, cursor, out);
  // The terminal's cursor follows the model's even while it is hidden, so that whatever is
  // written after the program (a shell's prompt after a signal) starts where the model's does.
  if (finishing) {
    PlaceForTheShell(screen, cursor.row, cursor.column, out);
  } else {
    MoveTo(screen, cursor.row, cursor.column, MovePurpose::kPlace, pen_, out);
  }
  if (show_cursor) ShowCursor(screen, finishing, out);
  SoundBells(screen, out);
  if (finishing) {
    out += "\x1b[0m\x1b>";
    pen_.attribute = -1;
  }
  return out;
}

void Renderer::StartOver(const TextScreen& screen, std::string& out) {
  // The terminal may have been written by others meanwhile: its rendition is not known.
  pen_.attribute = -1;
  SetAttribute(kDisplayAttribute, pen_, out);
  out += "\x1b[H\x1b[2J";
  if (!options_.background_erase) BlankBeyondModel(screen, out);
  pen_.row = 1;
  pen_.column = 1;
  pen_.pending_wrap = false;
  shown_.assign(static_cast<size_t>(screen.width()) * static_cast<size_t>(screen.height()),
                options_.background_erase ? kBlank : kTerminalBlank);
  shown_width_ = screen.width();
  shown_height_ = screen.height();
  marks_.Forget();
  content_end_.assign(static_cast<size_t>(screen.height()), 1);
  last_content_row_ = 0;
  valid_ = true;
  own_cursor_row_ = 0;
}

void Renderer::RemoveOwnCursor(const TextScreen& screen, std::string& out) {
  MoveTo(screen, own_cursor_row_, own_cursor_column_, MovePurpose::kWrite, pen_, out);
  WriteCell(screen, own_cursor_row_, own_cursor_column_, pen_, out);
  own_cursor_row_ = 0;
}

void Renderer::ClearForTheEnd(std::string& out) {
  // In the terminal's own colours; nothing of the model is left to show.
  out += "\x1b[0m\x1b[H\x1b[2J";
  pen_ = Pen{};
  valid_ = false;
}

void Renderer::DrawOwnCursorAt(const TextScreen& screen, Position cursor, std::string& out) {
  MoveTo(screen, cursor.row, cursor.column, MovePurpose::kWrite, pen_, out);
  WriteCursorCell(screen, cursor.row, cursor.column, screen.cursor_shape(), pen_, out);
  own_cursor_row_ = cursor.row;
  own_cursor_column_ = cursor.column;
  own_cursor_shape_ = screen.cursor_shape();
}

void Renderer::ShowCursor(const TextScreen& screen, bool finishing, std::string& out) {
  if (finishing) {
    out += CursorShapeSequence(CursorShape::kHidden, options_.kind);
    shape_ = CursorShape::kHidden;
  } else if (shape_ != screen.cursor_shape()) {
    out += CursorShapeSequence(screen.cursor_shape(), options_.kind);
    shape_ = screen.cursor_shape();
  }
  if (finishing || visibility_ != Visibility::kShown) out += kShowCursor;
  visibility_ = Visibility::kShown;
}

void Renderer::SoundBells(const TextScreen& screen, std::string& out) {
  // A new screen model starts its own count.
  if (screen.bell_count() < bells_sounded_) bells_sounded_ = screen.bell_count();
  out.append(static_cast<size_t>(screen.bell_count() - bells_sounded_), '\a');
  bells_sounded_ = screen.bell_count();
}

void Renderer::PlanScreen(const TextScreen& screen, int cursor_row, int cursor_column, Pen& pen,
                          std::string& out) const {
  const int columns = ClipColumns(screen);
  const Position tail = ScreenTailStart(columns);
  const int tail_row = tail.row;
  const int tail_column = tail.column;
  const ChangedRow* tail_changes = nullptr;
  const Position erase = FirstChangeFrom(screen, tail, tail_changes);
  const int erase_row = erase.row;
  const int erase_column = erase.column;

  Pen rows_pen = pen;
  std::string rows_out;
  for (const ChangedRow& changed : changed_rows_) {
    PlanRow(screen, changed, columns, true, rows_pen, rows_out);
  }
  if (erase_row == 0 || !options_.background_erase) {
    out += rows_out;
    pen = rows_pen;
    return;
  }

  Pen erase_pen = pen;
  std::string erase_out;
  for (const ChangedRow& changed : changed_rows_) {
    if (changed.row >= tail_row) break;
    PlanRow(screen, changed, columns, true, erase_pen, erase_out);
  }
  if (tail_column > 1 && tail_changes != nullptr) {
    PlanRow(screen, *tail_changes, tail_column - 1, false, erase_pen, erase_out);
  }
  // The cells from the tail's start up to the first changed one are blank on the terminal
  // already: the erase may start at any of them. Only the cursor's placement follows it.
  Moves(screen).MoveToCheapest({tail_row, tail_column}, {erase_row, erase_column},
                               MovePurpose::kErase, erase_pen, erase_out,
                               Position{cursor_row, cursor_column});
  SetAttribute(kDisplayAttribute, erase_pen, erase_out);
  erase_out += "\x1b[J";

  if (erase_out.size() + Moves(screen).PlaceBytes(cursor_row, cursor_column, erase_pen) <
      rows_out.size() + Moves(screen).PlaceBytes(cursor_row, cursor_column, rows_pen)) {
    out += erase_out;
    pen = erase_pen;
  } else {
    out += rows_out;
    pen = rows_pen;
  }
}

Position Renderer::ScreenTailStart(int columns) const {
  if (last_content_row_ == 0) return {1, 1};
  const int column = content_end_[static_cast<size_t>(last_content_row_ - 1)];
  if (column > columns) return {last_content_row_ + 1, 1};
  return {last_content_row_, column};
}

bool Renderer::Blank(const TextScreen& screen) const {
  for (int row = 1; row <= ClipRows(screen); ++row) {
    if (ContentEnd(screen, row) > 1) return false;
  }
  return true;
}

void Renderer::PlaceForTheShell(const TextScreen& screen, int row, int column, std::string& out) {
  int last = 0;
  for (int r = row; r <= ClipRows(screen); ++r) {
    if (ContentEnd(screen, r) > 1) last = r;
  }
  if (last == 0) {
    MoveTo(screen, row, column, MovePurpose::kPlace, pen_, out);
    return;
  }
  const int bottom = TerminalRows(screen);
  if (last < bottom) {
    out += CursorPosition(last + 1, 1);
    pen_.row = last + 1;
  } else {
    // The new row in the terminal's own colours.
    out += CursorPosition(bottom, 1) + "\x1b[0m\r\n";
    pen_.attribute = -1;
    pen_.row = bottom;
  }
  pen_.column = 1;
  pen_.pending_wrap = false;
}

int Renderer::ContentEnd(const TextScreen& screen, int row) const {
  int column = ClipColumns(screen) + 1;
  while (column > 1 && glyphs_.Displayed(screen.at(row, column - 1)) == kBlank) --column;
  return column;
}

void Renderer::UpdateContentEnd(const TextScreen& screen, int row, Span columns) {
  int& end = content_end_[static_cast<size_t>(row - 1)];
  // The cells after the changed ones are as they were: the content still ends where it did
  // unless it ended among the changed cells or before them.
  if (columns.last >= end - 1) {
    end = columns.last + 1;
    while (end > 1 && glyphs_.Displayed(screen.at(row, end - 1)) == kBlank) --end;
  }
  if (end > 1) {
    last_content_row_ = std::max(last_content_row_, row);
  } else {
    while (last_content_row_ > 0 && content_end_[static_cast<size_t>(last_content_row_ - 1)] == 1) {
      --last_content_row_;
    }
  }
}

int Renderer::BlankTailStart(const TextScreen& screen, int row) const {
  const int columns = ClipColumns(screen);
  const Cell last = glyphs_.Displayed(screen.at(row, columns));
  if (last.glyph != ' ') return columns + 1;
  // A row that ends in display blanks: where its content ends, kept for every row shown.
  if (last == kBlank) return content_end_[static_cast<size_t>(row - 1)];
  // An erase reaches the terminal's right edge: past a narrower model it may only leave what
  // a clear leaves.
  if (last.attribute != kDisplayAttribute && columns != TerminalColumns(screen)) {
    return columns + 1;
  }
  int column = columns;
  while (column > 1 && glyphs_.Displayed(screen.at(row, column - 1)) == last) --column;
  return column;
}

void Renderer::PlanRow(const TextScreen& screen, const ChangedRow& changed, int last,
                       bool allow_erase, Pen& pen, std::string& out) const {
  const int row = changed.row;
  const int tail =
      allow_erase && options_.background_erase ? BlankTailStart(screen, row) : last + 1;
  const int changed_last = std::min(last, changed.columns.last);
  WriteChangedCells(screen, row, changed.columns.first, std::min(changed_last, tail - 1), pen, out);
  if (tail > last) return;
  int first = std::max(tail, changed.columns.first);
  while (first <= changed_last && !Changed(screen, row, first)) ++first;
  if (first > changed_last) return;

  Pen write_pen = pen;
  std::string write_out;
  WriteChangedCells(screen, row, first, changed_last, write_pen, write_out);

  Pen erase_pen = pen;
  std::string erase_out;
  // The unchanged cells from the tail's start to the first changed one are blank on the
  // terminal already, in the erase's attribute: the erase may start at any of them.
  Moves(screen).MoveToCheapest({row, tail}, {row, first}, MovePurpose::kErase, erase_pen,
                               erase_out);
  SetAttribute(screen.at(row, last).attribute, erase_pen, erase_out);
  erase_out += "\x1b[K";

  if (erase_out.size() < write_out.size()) {
    out += erase_out;
    pen = erase_pen;
  } else {
    out += write_out;
    pen = write_pen;
  }
}

void Renderer::WriteChangedCells(const TextScreen& screen, int row, int from, int last, Pen& pen,
                                 std::string& out) const {
  for (int column = from; column <= last; ++column) {
    if (!Changed(screen, row, column)) continue;
    MoveTo(screen, row, column, MovePurpose::kWrite, pen, out);
    WriteCell(screen, row, column, pen, out);
  }
}

void Renderer::WriteCell(const TextScreen& screen, int row, int column, Pen& pen,
                         std::string& out) const {
  const Cell cell = glyphs_.Displayed(screen.at(row, column));
  SetAttribute(cell.attribute, pen, out);
  out += glyphs_.Bytes(cell.glyph);
  pen.row = row;
  // In the terminal's last column the cursor stays, waiting to wrap with the next glyph.
  if (column >= TerminalColumns(screen)) {
    pen.column = column;
    pen.pending_wrap = true;
  } else {
    pen.column = column + 1;
    pen.pending_wrap = false;
  }
}

}  // namespace talvexor::platform
