#include "platform/screen_changes.h"

#include <algorithm>
#include <cstddef>

namespace talvexor::platform {

void ShownMarks::Forget() {
  identity_ = 0;
  std::fill(row_marks_.begin(), row_marks_.end(), 0);
}

const std::vector<ChangedRow>& ShownMarks::Take(const TextScreen& screen, int rows, int columns) {
  changed_.clear();
  if (row_marks_.size() != static_cast<size_t>(screen.height())) {
    row_marks_.assign(static_cast<size_t>(screen.height()), 0);
    identity_ = 0;
  }
  // The spans of the model's changes hold for the marks it gave out itself: after a frame of
  // another model (or of a copy) every row whose mark differs is taken whole.
  const bool same_model = identity_ != 0 && identity_ == screen.identity();
  Span candidates{1, rows};
  if (same_model) {
    const Span changed = screen.RowsChangedSince(screen_mark_);
    candidates = Span{std::max(changed.first, 1), std::min(changed.last, rows)};
  }
  for (int row = candidates.first; row <= candidates.last; ++row) {
    uint64_t& shown = row_marks_[static_cast<size_t>(row - 1)];
    const uint64_t mark = screen.row_stamp(row);
    if (shown == mark) continue;
    Span span{1, columns};
    if (same_model && shown != 0) {
      const Span changed = screen.ColumnsChangedSince(row, shown);
      span = Span{std::max(changed.first, 1), std::min(changed.last, columns)};
    }
    shown = mark;
    if (!span.empty()) changed_.push_back(ChangedRow{row, span});
  }
  identity_ = screen.identity();
  screen_mark_ = screen.stamp();
  return changed_;
}

}  // namespace talvexor::platform
