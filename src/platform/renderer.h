// The writer of the terminal's screen: it keeps what the terminal shows and brings it up to date
// with the screen model as a diff, one string of bytes per frame. The only place that knows the
// terminal's control sequences for output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_screen.h"
#include "platform/screen_changes.h"

namespace talvexor::platform {

/// The families of terminals that differ in what the renderer writes: the cursor-shape control.
enum class TerminalKind {
  kXterm,  ///< any terminal with DECSCUSR: xterm, VTE, tmux, screen, rxvt
  kLinuxConsole,
};

struct RenderOptions {
  /// Glyphs as UTF-8; otherwise their nearest ASCII characters.
  bool utf8 = true;
  TerminalKind kind = TerminalKind::kXterm;
  /// Erases fill with the current background colour (bce). Where they do not, they leave the
  /// terminal's own background, and every blank cell is written as a blank instead.
  bool background_erase = true;
};

class Renderer {
 public:
  explicit Renderer(RenderOptions options = {});

  /// The bytes that bring the terminal from what it shows now to the screen model: changed cells
  /// only, one cursor move per run of changed cells, then the cursor (position and shape, or
  /// hidden) and a BEL for every bell the model has counted since the last frame. The first frame,
  /// and the first after Invalidate(), clears the terminal and paints it whole.
  std::string Render(const TextScreen& screen);
  /// The terminal's contents are unknown (start, resize): the next Render repaints everything.
  /// The terminal's size, when known (not 0), clips what is drawn; the model keeps its geometry.
  void Invalidate(int terminal_columns = 0, int terminal_rows = 0);
  /// The terminal has just been sent the set-up (Handover::Setup): its cursor is hidden and has
  /// the user's own shape, so the next frame need not hide it again.
  void SetupWritten();
  /// Final bytes for the end of the run: the last frame's changes, the cursor at the model's
  /// cursor position, shown, in the user's own shape, attributes reset. A screen left wholly
  /// blank (the end's final clear) is cleared in the terminal's own colours instead, so that
  /// the terminal is handed back in them.
  std::string Finish(const TextScreen& screen);

  /// From the next frame on, the editing cursor is drawn in the cell it stands on (an
  /// underline in overwrite mode, the cell in reverse video in insert mode) and the
  /// terminal's own is kept hidden: for terminals whose own cursor cannot be given a colour
  /// that shows on the black screen.
  void DrawOwnCursor(bool on) { own_cursor_ = on; }

 private:
  /// What is known of the terminal's cursor and pen.
  struct Pen {
    int row = 1;
    int column = 1;
    /// The last write went into the terminal's last column: the cursor shows there and the next
    /// printable byte wraps first.
    bool pending_wrap = false;
    int attribute = -1;  ///< the attribute of the current rendition; -1 when unknown
  };
  /// Why the cursor moves: a write may follow the terminal's own wrap, an erase may not, and a
  /// placed cursor may stay where a pending wrap leaves it.
  enum class MovePurpose { kWrite, kErase, kPlace };
  enum class Visibility { kUnknown, kHidden, kShown };

  std::string FrameBytes(const TextScreen& screen, bool finishing);
  /// The bytes that bring every visible cell up to date, from the pen's state, for a frame that
  /// then places the cursor at (cursor_row, cursor_column). Only the cells in changed_rows_ may
  /// differ from what the terminal shows.
  void PlanScreen(const TextScreen& screen, int cursor_row, int cursor_column, Pen& pen,
                  std::string& out) const;
  /// The changed cells of one row from column 1 to last (no erase at the end when allow_erase
  /// is false); only those in `changed` may differ.
  void PlanRow(const TextScreen& screen, const ChangedRow& changed, int last, bool allow_erase,
               Pen& pen, std::string& out) const;
  /// Brings the row's ContentEnd up to date after changes in `columns`.
  void UpdateContentEnd(const TextScreen& screen, int row, Span columns);
  /// Writes the changed cells of a row from column `from` to `last`, one move per gap.
  void WriteChangedCells(const TextScreen& screen, int row, int from, int last, Pen& pen,
                         std::string& out) const;
  /// A cell of the screen, counted from 1.
  struct Position {
    int row;
    int column;
  };
  /// The shortest bytes that take the pen to (row, column): an absolute position, or a
  /// vertical and a horizontal move from the pen or from column 1 after a carriage return.
  void MoveTo(const TextScreen& screen, int row, int column, MovePurpose purpose, Pen& pen,
              std::string& out) const;
  /// The shortest move from `from_row` to `row`, the column kept.
  std::string VerticalMove(int from_row, int row, bool after_carriage_return) const;
  /// The shortest move along `row` from `from_column` to `column`: an absolute column, a
  /// relative move, backspaces, or the cells in between written again in the pen's
  /// `attribute` (-1 when not known: never).
  std::string HorizontalMove(const TextScreen& screen, int row, int from_column, int column,
                             int attribute) const;
  /// Moves to whichever position from `first` to `last`, in reading order, the fewest bytes
  /// reach; on a tie `last`. For an erase that may start anywhere in cells the terminal already
  /// shows blank. When the cursor is placed at `then` next, that move counts as well.
  void MoveToCheapest(const TextScreen& screen, Position first, Position last, MovePurpose purpose,
                      Pen& pen, std::string& out,
                      std::optional<Position> then = std::nullopt) const;
  /// The bytes of placing the cursor at (row, column) from the pen.
  size_t PlaceBytes(const TextScreen& screen, int row, int column, const Pen& pen) const;
  void WriteCell(const TextScreen& screen, int row, int column, Pen& pen, std::string& out) const;
  void SetAttribute(int attribute, Pen& pen, std::string& out) const;
  /// Where erases leave the terminal's own background, the cells of a terminal larger than
  /// the model, beyond it, written as blanks in the current rendition after the clear of a
  /// repaint (no frame writes them later); the cursor left at home.
  void BlankBeyondModel(const TextScreen& screen, std::string& out) const;
  /// The cell as the terminal shows it: cells that look the same compare equal.
  Cell Displayed(const Cell& cell) const;
  bool Changed(const TextScreen& screen, int row, int column) const;
  /// The column after the last visible cell of the row that is not shown as a blank; 1 for a
  /// blank row.
  int ContentEnd(const TextScreen& screen, int row) const;
  /// The first column from which the rest of the visible row is blank in one attribute that
  /// an erase may give (last + 1 when the row ends in something else).
  int BlankTailStart(const TextScreen& screen, int row) const;
  /// Whether every visible cell of the model is a blank in the display attribute.
  bool Blank(const TextScreen& screen) const;
  /// The end's placement of the terminal's cursor: where the model's cursor stands when nothing
  /// is shown on its row or below it; otherwise column 1 of the row after the last one shown
  /// with anything on it, the terminal scrolled up one row when that is its bottom row. What
  /// the shell writes next then starts on a line of its own and overwrites nothing.
  void PlaceForTheShell(const TextScreen& screen, int row, int column, std::string& out);
  std::string_view GlyphBytes(uint8_t byte) const;
  std::string CursorShapeSequence(CursorShape shape) const;
  /// The cell under the cursor in the cursor's rendition, for DrawOwnCursor.
  void WriteCursorCell(const TextScreen& screen, int row, int column, CursorShape shape, Pen& pen,
                       std::string& out) const;

  /// The visible part of the model: its geometry clipped to the terminal's size.
  int ClipColumns(const TextScreen& screen) const;
  int ClipRows(const TextScreen& screen) const;
  /// The terminal's size (the model's where it is not known).
  int TerminalColumns(const TextScreen& screen) const;
  int TerminalRows(const TextScreen& screen) const;

  RenderOptions options_;
  bool valid_ = false;
  int terminal_columns_ = 0;
  int terminal_rows_ = 0;
  /// The cells the terminal shows, as Displayed() gives them, in the model's geometry (only
  /// the visible part is meaningful).
  std::vector<Cell> shown_;
  int shown_width_ = 0;
  int shown_height_ = 0;
  /// The model's marks of what the terminal shows; for every row, where its content ends in
  /// the model (ContentEnd) at the frame that drew it, and the last row with any content (0:
  /// none).
  ShownMarks marks_;
  std::vector<int> content_end_;
  int last_content_row_ = 0;
  /// The rows and columns of this frame that may differ from what the terminal shows.
  std::vector<ChangedRow> changed_rows_;
  Pen pen_;
  Visibility visibility_ = Visibility::kUnknown;
  /// The shape last set; kHidden while the terminal has the user's own shape.
  CursorShape shape_ = CursorShape::kHidden;
  uint64_t bells_sounded_ = 0;
  bool own_cursor_ = false;
  /// Where the program's own cursor is drawn now (row 0: nowhere), and in which shape.
  int own_cursor_row_ = 0;
  int own_cursor_column_ = 0;
  CursorShape own_cursor_shape_ = CursorShape::kHidden;
};

}  // namespace talvexor::platform
