// The plan of the cursor's moves on the terminal: the shortest bytes that take the pen (the
// terminal's cursor and rendition, as far as they are known) from where it is to a cell.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/text_screen.h"
#include "platform/glyph_encoding.h"

namespace talvexor::platform {

/// What is known of the terminal's cursor and pen.
struct Pen {
  int row = 1;
  int column = 1;
  /// The last write went into the terminal's last column: the cursor shows there and the next
  /// printable byte wraps first.
  bool pending_wrap = false;
  int attribute = -1;  ///< the attribute of the current rendition; -1 when unknown
};

/// A cell of the screen, counted from 1.
struct Position {
  int row;
  int column;
};

/// Why the cursor moves: a write may follow the terminal's own wrap, an erase may not, and a
/// placed cursor may stay where a pending wrap leaves it.
enum class MovePurpose { kWrite, kErase, kPlace };

/// Whether the pen is where a move for `purpose` would take it: there, and not waiting to wrap
/// unless the cursor is only placed.
inline bool AlreadyThere(const Pen& pen, int row, int column, MovePurpose purpose) {
  return pen.row == row && pen.column == column &&
         (!pen.pending_wrap || purpose == MovePurpose::kPlace);
}

/// CSI n followed by the final byte, the count always written.
std::string CsiWithCount(int n, char final);
/// CSI n followed by the final byte; a count of 1 is left out.
std::string Csi(int n, char final);
/// The absolute position of a cell, its parameters shortened where they are 1.
std::string CursorPosition(int row, int column);

/// The moves on one screen model as the terminal shows it. Every cell left of a move's target
/// on its row must be up to date when the move is made (rows and cells are brought up to date
/// in reading order): a move to the right may write those cells again.
class CursorMoves {
 public:
  /// `terminal_rows`: the terminal's height; `columns`: the visible columns of the model.
  CursorMoves(const TextScreen& screen, const GlyphEncoding& glyphs, int terminal_rows, int columns)
      : screen_(screen), glyphs_(glyphs), terminal_rows_(terminal_rows), columns_(columns) {}

  /// The shortest bytes that take the pen to (row, column): an absolute position, or a
  /// vertical and a horizontal move from the pen or from column 1 after a carriage return.
  void MoveTo(int row, int column, MovePurpose purpose, Pen& pen, std::string& out) const;
  /// Moves to whichever position from `first` to `last`, in reading order, the fewest bytes
  /// reach; on a tie `last`. For an erase that may start anywhere in cells the terminal already
  /// shows blank. When the cursor is placed at `then` next, that move counts as well.
  void MoveToCheapest(Position first, Position last, MovePurpose purpose, Pen& pen,
                      std::string& out, std::optional<Position> then = std::nullopt) const;
  /// The bytes of placing the cursor at (row, column) from the pen.
  size_t PlaceBytes(int row, int column, const Pen& pen) const;

 private:
  /// The shortest move from `from_row` to `row`, the column kept.
  std::string VerticalMove(int from_row, int row, bool after_carriage_return) const;
  /// The shortest move along `row` from `from_column` to `column`: an absolute column, a
  /// relative move, backspaces, or the cells in between written again in the pen's
  /// `attribute` (-1 when not known: never).
  std::string HorizontalMove(int row, int from_column, int column, int attribute) const;

  const TextScreen& screen_;
  const GlyphEncoding& glyphs_;
  int terminal_rows_;
  int columns_;
};

}  // namespace talvexor::platform
