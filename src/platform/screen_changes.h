// The cells of a frame that may differ from what a painter shows: the plan shared by the
// terminal's renderer and the Windows console's painter. A painter keeps the model's marks of
// what it drew; the model tells which rows, and which columns of each, changed after them.
#pragma once

#include <cstdint>
#include <vector>

#include "console/text_screen.h"

namespace talvexor::platform {

/// A row of a frame that may differ from what is shown, and its columns that may.
struct ChangedRow {
  int row = 0;
  Span columns;
};

class ShownMarks {
 public:
  /// Nothing is known of what is shown (the start, a resize, a repaint): every row of the next
  /// frame may differ, whole.
  void Forget();

  /// The rows from 1 to `rows` whose cells from 1 to `columns` may differ from what was drawn
  /// last, in order, each with the columns that may; and from now on they count as drawn.
  /// Only these cells may differ: every other visible cell shows what the model holds, as long
  /// as the visible part does not grow without a Forget.
  const std::vector<ChangedRow>& Take(const TextScreen& screen, int rows, int columns);

 private:
  uint64_t identity_ = 0;            // the model drawn last; 0 when nothing is known
  uint64_t screen_mark_ = 0;         // its mark of its last change at that frame
  std::vector<uint64_t> row_marks_;  // each row's mark when it was drawn; 0 never drawn
  std::vector<ChangedRow> changed_;
};

}  // namespace talvexor::platform
