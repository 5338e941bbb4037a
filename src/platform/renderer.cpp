#include "platform/renderer.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/cp437.h"

namespace talvexor::platform {
namespace {

// PC colour numbers (1 blue, 4 red) to the terminal's (1 red, 4 blue).
constexpr std::array<char, 8> kTerminalColour = {'0', '4', '2', '6', '1', '5', '3', '7'};

/// The nearest ASCII character of every byte, never a control character.
struct AsciiGlyphs {
  std::array<char, 256> glyphs{};
  AsciiGlyphs() {
    for (int byte = 0; byte < 256; ++byte) {
      const char c = Cp437ToAscii(static_cast<uint8_t>(byte));
      glyphs[static_cast<size_t>(byte)] = (c < 0x20 || c == 0x7F) ? '?' : c;
    }
  }
};

const AsciiGlyphs& Ascii() {
  static const AsciiGlyphs table;
  return table;
}

// The sequences are built by appending to one string: a literal joined to a number's string
// with operator+ is an insert at its front, whose inlined overlap check GCC 12 misreads in
// optimized builds.

/// CSI n followed by the final byte, the count always written.
std::string CsiWithCount(int n, char final) {
  std::string s = "\x1b[";
  s += std::to_string(n);
  s += final;
  return s;
}

/// CSI n followed by the final byte; a count of 1 is left out.
std::string Csi(int n, char final) {
  if (n != 1) return CsiWithCount(n, final);
  std::string s = "\x1b[";
  s += final;
  return s;
}

std::string CursorPosition(int row, int column) {
  if (row == 1 && column == 1) return "\x1b[H";
  if (column == 1) return CsiWithCount(row, 'H');
  std::string s = "\x1b[";
  s += std::to_string(row);
  s += ';';
  s += std::to_string(column);
  s += 'H';
  return s;
}

/// A full rendition for a PC attribute: colour bits 0-2 foreground, bit 3 intensity, bits
/// 4-6 background, bit 7 blink.
std::string SelectRendition(int attribute) {
  std::string s = "\x1b[0;";
  if ((attribute & 0x08) != 0) s += "1;";
  if ((attribute & 0x80) != 0) s += "5;";
  s += '3';
  s += kTerminalColour[static_cast<size_t>(attribute & 0x07)];
  s += ";4";
  s += kTerminalColour[static_cast<size_t>((attribute >> 4) & 0x07)];
  s += 'm';
  return s;
}

constexpr Cell kBlank{' ', kDisplayAttribute};
// A cell in the terminal's own colours, as an erase leaves it where erases do not take the
// current background: no cell of the model is displayed so (Displayed never gives glyph 0).
constexpr Cell kTerminalBlank{0, 0};

}  // namespace

Renderer::Renderer(RenderOptions options) : options_(options) {}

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

std::string_view Renderer::GlyphBytes(uint8_t byte) const {
  if (options_.utf8) return Cp437ToUtf8(byte);
  return std::string_view(&Ascii().glyphs[byte], 1);
}

Cell Renderer::Displayed(const Cell& cell) const {
  if (options_.utf8) return Cell{cell.glyph == 0x00 ? uint8_t{' '} : cell.glyph, cell.attribute};
  return Cell{static_cast<uint8_t>(Ascii().glyphs[cell.glyph]), cell.attribute};
}

bool Renderer::Changed(const TextScreen& screen, int row, int column) const {
  const size_t index = static_cast<size_t>(row - 1) * static_cast<size_t>(shown_width_) +
                       static_cast<size_t>(column - 1);
  return !(Displayed(screen.at(row, column)) == shown_[index]);
}

std::string Renderer::CursorShapeSequence(CursorShape shape) const {
  const bool linux_console = options_.kind == TerminalKind::kLinuxConsole;
  switch (shape) {
    case CursorShape::kUnderline:
      return linux_console ? "\x1b[?2c" : "\x1b[4 q";
    case CursorShape::kLowerHalf:
      return linux_console ? "\x1b[?4c" : "\x1b[2 q";
    case CursorShape::kHidden:
      break;
  }
  // The user's own shape.
  return linux_console ? "\x1b[?0c" : "\x1b[0 q";
}

void Renderer::WriteCursorCell(const TextScreen& screen, int row, int column, CursorShape shape,
                               Pen& pen, std::string& out) const {
  const Cell cell = Displayed(screen.at(row, column));
  SetAttribute(cell.attribute, pen, out);
  // Underlined in overwrite mode, the cell in reverse video in insert mode (the lower half
  // block): both drawn in the cell's own colours, which show on the black screen.
  out += shape == CursorShape::kUnderline ? "\x1b[4m" : "\x1b[7m";
  out += GlyphBytes(cell.glyph);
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
  const int width = screen.width();
  const int height = screen.height();
  // The program's own cursor, where it is drawn, keeps the terminal's hidden until the end.
  const bool own_cursor =
      own_cursor_ && !finishing && screen.cursor_shape() != CursorShape::kHidden;
  const bool show_cursor =
      finishing || (screen.cursor_shape() != CursorShape::kHidden && !own_cursor);
  // Hidden first, so that the cursor is not seen travelling while the cells are written.
  if (!show_cursor && visibility_ != Visibility::kHidden) {
    out += "\x1b[?25l";
    visibility_ = Visibility::kHidden;
  }

  if (!valid_ || shown_width_ != width || shown_height_ != height) {
    // The terminal may have been written by others meanwhile: its rendition is not known.
    pen_.attribute = -1;
    SetAttribute(kDisplayAttribute, pen_, out);
    out += "\x1b[H\x1b[2J";
    if (!options_.background_erase) BlankBeyondModel(screen, out);
    pen_.row = 1;
    pen_.column = 1;
    pen_.pending_wrap = false;
    shown_.assign(static_cast<size_t>(width) * static_cast<size_t>(height),
                  options_.background_erase ? kBlank : kTerminalBlank);
    shown_width_ = width;
    shown_height_ = height;
    marks_.Forget();
    content_end_.assign(static_cast<size_t>(height), 1);
    last_content_row_ = 0;
    valid_ = true;
    own_cursor_row_ = 0;
  }

  const int rows = ClipRows(screen);
  const int columns = ClipColumns(screen);
  changed_rows_ = marks_.Take(screen, rows, columns);
  for (const ChangedRow& changed : changed_rows_) {
    UpdateContentEnd(screen, changed.row, changed.columns);
  }
  // The pending-wrap column W + 1 shows in column W; a cursor outside the visible part waits
  // at its nearest edge.
  const int cursor_row = std::clamp(screen.cursor_row(), 1, rows);
  const int cursor_column = std::clamp(std::min(screen.cursor_column(), width), 1, columns);
  // The program's own cursor is taken away first wherever anything may change: the cell it
  // stands on is what the model holds again.
  const bool own_cursor_moves =
      !own_cursor || !changed_rows_.empty() || own_cursor_row_ != cursor_row ||
      own_cursor_column_ != cursor_column || own_cursor_shape_ != screen.cursor_shape();
  const bool own_cursor_redrawn = own_cursor_row_ != 0 && own_cursor_moves;
  if (own_cursor_redrawn) {
    MoveTo(screen, own_cursor_row_, own_cursor_column_, MovePurpose::kWrite, pen_, out);
    WriteCell(screen, own_cursor_row_, own_cursor_column_, pen_, out);
    own_cursor_row_ = 0;
  }
  if (finishing && Blank(screen)) {
    // The end's clear, in the terminal's own colours; nothing of the model is left to show.
    out += "\x1b[0m\x1b[H\x1b[2J";
    pen_ = Pen{};
    valid_ = false;
  } else {
    PlanScreen(screen, cursor_row, cursor_column, pen_, out);
  }
  for (const ChangedRow& changed : changed_rows_) {
    const int row = changed.row;
    for (int column = changed.columns.first; column <= changed.columns.last; ++column) {
      shown_[static_cast<size_t>(row - 1) * static_cast<size_t>(width) +
             static_cast<size_t>(column - 1)] = Displayed(screen.at(row, column));
    }
  }

  if (own_cursor && (own_cursor_row_ == 0 || own_cursor_moves)) {
    MoveTo(screen, cursor_row, cursor_column, MovePurpose::kWrite, pen_, out);
    WriteCursorCell(screen, cursor_row, cursor_column, screen.cursor_shape(), pen_, out);
    own_cursor_row_ = cursor_row;
    own_cursor_column_ = cursor_column;
    own_cursor_shape_ = screen.cursor_shape();
  }

  // The terminal's cursor follows the model's even while it is hidden, so that whatever is
  // written after the program (a shell's prompt after a signal) starts where the screen
  // model's cursor stands.
  if (finishing) {
    PlaceForTheShell(screen, cursor_row, cursor_column, out);
  } else {
    MoveTo(screen, cursor_row, cursor_column, MovePurpose::kPlace, pen_, out);
  }
  if (show_cursor) {
    if (finishing) {
      out += CursorShapeSequence(CursorShape::kHidden);
      shape_ = CursorShape::kHidden;
    } else if (shape_ != screen.cursor_shape()) {
      out += CursorShapeSequence(screen.cursor_shape());
      shape_ = screen.cursor_shape();
    }
    if (finishing || visibility_ != Visibility::kShown) out += "\x1b[?25h";
    visibility_ = Visibility::kShown;
  }

  // A new screen model starts its own count.
  if (screen.bell_count() < bells_sounded_) bells_sounded_ = screen.bell_count();
  out.append(static_cast<size_t>(screen.bell_count() - bells_sounded_), '\a');
  bells_sounded_ = screen.bell_count();

  if (finishing) {
    out += "\x1b[0m\x1b>";
    pen_.attribute = -1;
  }
  return out;
}

void Renderer::PlanScreen(const TextScreen& screen, int cursor_row, int cursor_column, Pen& pen,
                          std::string& out) const {
  const int columns = ClipColumns(screen);

  // Where the blank tail of the visible part starts, in reading order: an erase to the end of
  // the screen from there leaves exactly what a clear leaves.
  int tail_row = 1;
  int tail_column = 1;
  if (last_content_row_ != 0) {
    const int column = content_end_[static_cast<size_t>(last_content_row_ - 1)];
    tail_row = column > columns ? last_content_row_ + 1 : last_content_row_;
    tail_column = column > columns ? 1 : column;
  }
  // Cells that have not changed show what the model holds: only changed ones have work.
  int erase_row = 0;
  int erase_column = 0;
  const ChangedRow* tail_changes = nullptr;
  for (auto it = changed_rows_.begin(); it != changed_rows_.end() && erase_row == 0; ++it) {
    const int row = it->row;
    if (row < tail_row) continue;
    if (row == tail_row) tail_changes = &*it;
    const int from = std::max(row == tail_row ? tail_column : 1, it->columns.first);
    for (int column = from; column <= it->columns.last; ++column) {
      if (Changed(screen, row, column)) {
        erase_row = row;
        erase_column = column;
        break;
      }
    }
  }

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
  MoveToCheapest(screen, {tail_row, tail_column}, {erase_row, erase_column}, MovePurpose::kErase,
                 erase_pen, erase_out, Position{cursor_row, cursor_column});
  SetAttribute(kDisplayAttribute, erase_pen, erase_out);
  erase_out += "\x1b[J";

  if (erase_out.size() + PlaceBytes(screen, cursor_row, cursor_column, erase_pen) <
      rows_out.size() + PlaceBytes(screen, cursor_row, cursor_column, rows_pen)) {
    out += erase_out;
    pen = erase_pen;
  } else {
    out += rows_out;
    pen = rows_pen;
  }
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
  while (column > 1 && Displayed(screen.at(row, column - 1)) == kBlank) --column;
  return column;
}

void Renderer::UpdateContentEnd(const TextScreen& screen, int row, Span columns) {
  int& end = content_end_[static_cast<size_t>(row - 1)];
  // The cells after the changed ones are as they were: the content still ends where it did
  // unless it ended among the changed cells or before them.
  if (columns.last >= end - 1) {
    end = columns.last + 1;
    while (end > 1 && Displayed(screen.at(row, end - 1)) == kBlank) --end;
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
  const Cell last = Displayed(screen.at(row, columns));
  if (last.glyph != ' ') return columns + 1;
  // A row that ends in display blanks: where its content ends, kept for every row shown.
  if (last == kBlank) return content_end_[static_cast<size_t>(row - 1)];
  // An erase reaches the terminal's right edge: past a narrower model it may only leave what
  // a clear leaves.
  if (last.attribute != kDisplayAttribute && columns != TerminalColumns(screen)) {
    return columns + 1;
  }
  int column = columns;
  while (column > 1 && Displayed(screen.at(row, column - 1)) == last) --column;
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
  MoveToCheapest(screen, {row, tail}, {row, first}, MovePurpose::kErase, erase_pen, erase_out);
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
  const Cell cell = Displayed(screen.at(row, column));
  SetAttribute(cell.attribute, pen, out);
  out += GlyphBytes(cell.glyph);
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

std::string Renderer::VerticalMove(int from_row, int row, bool after_carriage_return) const {
  const int down = row - from_row;
  if (down == 0) return "";
  // A line feed only after a carriage return: it then means the same whether or not the
  // terminal's output adds a carriage return of its own. A line position keeps the column.
  std::string move = down > 0 ? Csi(down, 'B') : Csi(-down, 'A');
  if (after_carriage_return && down > 0 && static_cast<size_t>(down) < move.size()) {
    move.assign(static_cast<size_t>(down), '\n');
  }
  std::string line_position = CsiWithCount(row, 'd');
  if (line_position.size() < move.size()) move = std::move(line_position);
  return move;
}

std::string Renderer::HorizontalMove(const TextScreen& screen, int row, int from_column, int column,
                                     int attribute) const {
  const int right = column - from_column;
  if (right == 0) return "";
  std::string move = CsiWithCount(column, 'G');
  const std::string relative = right > 0 ? Csi(right, 'C') : Csi(-right, 'D');
  if (relative.size() < move.size()) move = relative;
  if (right < 0 && static_cast<size_t>(-right) < move.size()) {
    move.assign(static_cast<size_t>(-right), '\b');
  }
  // To the right, the cells in between may be written again where that is shorter, when they
  // are in the pen's rendition.
  if (right > 0 && attribute >= 0) {
    std::string rewrite;
    for (int c = from_column; c < column; ++c) {
      const Cell cell = Displayed(screen.at(row, c));
      rewrite += GlyphBytes(cell.glyph);
      if (cell.attribute != attribute || rewrite.size() >= move.size()) return move;
    }
    move = std::move(rewrite);
  }
  return move;
}

// Every cell left of the target on its row is up to date when a move is made (rows and cells
// are brought up to date in reading order), so a move to the right may rewrite them.
void Renderer::MoveTo(const TextScreen& screen, int row, int column, MovePurpose purpose, Pen& pen,
                      std::string& out) const {
  const bool there = pen.row == row && pen.column == column;
  if (there && (!pen.pending_wrap || purpose == MovePurpose::kPlace)) return;
  const bool wraps_there = purpose == MovePurpose::kWrite && pen.pending_wrap &&
                           row == pen.row + 1 && column == 1 && pen.row < TerminalRows(screen);
  if (!wraps_there) {
    std::string best = CursorPosition(row, column);
    // From the pen's column (never from a pending wrap, which terminals resolve differently for
    // relative moves and line positions), or from column 1 after a carriage return; on a tie
    // the earlier of these.
    if (!pen.pending_wrap) {
      std::string from_pen = VerticalMove(pen.row, row, false) +
                             HorizontalMove(screen, row, pen.column, column, pen.attribute);
      if (from_pen.size() < best.size()) best = std::move(from_pen);
    }
    std::string after_return = "\r";
    after_return += VerticalMove(pen.row, row, true);
    after_return += HorizontalMove(screen, row, 1, column, pen.attribute);
    if (after_return.size() < best.size()) best = std::move(after_return);
    out += best;
  }
  // Otherwise the terminal's own wrap takes the next glyph there.
  pen.row = row;
  pen.column = column;
  pen.pending_wrap = false;
}

void Renderer::MoveToCheapest(const TextScreen& screen, Position first, Position last,
                              MovePurpose purpose, Pen& pen, std::string& out,
                              std::optional<Position> then) const {
  // A move's cost, with the placement of the cursor that follows it where there is one.
  const auto cost = [&](const std::string& move, const Pen& moved) {
    return move.size() + (then ? PlaceBytes(screen, then->row, then->column, moved) : 0);
  };
  Pen best_pen = pen;
  std::string best;
  MoveTo(screen, last.row, last.column, purpose, best_pen, best);
  size_t best_cost = cost(best, best_pen);
  const auto consider = [&](int row, int column) {
    Pen candidate_pen = pen;
    std::string candidate;
    MoveTo(screen, row, column, purpose, candidate_pen, candidate);
    const size_t candidate_cost = cost(candidate, candidate_pen);
    if (candidate_cost < best_cost) {
      best = std::move(candidate);
      best_pen = candidate_pen;
      best_cost = candidate_cost;
    }
  };
  // On each row the cost of a move grows with the distance from the pen's column (relative
  // moves, rewritten cells, backspaces) or with the column itself (absolute moves, rewritten
  // cells after a carriage return): the row's first allowed column and the one nearest the
  // pen's are the cheapest there.
  const int columns = ClipColumns(screen);
  for (int row = first.row; row <= last.row; ++row) {
    const int from = row == first.row ? first.column : 1;
    const int to = row == last.row ? last.column : columns;
    if (from > to) continue;
    consider(row, from);
    consider(row, std::clamp(pen.column, from, to));
    // Where the cursor goes next, the erase's move is the placement too.
    if (then && row == then->row) consider(row, std::clamp(then->column, from, to));
  }
  out += best;
  pen = best_pen;
}

size_t Renderer::PlaceBytes(const TextScreen& screen, int row, int column, const Pen& pen) const {
  Pen moved = pen;
  std::string move;
  MoveTo(screen, row, column, MovePurpose::kPlace, moved, move);
  return move.size();
}

}  // namespace talvexor::platform
