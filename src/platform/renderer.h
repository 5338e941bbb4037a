// The writer of the terminal's screen: it keeps what the terminal shows and brings it up to date
// with the screen model as a diff, one string of bytes per frame. The only place that knows the
// terminal's control sequences for output.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_screen.h"
#include "platform/cursor_moves.h"
#include "platform/cursor_shape.h"
#include "platform/glyph_encoding.h"
#include "platform/screen_changes.h"

namespace talvexor::platform {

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
  enum class Visibility { kUnknown, kHidden, kShown };

  std::string FrameBytes(const TextScreen& screen, bool finishing);
  /// The terminal's contents are unknown or the model's size changed: the terminal cleared
  /// in the display attribute (and blank beyond the model where erases do not take it), and
  /// everything known of it forgotten.
  void StartOver(const TextScreen& screen, std::string& out);
  /// The cell under the program's own cursor written as the model holds it.
  void RemoveOwnCursor(const TextScreen& screen, std::string& out);
  /// The end's clear of a screen left wholly blank.
  void ClearForTheEnd(std::string& out);
  /// The program's own cursor drawn in the cell it stands on (DrawOwnCursor).
  void DrawOwnCursorAt(const TextScreen& screen, Position cursor, std::string& out);
  /// The terminal's cursor shown in the model's shape (at the end, the user's own shape).
  void ShowCursor(const TextScreen& screen, bool finishing, std::string& out);
  /// A BEL for every bell the model has counted since the last frame.
  void SoundBells(const TextScreen& screen, std::string& out);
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
  void WriteCell(const TextScreen& screen, int row, int column, Pen& pen, std::string& out) const;
  void SetAttribute(int attribute, Pen& pen, std::string& out) const;
  /// Where erases leave the terminal's own background, the cells of a terminal larger than
  /// the model, beyond it, written as blanks in the current rendition after the clear of a
  /// repaint (no frame writes them later); the cursor left at home.
  void BlankBeyondModel(const TextScreen& screen, std::string& out) const;
  /// Whether the terminal shows the cell otherwise than the model holds it (inline: asked for
  /// every cell a frame may have to write).
  bool Changed(const TextScreen& screen, int row, int column) const {
    const size_t index = static_cast<size_t>(row - 1) * static_cast<size_t>(shown_width_) +
                         static_cast<size_t>(column - 1);
    return !(glyphs_.Displayed(screen.at(row, column)) == shown_[index]);
  }
  /// The column after the last visible cell of the row that is not shown as a blank; 1 for a
  /// blank row.
  int ContentEnd(const TextScreen& screen, int row) const;
  /// The first column from which the rest of the visible row is blank in one attribute that
  /// an erase may give (last + 1 when the row ends in something else).
  int BlankTailStart(const TextScreen& screen, int row) const;
  /// Where the blank tail of the visible part starts, in reading order, by what the terminal
  /// shows: an erase to the end of the screen from there leaves exactly what a clear leaves.
  Position ScreenTailStart(int columns) const;
  /// The first changed cell from `tail` on, in reading order (row 0: none), and the changes
  /// of the tail's own row, where it has some (tail_changes).
  /// (Inline: every frame asks, over every changed cell.)
  Position FirstChangeFrom(const TextScreen& screen, Position tail,
                           const ChangedRow*& tail_changes) const {
    // Cells that have not changed show what the model holds: only changed ones have work.
    for (const ChangedRow& changed : changed_rows_) {
      const int row = changed.row;
      if (row < tail.row) continue;
      if (row == tail.row) tail_changes = &changed;
      const int from = std::max(row == tail.row ? tail.column : 1, changed.columns.first);
      for (int column = from; column <= changed.columns.last; ++column) {
        if (Changed(screen, row, column)) return {row, column};
      }
    }
    return {0, 0};
  }

  /// Whether every visible cell of the model is a blank in the display attribute.
  bool Blank(const TextScreen& screen) const;
  /// The end's placement of the terminal's cursor: where the model's cursor stands when nothing
  /// is shown on its row or below it; otherwise column 1 of the row after the last one shown
  /// with anything on it, the terminal scrolled up one row when that is its bottom row. What
  /// the shell writes next then starts on a line of its own and overwrites nothing.
  void PlaceForTheShell(const TextScreen& screen, int row, int column, std::string& out);
  /// The cell under the cursor in the cursor's rendition, for DrawOwnCursor.
  void WriteCursorCell(const TextScreen& screen, int row, int column, CursorShape shape, Pen& pen,
                       std::string& out) const;

  /// The visible part of the model: its geometry clipped to the terminal's size.
  int ClipColumns(const TextScreen& screen) const;
  int ClipRows(const TextScreen& screen) const;
  /// The terminal's size (the model's where it is not known).
  int TerminalColumns(const TextScreen& screen) const;
  int TerminalRows(const TextScreen& screen) const;
  /// The cursor's moves on the model as the terminal shows it.
  CursorMoves Moves(const TextScreen& screen) const;
  /// Moves(screen).MoveTo, where the pen is not there already.
  void MoveTo(const TextScreen& screen, int row, int column, MovePurpose purpose, Pen& pen,
              std::string& out) const;

  RenderOptions options_;
  GlyphEncoding glyphs_;
  bool valid_ = false;
  int terminal_columns_ = 0;
  int terminal_rows_ = 0;
  /// The cells the terminal shows, as glyphs_.Displayed() gives them, in the model's geometry (only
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
