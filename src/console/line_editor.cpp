// The line editor. The text lives in a buffer of at most 255 bytes; the screen shows byte i in
// the cell i cells after the start cell, which moves up with every scroll of the viewport. Every
// change is shown by writing the cells again from the first changed byte, so the cells always
// show the text whatever happened before.
#include "console/line_editor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace talvexor {
namespace {

constexpr size_t kMaxLength = 255;
constexpr size_t kGroupSize = 16;

/// What a keystroke does, by the key table.
enum class Action : uint8_t {
  kType,
  kEnter,
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kWordLeft,
  kWordRight,
  kDeleteToEnd,
  kDeleteAll,
  kTab,
  kSwitchInsert,
  kSwitchKeyLine,
  kBreak,
  kBell,
  kNothing,
};

/// A key's action, and whether InsertMode is switched off before it.
struct KeyRule {
  Action action;
  bool insert_off;
};

struct CharacterRule {
  uint8_t character;
  KeyRule rule;
};

// The characters with an action of their own; every other character is typed.
constexpr CharacterRule kCharacterRules[] = {
    {0x0D, {Action::kEnter, true}},           // Enter, Ctrl+M
    {0x08, {Action::kBackspace, false}},      // Backspace, Ctrl+H
    {0x1D, {Action::kLeft, true}},            // Ctrl+]
    {0x1C, {Action::kRight, true}},           // Ctrl+Backslash
    {0x0B, {Action::kHome, true}},            // Ctrl+K
    {0x0E, {Action::kEnd, true}},             // Ctrl+N
    {0x02, {Action::kWordLeft, true}},        // Ctrl+B
    {0x06, {Action::kWordRight, true}},       // Ctrl+F
    {0x05, {Action::kDeleteToEnd, true}},     // Ctrl+E
    {0x1B, {Action::kDeleteAll, true}},       // Esc
    {0x15, {Action::kDeleteAll, true}},       // Ctrl+U
    {0x09, {Action::kTab, false}},            // Tab, Ctrl+I
    {0x12, {Action::kSwitchInsert, false}},   // Ctrl+R
    {0x14, {Action::kSwitchKeyLine, false}},  // Ctrl+T
    {0x0A, {Action::kNothing, true}},         // Ctrl+J, Ctrl+Enter
    {0x03, {Action::kBreak, false}},          // Ctrl+C, Ctrl+Break
    {0x07, {Action::kBell, false}},           // Ctrl+G
    {0x0C, {Action::kBell, false}},           // Ctrl+L
    {0x1E, {Action::kBell, false}},           // Ctrl+^
    {0x1F, {Action::kBell, false}},           // Ctrl+_
};

KeyRule RuleOfCharacter(uint8_t c) {
  for (const CharacterRule& row : kCharacterRules) {
    if (row.character == c) return row.rule;
  }
  return {Action::kType, false};
}

KeyRule RuleOfScan(uint8_t s) {
  switch (s) {
    case scan::kDel:
      return {Action::kDelete, false};
    case scan::kLeft:
      return {Action::kLeft, true};
    case scan::kRight:
      return {Action::kRight, true};
    case scan::kHome:
      return {Action::kHome, true};
    case scan::kEnd:
      return {Action::kEnd, true};
    case scan::kCtrlLeft:
      return {Action::kWordLeft, true};
    case scan::kCtrlRight:
      return {Action::kWordRight, true};
    case scan::kCtrlEnd:
      return {Action::kDeleteToEnd, true};
    case scan::kIns:
      return {Action::kSwitchInsert, false};
    case scan::kUp:
    case scan::kDown:
    case scan::kCtrlHome:
    case scan::kCtrlPgDn:
    case scan::kPgUp:
    case scan::kPgDn:
    case scan::kShiftTab:
    case scan::kCtrl2:
    case scan::kCtrlPrtSc:
    case scan::kCtrlPgUp:
      return {Action::kBell, false};
    default:
      break;
  }
  const bool bell = scan::IsAltDigitRow(s) || scan::IsShiftedFunctionKey(s) || scan::IsAltLetter(s);
  // F1..F12 alone, and every other key without a character, do nothing.
  return {bell ? Action::kBell : Action::kNothing, false};
}

KeyRule RuleOf(Keystroke k) {
  if (k.character != 0) return RuleOfCharacter(k.character);
  return RuleOfScan(k.scan);
}

bool IsWordByte(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

/// Shows the cursor in a shape for as long as it lives; hides it at the end.
class ShownCursor {
 public:
  ShownCursor(TextScreen& screen, CursorShape shape) : screen_(screen) {
    screen_.set_cursor_shape(shape);
  }
  ~ShownCursor() { screen_.set_cursor_shape(CursorShape::kHidden); }
  ShownCursor(const ShownCursor&) = delete;
  ShownCursor& operator=(const ShownCursor&) = delete;

 private:
  TextScreen& screen_;
};

class LineEditor {
 public:
  LineEditor(TextScreen& screen, Keyboard& keyboard)
      : screen_(screen), keyboard_(keyboard), width_(screen_.width()) {
    // A cursor in the pending-wrap state first moves to column 1 of the next row.
    if (screen_.pending_wrap()) {
      WriteGlyphFollowingScrolls(' ');
      screen_.StepBack();
    }
    base_row_ = screen_.cursor_row();
    start_column_ = screen_.cursor_column();
    // A line that starts on row R keeps its first row there; row R never scrolls, and the rows
    // that follow are laid out in the viewport from its bottom row on.
    if (base_row_ == screen_.height()) {
      first_row_pinned_ = true;
      base_row_ = screen_.height() - 1;
    }
  }

  EditedLine Run() {
    for (;;) {
      if (group_length_ > 0 && !keyboard_.KeystrokeWaiting()) PutGroup();
      std::optional<Keystroke> key;
      {
        const ShownCursor cursor(screen_,
                                 insert_mode_ ? CursorShape::kLowerHalf : CursorShape::kUnderline);
        key = keyboard_.WaitForKeystroke();
      }
      if (!key) return {std::move(text_), LineEnding::kInputEnd};

      const KeyRule rule = RuleOf(*key);
      if (rule.action == Action::kType) {
        if (group_length_ == kGroupSize) PutGroup();
        group_[group_length_++] = key->character;
        continue;
      }
      PutGroup();
      if (rule.insert_off) insert_mode_ = false;
      if (rule.action == Action::kEnter) return {std::move(text_), LineEnding::kEnter};
      if (rule.action == Action::kBreak) {
        // The report stands just after the text: the cursor goes to its end first.
        MoveTo(text_.size());
        return {std::move(text_), LineEnding::kBreak};
      }
      Perform(rule.action);
    }
  }

 private:
  struct CellPosition {
    int row;
    int column;
  };

  void Perform(Action action) {
    const size_t length = text_.size();
    switch (action) {
      case Action::kBackspace:
        Backspace();
        return;
      case Action::kDelete:
        if (cursor_ < length) Erase(cursor_, 1, cursor_);
        return;
      case Action::kLeft:
        MoveTo(cursor_ > 0 ? cursor_ - 1 : 0);
        return;
      case Action::kRight:
        if (cursor_ < length) {
          MoveTo(cursor_ + 1);
        } else {
          PutBytes(" ", 1);
        }
        return;
      case Action::kHome:
        MoveTo(0);
        return;
      case Action::kEnd:
        MoveTo(length);
        return;
      case Action::kWordLeft:
        MoveTo(WordStartBefore(cursor_));
        return;
      case Action::kWordRight:
        MoveTo(NextWordStart(cursor_));
        return;
      case Action::kDeleteToEnd:
        EraseFrom(cursor_);
        return;
      case Action::kDeleteAll:
        EraseFrom(0);
        return;
      case Action::kTab:
        Tab();
        return;
      case Action::kSwitchInsert:
        insert_mode_ = !insert_mode_;
        return;
      case Action::kSwitchKeyLine:
        screen_.SwitchKeyLine();
        return;
      case Action::kBell:
        screen_.Bell();
        return;
      case Action::kType:
      case Action::kEnter:
      case Action::kBreak:
      case Action::kNothing:
        return;
    }
  }

  /// The byte before the cursor erased; at the start of the text, the first byte.
  void Backspace() {
    if (text_.empty()) return;
    if (cursor_ == 0) {
      Erase(0, 1, 0);
    } else {
      Erase(cursor_ - 1, 1, cursor_ - 1);
    }
  }

  /// The text from `from` to its end erased, the cursor at `from` (moved there when there is
  /// nothing to erase).
  void EraseFrom(size_t from) {
    if (from < text_.size()) {
      Erase(from, text_.size() - from, from);
    } else {
      MoveTo(from);
    }
  }

  /// The start of the word before `p`: back over the bytes between words, then over the word.
  size_t WordStartBefore(size_t p) const {
    while (p > 0 && !IsWordByte(Byte(p - 1))) --p;
    while (p > 0 && IsWordByte(Byte(p - 1))) --p;
    return p;
  }

  /// The start of the next word after `p`: over the rest of the word, then over what follows.
  size_t NextWordStart(size_t p) const {
    while (p < text_.size() && IsWordByte(Byte(p))) ++p;
    while (p < text_.size() && !IsWordByte(Byte(p))) ++p;
    return p;
  }

  /// Blanks up to the next tab stop; the text's positions count as columns for the tab stops,
  /// its first byte column 1.
  void Tab() {
    static constexpr char kBlanks[kTabSpacing + 1] = "        ";
    const int column = static_cast<int>(cursor_) + 1;
    PutBytes(kBlanks, static_cast<size_t>(NextTabStop(column) - column));
  }

  uint8_t Byte(size_t i) const { return static_cast<uint8_t>(text_[i]); }

  void PutGroup() {
    if (group_length_ == 0) return;
    const size_t n = group_length_;
    group_length_ = 0;
    PutBytes(reinterpret_cast<const char*>(group_), n);
  }

  /// Types n bytes at the cursor as one change: inserted or replacing, as InsertMode says. A
  /// group that would take the text past its limit is dropped whole, with the bell.
  void PutBytes(const char* bytes, size_t n) {
    const size_t old_length = text_.size();
    const size_t from = cursor_;
    if (insert_mode_) {
      if (old_length + n > kMaxLength) {
        screen_.Bell();
        return;
      }
      // Made room for by hand rather than by std::string::insert, whose inlined overlap check
      // GCC 12 misreads in optimized builds (the bytes come from the editor itself).
      text_.resize(old_length + n);
      std::copy_backward(text_.begin() + static_cast<ptrdiff_t>(from),
                         text_.begin() + static_cast<ptrdiff_t>(old_length), text_.end());
    } else {
      if (from + n > kMaxLength) {
        screen_.Bell();
        return;
      }
      if (from + n > old_length) text_.resize(from + n);
    }
    std::copy_n(bytes, n, text_.begin() + static_cast<ptrdiff_t>(from));
    ShowChange(from, old_length, from + n);
  }

  /// Deletes n bytes at position `at` and puts the cursor at `cursor`.
  void Erase(size_t at, size_t n, size_t cursor) {
    const size_t old_length = text_.size();
    text_.erase(at, n);
    ShowChange(at, old_length, cursor);
  }

  void MoveTo(size_t position) { ShowChange(text_.size(), text_.size(), position); }

  /// Writes the cells from the first changed byte to the end of the text, blanks those that the
  /// text no longer covers, and takes the cursor to its cell.
  void ShowChange(size_t first_changed, size_t old_length, size_t cursor) {
    const size_t length = text_.size();
    for (size_t i = first_changed; i < length; ++i) WriteCell(i, Byte(i));
    for (size_t i = std::max(first_changed, length); i < old_length; ++i) WriteCell(i, ' ');
    cursor_ = cursor;
    CellPosition cell = CellOf(cursor_);
    // At rest just after a byte in column W: the cell in column 1 of the next row is written
    // (a blank at the end of the text), scrolling the viewport when that row is below it.
    if (cursor_ == length && cursor_ > 0 && cell.column == 1) {
      WriteCell(cursor_, ' ');
      cell = CellOf(cursor_);
    }
    // A cell that has scrolled off the top cannot carry the cursor: it waits on the top row.
    screen_.PlaceCursor(std::max(cell.row, 1), cell.column);
  }

  CellPosition CellOf(size_t i) const {
    const size_t linear = static_cast<size_t>(start_column_ - 1) + i;
    const int row_offset = static_cast<int>(linear / static_cast<size_t>(width_));
    const int column = static_cast<int>(linear % static_cast<size_t>(width_)) + 1;
    if (first_row_pinned_ && row_offset == 0) return {screen_.height(), column};
    return {base_row_ + row_offset, column};
  }

  /// Shows byte i of the line (or a blank) in its cell through the glyph write.
  void WriteCell(size_t i, uint8_t glyph) {
    const CellPosition cell = CellOf(i);
    if (cell.row < 1) return;  // scrolled off the top
    const bool on_row_r = first_row_pinned_ && linear_row(i) == 0;
    if (cell.row > screen_.viewport_bottom() && !on_row_r) {
      // The row below the viewport's bottom: the glyph write after column W scrolls it in.
      if (glyph == ' ' && i >= text_.size() && i != cursor_) return;
      screen_.PlaceCursor(screen_.viewport_bottom(), width_ + 1);
    } else {
      screen_.PlaceCursor(cell.row, cell.column);
    }
    WriteGlyphFollowingScrolls(glyph);
  }

  int linear_row(size_t i) const {
    return static_cast<int>((static_cast<size_t>(start_column_ - 1) + i) /
                            static_cast<size_t>(width_));
  }

  /// The glyph write, following the start cell up when the viewport scrolls.
  void WriteGlyphFollowingScrolls(uint8_t glyph) {
    const uint64_t scrolls = screen_.scroll_count();
    screen_.WriteGlyph(glyph);
    base_row_ -= static_cast<int>(screen_.scroll_count() - scrolls);
  }

  TextScreen& screen_;
  Keyboard& keyboard_;
  const int width_;
  std::string text_;
  size_t cursor_ = 0;
  bool insert_mode_ = false;
  uint8_t group_[kGroupSize] = {};
  size_t group_length_ = 0;
  /// The row of the line's first row (its second when the first is pinned to row R) and the
  /// column of byte 0. The row goes down to 0 and below when the line scrolls off the top.
  int base_row_ = 1;
  int start_column_ = 1;
  bool first_row_pinned_ = false;
};

}  // namespace

EditedLine EditLine(TextScreen& screen, Keyboard& keyboard) {
  return LineEditor(screen, keyboard).Run();
}

}  // namespace talvexor
