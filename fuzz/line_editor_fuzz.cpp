// Any stream of keystrokes into EditLine on a small screen. A reference model of the line (its
// text, cursor, insert mode and type-ahead group, kept by the key table's rules) follows every
// keystroke that the terminal hands over; each time the editor waits for a key, the screen must
// show the model's text from the start cell, blanks where the text no longer reaches, the
// cursor on its byte's cell in the right shape, the bells sounded so far and row R as only
// Ctrl+T may change it. At Enter the returned text is the model's; after Ctrl+C "*Break*"
// stands just after the text.
//
// Input: five bytes of setup (width, height, start row, start column, flags: key line on,
// standard output redirected, a long line typed ahead first), then chunks of
// one rhythm byte and up to eight keystrokes. A keystroke is one character byte, or 0x00, 0xE0
// or 0xF0 followed by a scan code. Bit i of the rhythm byte says that keystroke i of the chunk
// is already waiting when the editor looks (typed ahead). Enter is appended.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"

namespace talvexor {
namespace {

[[noreturn]] void Fail(const char* what, long a = 0, long b = 0) {
  std::fprintf(stderr, "line editor invariant broken: %s (%ld, %ld)\n", what, a, b);
  std::abort();
}

void Expect(bool ok, const char* what, long a = 0, long b = 0) {
  if (!ok) Fail(what, a, b);
}

constexpr size_t kLimit = 255;
constexpr size_t kGroup = 16;

struct Pending {
  Keystroke key;
  bool waiting;
};

enum class Act {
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
  kInsert,
  kKeyLine,
  kBreak,
  kBell,
  kNothing,
};

struct Rule {
  Act act;
  bool insert_off;
};

Rule CharacterRule(uint8_t c) {
  switch (c) {
    case 0x0D:
      return {Act::kEnter, true};
    case 0x08:
      return {Act::kBackspace, false};
    case 0x1D:
      return {Act::kLeft, true};
    case 0x1C:
      return {Act::kRight, true};
    case 0x0B:
      return {Act::kHome, true};
    case 0x0E:
      return {Act::kEnd, true};
    case 0x02:
      return {Act::kWordLeft, true};
    case 0x06:
      return {Act::kWordRight, true};
    case 0x05:
      return {Act::kDeleteToEnd, true};
    case 0x1B:
    case 0x15:
      return {Act::kDeleteAll, true};
    case 0x09:
      return {Act::kTab, false};
    case 0x12:
      return {Act::kInsert, false};
    case 0x14:
      return {Act::kKeyLine, false};
    case 0x0A:
      return {Act::kNothing, true};
    case 0x03:
      return {Act::kBreak, false};
    case 0x07:
    case 0x0C:
    case 0x1E:
    case 0x1F:
      return {Act::kBell, false};
    default:
      return {Act::kType, false};
  }
}

Rule ScanRule(uint8_t s) {
  switch (s) {
    case 83:
      return {Act::kDelete, false};
    case 75:
      return {Act::kLeft, true};
    case 77:
      return {Act::kRight, true};
    case 71:
      return {Act::kHome, true};
    case 79:
      return {Act::kEnd, true};
    case 115:
      return {Act::kWordLeft, true};
    case 116:
      return {Act::kWordRight, true};
    case 117:
      return {Act::kDeleteToEnd, true};
    case 82:
      return {Act::kInsert, false};
    case 72:
    case 80:
    case 119:
    case 118:
    case 73:
    case 81:
    case 15:
    case 3:
    case 114:
    case 132:
      return {Act::kBell, false};
    default:
      break;
  }
  const bool bell = (s >= 120 && s <= 131) || (s >= 0x54 && s <= 0x71) ||
                    (s >= 0x87 && s <= 0x8C) || (s >= 0x10 && s <= 0x19) ||
                    (s >= 0x1E && s <= 0x26) || (s >= 0x2C && s <= 0x32);
  return {bell ? Act::kBell : Act::kNothing, false};
}

bool IsWord(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

/// The line as the key table says it should be, with no screen.
struct Model {
  std::string text;
  size_t cursor = 0;
  bool insert = false;
  std::string group;
  size_t widest = 0;  // the longest the text has been: cells up to here have been written
  uint64_t bells = 0;
  int key_line_switches = 0;
  bool ended = false;
  bool broke = false;
  /// Counts the changes that the screen must show (a character added to the group is none).
  uint64_t version = 0;

  void Put(std::string_view bytes) {
    if (bytes.empty()) return;
    ++version;
    const size_t n = bytes.size();
    if (insert ? text.size() + n > kLimit : cursor + n > kLimit) {
      ++bells;
      return;
    }
    if (insert) {
      text.insert(cursor, bytes);
    } else {
      text.replace(cursor, std::min(n, text.size() - cursor), bytes);
    }
    cursor += n;
    widest = std::max(widest, text.size());
  }
  void PutGroup() {
    const std::string g = group;
    group.clear();
    Put(g);
  }

  void Take(Keystroke key) {
    if (key.character == 0 && key.scan == 0) key = Keystroke{0x03, 0};  // Ctrl+Break
    const KeyString ks = KeyStringOf(key);
    if (ks.empty()) return;  // consumed by the wait
    const Rule rule = ks.size() == 1 ? CharacterRule(ks[0]) : ScanRule(ks[1]);
    if (rule.act == Act::kType) {
      if (group.size() == kGroup) PutGroup();
      group.push_back(static_cast<char>(ks[0]));
      return;
    }
    PutGroup();
    ++version;
    if (rule.insert_off) insert = false;
    const size_t n = text.size();
    switch (rule.act) {
      case Act::kEnter:
        ended = true;
        break;
      case Act::kBackspace:
        if (n == 0) break;
        if (cursor == 0) {
          text.erase(0, 1);
        } else {
          text.erase(--cursor, 1);
        }
        break;
      case Act::kDelete:
        if (cursor < n) text.erase(cursor, 1);
        break;
      case Act::kLeft:
        if (cursor > 0) --cursor;
        break;
      case Act::kRight:
        if (cursor < n) {
          ++cursor;
        } else {
          Put(" ");
        }
        break;
      case Act::kHome:
        cursor = 0;
        break;
      case Act::kEnd:
        cursor = n;
        break;
      case Act::kWordLeft:
        while (cursor > 0 && !IsWord(static_cast<uint8_t>(text[cursor - 1]))) --cursor;
        while (cursor > 0 && IsWord(static_cast<uint8_t>(text[cursor - 1]))) --cursor;
        break;
      case Act::kWordRight:
        while (cursor < n && IsWord(static_cast<uint8_t>(text[cursor]))) ++cursor;
        while (cursor < n && !IsWord(static_cast<uint8_t>(text[cursor]))) ++cursor;
        break;
      case Act::kDeleteToEnd:
        text.erase(cursor);
        break;
      case Act::kDeleteAll:
        text.clear();
        cursor = 0;
        break;
      case Act::kTab:
        Put(std::string(8 - cursor % 8, ' '));
        break;
      case Act::kInsert:
        insert = !insert;
        break;
      case Act::kKeyLine:
        ++key_line_switches;
        break;
      case Act::kBreak:
        broke = true;
        cursor = text.size();
        break;
      case Act::kBell:
        ++bells;
        break;
      case Act::kType:
      case Act::kNothing:
        break;
    }
  }
};

struct Geometry {
  int width;
  int height;
  int start_row;  // the row of byte 0 before any scroll (may be R when the line starts there)
  int start_column;
  bool pinned;       // byte 0 is on row R, which never scrolls
  uint64_t scrolls;  // the screen's scroll count when the start cell was where start_row says

  struct Place {
    int row;
    int column;
  };
  Place CellOf(size_t i, uint64_t scroll_count) const {
    const size_t linear = static_cast<size_t>(start_column - 1) + i;
    const int k = static_cast<int>(linear / static_cast<size_t>(width));
    const int column = static_cast<int>(linear % static_cast<size_t>(width)) + 1;
    const int up = static_cast<int>(scroll_count - scrolls);
    if (pinned) return {k == 0 ? height : height - 1 + k - up, column};
    return {start_row + k - up, column};
  }
};

std::string KeyLineRow(int width) {
  std::string row(static_cast<size_t>(width), ' ');
  for (int key = 1; key <= width / 8; ++key) {
    const std::string number = std::to_string(key);
    row.replace(static_cast<size_t>((key - 1) * 8), number.size(), number);
  }
  return row;
}

class FuzzTerminal : public Terminal {
 public:
  FuzzTerminal(std::vector<Pending> keys, Model& model, const Geometry& geometry, std::string row_r,
               bool key_line_at_start, bool output_redirected)
      : output_redirected_(output_redirected),
        keys_(std::move(keys)),
        model_(model),
        geometry_(geometry),
        row_r_(std::move(row_r)),
        key_line_at_start_(key_line_at_start) {}

  std::string output;
  /// The screen model as the run ended.
  const TextScreen* restored = nullptr;

  void Open() override {}
  void Close() override {}
  int columns() const override { return geometry_.width; }
  int rows() const override { return geometry_.height; }
  bool input_redirected() const override { return false; }
  bool output_redirected() const override { return output_redirected_; }

  void Present(const TextScreen& screen) override {
    if (model_.ended) return;
    if (model_.broke) {
      // The hold prompt after a break: "*Break*" stands on the cells just after the text.
      if (!break_seen_) CheckBreak(screen);
      break_seen_ = true;
      return;
    }
    StepTwo();
    // Nothing to see while characters only gather in the group.
    if (model_.version != checked_version_) Check(screen);
    checked_version_ = model_.version;
  }
  bool KeystrokeWaiting() override {
    // The first look after a key is the editor's own: no frame comes before it when a keystroke
    // is waiting, and a waiting keystroke that the wait then drops (0xFD) leaves the group out.
    StepTwo();
    return NextWaiting();
  }
  std::optional<Keystroke> ReadKeystroke() override {
    if (next_ >= keys_.size()) return std::nullopt;
    const Keystroke key = keys_[next_++].key;
    if (!model_.broke && !model_.ended) {
      const bool consumed = !(key == kCtrlBreak) && KeyStringOf(key).empty();
      model_.Take(key);
      if (!consumed) step_two_due_ = true;
    }
    return key;
  }
  void AwaitInput() override {}
  void DiscardKeystrokes() override {}
  bool InputByteWaiting() override { return true; }
  std::optional<uint8_t> ReadInputByte() override { return std::nullopt; }
  void WriteOutput(std::string_view bytes) override { output.append(bytes); }
  void Restore(const TextScreen& screen) override { restored = &screen; }

  bool break_seen() const { return break_seen_; }

  /// "*Break*" on the seven cells after the text, when they lie on one row of the viewport (the
  /// report wraps and scrolls by rules of its own otherwise).
  void CheckBreak(const TextScreen& screen) {
    const uint64_t sc = screen.scroll_count();
    const Geometry::Place first = geometry_.CellOf(model_.text.size(), sc);
    const bool on_row_r = geometry_.pinned && first.row == screen.height();
    if (first.row < 1 || on_row_r || first.column + 6 > screen.width()) return;
    const std::string_view report = "*Break*";
    for (size_t j = 0; j < report.size(); ++j) {
      const Geometry::Place p = geometry_.CellOf(model_.text.size() + j, sc);
      if (p.row < 1) return;  // the hold prompt scrolled it away
      Expect(screen.at(p.row, p.column).glyph == static_cast<uint8_t>(report[j]),
             "*Break* not just after the text", long(j), screen.at(p.row, p.column).glyph);
    }
  }

  /// Whether the screen shows the model's line as it should.
  void Check(const TextScreen& screen) {
    const uint64_t sc = screen.scroll_count();
    const int bottom = screen.viewport_bottom();
    const bool row_r_overdrawn = geometry_.pinned && model_.key_line_switches > 0;
    Expect(model_.text.size() <= kLimit, "text longer than 255", long(model_.text.size()));
    Expect(model_.cursor <= model_.text.size(), "cursor past the text");
    for (size_t i = 0; i < model_.widest; ++i) {
      const Geometry::Place p = geometry_.CellOf(i, sc);
      if (p.row < 1) continue;  // scrolled off the top
      if (p.row == screen.height() && row_r_overdrawn) continue;
      Expect(p.row <= bottom || (geometry_.pinned && p.row == screen.height()),
             "a cell of the line lies below the viewport", long(i), p.row);
      const uint8_t want = i < model_.text.size() ? static_cast<uint8_t>(model_.text[i]) : ' ';
      Expect(screen.at(p.row, p.column).glyph == want, "cell does not show the text", long(i),
             screen.at(p.row, p.column).glyph);
      Expect(screen.at(p.row, p.column).attribute == kDisplayAttribute, "attribute", long(i));
    }
    const Geometry::Place at = geometry_.CellOf(model_.cursor, sc);
    if (at.row >= 1) {
      Expect(screen.cursor_row() == at.row && screen.cursor_column() == at.column,
             "cursor is not on its byte's cell", long(model_.cursor),
             screen.cursor_row() * 1000L + screen.cursor_column());
      // At rest on column 1 after a byte in column W: that cell holds the byte or a blank.
      if (model_.cursor == model_.text.size() && model_.cursor > 0 && at.column == 1 &&
          !(at.row == screen.height() && row_r_overdrawn)) {
        Expect(screen.at(at.row, at.column).glyph == ' ', "no blank after the end in column 1");
      }
    }
    Expect(screen.cursor_shape() ==
               (model_.insert ? CursorShape::kLowerHalf : CursorShape::kUnderline),
           "cursor shape");
    Expect(screen.bell_count() == model_.bells, "bells", long(screen.bell_count()),
           long(model_.bells));
    const bool key_line = key_line_at_start_ != (model_.key_line_switches % 2 == 1);
    Expect(screen.key_line() == key_line, "key line flag");
    if (!geometry_.pinned) {
      const std::string want =
          model_.key_line_switches == 0
              ? row_r_
              : (key_line ? KeyLineRow(screen.width()) : std::string(row_r_.size(), ' '));
      Expect(screen.RowBytes(screen.height()) == want, "row R changed");
    }
    Expect(output.empty(), "standard output written before Enter", long(output.size()));
  }

 private:
  bool NextWaiting() const { return next_ < keys_.size() && keys_[next_].waiting; }
  /// Step 2 of the editor, once after each key it takes: a group that no further waiting
  /// keystroke follows goes in.
  void StepTwo() {
    if (!step_two_due_ || model_.broke || model_.ended) return;
    step_two_due_ = false;
    if (!model_.group.empty() && !NextWaiting()) model_.PutGroup();
  }

  bool output_redirected_;
  std::vector<Pending> keys_;
  size_t next_ = 0;
  Model& model_;
  const Geometry& geometry_;
  std::string row_r_;
  bool key_line_at_start_;
  bool step_two_due_ = true;
  bool break_seen_ = false;
  uint64_t checked_version_ = ~uint64_t{0};
};

void RunOne(const uint8_t* data, size_t size) {
  if (size < 5) return;
  const int width = 1 + data[0] % 80;
  const int height = 2 + data[1] % 25;
  int row = 1 + data[2] % height;
  const int column = 1 + data[3] % (width + 1);  // W + 1 is the pending-wrap state
  const bool key_line = (data[4] & 1) != 0;
  const bool redirected = (data[4] & 2) != 0;
  if (key_line && row == height) row = height - 1;  // row R takes no cursor while it is shown

  std::vector<Pending> keys;
  if ((data[4] & 4) != 0) {
    // A long line typed ahead first, so that short inputs reach the 255-byte limit.
    const std::string_view words = "ab 12,cd";
    const int n = 240 + (data[4] >> 3) % 17;
    for (int k = 0; k < n; ++k) {
      keys.push_back(Pending{
          Keystroke{static_cast<uint8_t>(words[static_cast<size_t>(k) % words.size()]), 0}, true});
    }
  }
  for (size_t i = 5; i < size;) {
    const uint8_t rhythm = data[i++];
    for (int k = 0; k < 8 && i < size; ++k) {
      const uint8_t c = data[i++];
      Keystroke key{c, 0};
      if ((c == 0x00 || c == 0xE0 || c == 0xF0) && i < size) key.scan = data[i++];
      keys.push_back(Pending{key, ((rhythm >> k) & 1) != 0});
    }
  }
  keys.push_back(Pending{Keystroke{0x0D, 0x1C}, false});

  // The screen: dots in the viewport, hashes on row R (or the key line), the cursor placed.
  TextScreen screen(width, height);
  for (int r = 1; r <= height; ++r) {
    for (int c = 1; c <= width; ++c) screen.at(r, c).glyph = r == height ? '#' : '.';
  }
  screen.set_key_line(key_line);
  if (key_line) screen.DrawBottomRow();
  screen.PlaceCursor(row, column);
  const std::string row_r = screen.RowBytes(height);

  Geometry geometry{width, height, row, column, row == height, 0};
  if (column == width + 1) {
    // The line starts on column 1 of the next row; from row R - 1 or R that takes a scroll,
    // counted as the first scroll of a start cell one row lower.
    geometry.start_row = row >= height - 1 ? height : row + 1;
    geometry.start_column = 1;
    geometry.pinned = false;
  }

  Model model;
  FuzzTerminal terminal(std::move(keys), model, geometry, row_r, key_line, redirected);
  Console console(terminal, std::move(screen));
  std::optional<std::string> returned;
  const int status = console.Run([&] { returned = console.ReadLine(); });
  Expect(status == 0, "exit status");
  const bool report_seen = !returned;
  const TextScreen& s = *terminal.restored;
  if (!report_seen) {
    Expect(model.ended && !model.broke, "ReadLine returned without Enter");
    Expect(*returned == model.text, "returned text differs", long(returned->size()),
           long(model.text.size()));
    Expect(returned->size() <= kLimit, "returned text longer than 255");
    Expect(s.cursor_shape() == CursorShape::kHidden, "cursor shown after Enter");
    Expect(terminal.output == (redirected ? model.text : std::string()),
           "standard output after Enter");
    return;
  }
  Expect(model.broke, "program ended without a break");
  Expect(console.error_code() == message::kBreak, "error code of the break");
  if (redirected) {
    Expect(terminal.output == "*Break*", "break report on standard output");
    return;
  }
  Expect(terminal.break_seen(), "no hold prompt after the break");
}

}  // namespace
}  // namespace talvexor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talvexor::RunOne(data, size);
  return 0;
}
