#include "platform/cursor_moves.h"

#include <algorithm>

namespace talvexor::platform {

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

std::string CursorMoves::VerticalMove(int from_row, int row, bool after_carriage_return) const {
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

std::string CursorMoves::HorizontalMove(int row, int from_column, int column, int attribute) const {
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
      const Cell cell = glyphs_.Displayed(screen_.at(row, c));
      rewrite += glyphs_.Bytes(cell.glyph);
      if (cell.attribute != attribute || rewrite.size() >= move.size()) return move;
    }
    move = std::move(rewrite);
  }
  return move;
}

void CursorMoves::MoveTo(int row, int column, MovePurpose purpose, Pen& pen,
                         std::string& out) const {
  if (AlreadyThere(pen, row, column, purpose)) return;
  const bool wraps_there = purpose == MovePurpose::kWrite && pen.pending_wrap &&
                           row == pen.row + 1 && column == 1 && pen.row < terminal_rows_;
  if (!wraps_there) {
    std::string best = CursorPosition(row, column);
    // From the pen's column (never from a pending wrap, which terminals resolve differently for
    // relative moves and line positions), or from column 1 after a carriage return; on a tie
    // the earlier of these.
    if (!pen.pending_wrap) {
      std::string from_pen = VerticalMove(pen.row, row, false) +
                             HorizontalMove(row, pen.column, column, pen.attribute);
      if (from_pen.size() < best.size()) best = std::move(from_pen);
    }
    std::string after_return = "\r";
    after_return += VerticalMove(pen.row, row, true);
    after_return += HorizontalMove(row, 1, column, pen.attribute);
    if (after_return.size() < best.size()) best = std::move(after_return);
    out += best;
  }
  // Otherwise the terminal's own wrap takes the next glyph there.
  pen.row = row;
  pen.column = column;
  pen.pending_wrap = false;
}

void CursorMoves::MoveToCheapest(Position first, Position last, MovePurpose purpose, Pen& pen,
                                 std::string& out, std::optional<Position> then) const {
  // A move's cost, with the placement of the cursor that follows it where there is one.
  const auto cost = [&](const std::string& move, const Pen& moved) {
    return move.size() + (then ? PlaceBytes(then->row, then->column, moved) : 0);
  };
  Pen best_pen = pen;
  std::string best;
  MoveTo(last.row, last.column, purpose, best_pen, best);
  size_t best_cost = cost(best, best_pen);
  const auto consider = [&](int row, int column) {
    Pen candidate_pen = pen;
    std::string candidate;
    MoveTo(row, column, purpose, candidate_pen, candidate);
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
  for (int row = first.row; row <= last.row; ++row) {
    const int from = row == first.row ? first.column : 1;
    const int to = row == last.row ? last.column : columns_;
    if (from > to) continue;
    consider(row, from);
    consider(row, std::clamp(pen.column, from, to));
    // Where the cursor goes next, the erase's move is the placement too.
    if (then && row == then->row) consider(row, std::clamp(then->column, from, to));
  }
  out += best;
  pen = best_pen;
}

size_t CursorMoves::PlaceBytes(int row, int column, const Pen& pen) const {
  Pen moved = pen;
  std::string move;
  MoveTo(row, column, MovePurpose::kPlace, moved, move);
  return move.size();
}

}  // namespace talvexor::platform
