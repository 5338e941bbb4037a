#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "code_page_437.h"
#include "console/console.h"
#include "console/text_screen.h"
#include "converter/converter.h"
#include "fake_terminal.h"
#include "platform/handover.h"
#include "terminal_bytes.h"

namespace talvexor::platform {
namespace {

/// The rendition of a terminal cell: colours as SGR numbers (-1 the terminal's default).
struct Rendition {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  friend bool operator==(const Rendition&, const Rendition&) = default;
};

struct TermCell {
  std::string glyph = " ";
  Rendition rendition;
};

/// A small model of a VT-style terminal: enough of xterm's behaviour for what the renderer
/// writes, and strict about everything else. Anything a terminal family resolves differently
/// (a relative move or an erase while a wrap is pending, an unknown sequence, a control byte)
/// is recorded as an error instead of being guessed at. Without background-colour erase (bce
/// false, as GNU screen) erased cells take the terminal's own colours, not the pen's.
class VirtualTerminal {
 public:
  VirtualTerminal(int columns, int rows, bool onlcr = false, bool bce = true)
      : onlcr_(onlcr), bce_(bce) {
    Resize(columns, rows);
  }

  /// A resize leaves junk behind, so that a repaint that misses a cell is seen.
  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    cells_.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), TermCell{"#", {}});
    row_ = std::min(row_, rows);
    column_ = std::min(column_, columns);
    pending_ = false;
  }

  void Feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      offset_ = i;
      const auto b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1B) {
        i = Escape(bytes, i + 1);
      } else if (b < 0x20 || b == 0x7F) {
        Control(b);
        ++i;
      } else {
        size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + length > bytes.size()) {
          Error("truncated UTF-8");
          return;
        }
        Print(std::string(bytes.substr(i, length)));
        i += length;
      }
    }
  }

  const TermCell& at(int row, int column) const {
    return cells_[static_cast<size_t>(row - 1) * static_cast<size_t>(columns_) +
                  static_cast<size_t>(column - 1)];
  }
  int row() const { return row_; }
  int column() const { return column_; }
  bool pending() const { return pending_; }
  bool cursor_visible() const { return cursor_visible_; }
  /// The last DECSCUSR parameter, or -1.
  int decscusr() const { return decscusr_; }
  /// The last CSI ? n c parameter, or -1.
  int linux_cursor() const { return linux_cursor_; }
  bool keypad_application() const { return keypad_application_; }
  /// The cursor colour set, or empty for the terminal's own.
  const std::string& cursor_colour() const { return cursor_colour_; }
  int bells() const { return bells_; }
  int scrolls() const { return scrolls_; }
  int clears() const { return clears_; }
  const Rendition& rendition() const { return pen_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  void Error(std::string what) {
    errors_.push_back(what + " at " + std::to_string(row_) + "," + std::to_string(column_) +
                      " (byte " + std::to_string(offset_) + ")");
  }
  TermCell& cell(int row, int column) {
    return cells_[static_cast<size_t>(row - 1) * static_cast<size_t>(columns_) +
                  static_cast<size_t>(column - 1)];
  }
  void Blank(int row, int from, int to) {
    for (int c = from; c <= to; ++c) cell(row, c) = TermCell{" ", bce_ ? pen_ : Rendition{}};
  }
  void LineFeed() {
    if (row_ == rows_) {
      ++scrolls_;
      cells_.erase(cells_.begin(), cells_.begin() + columns_);
      cells_.resize(cells_.size() + static_cast<size_t>(columns_),
                    TermCell{" ", bce_ ? pen_ : Rendition{}});
    } else {
      ++row_;
    }
  }
  void Print(std::string glyph) {
    if (pending_) {
      column_ = 1;
      LineFeed();
      pending_ = false;
    }
    cell(row_, column_) = TermCell{std::move(glyph), pen_};
    if (column_ == columns_) {
      pending_ = true;
    } else {
      ++column_;
    }
  }
  void Control(uint8_t b) {
    switch (b) {
      case '\r':
        column_ = 1;
        pending_ = false;
        return;
      case '\n':
        if (pending_) Error("LF in a pending wrap");
        LineFeed();
        if (onlcr_) column_ = 1;
        pending_ = false;
        return;
      case '\b':
        if (pending_) Error("BS in a pending wrap");
        column_ = std::max(1, column_ - 1);
        return;
      case '\a':
        ++bells_;
        return;
      default:
        Error("control byte " + std::to_string(b));
    }
  }
  size_t Escape(std::string_view bytes, size_t i) {
    if (i >= bytes.size()) {
      Error("lone ESC");
      return i;
    }
    if (bytes[i] == '=' || bytes[i] == '>') {
      keypad_application_ = bytes[i] == '=';
      return i + 1;
    }
    if (bytes[i] == ']') return OperatingSystemCommand(bytes, i + 1);
    if (bytes[i] != '[') {
      Error("unknown escape");
      return i + 1;
    }
    ++i;
    bool private_mode = false;
    if (i < bytes.size() && bytes[i] == '?') {
      private_mode = true;
      ++i;
    }
    std::vector<int> params{0};
    bool given = false;
    std::string intermediate;
    while (i < bytes.size()) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        params.back() = params.back() * 10 + (c - '0');
        given = true;
      } else if (c == ';') {
        params.push_back(0);
      } else if (c >= 0x20 && c <= 0x2F) {
        intermediate += c;
      } else {
        break;
      }
      ++i;
    }
    if (i >= bytes.size()) {
      Error("truncated CSI");
      return i;
    }
    Csi(bytes[i], params, given, private_mode, intermediate);
    return i + 1;
  }
  // OSC, ended by BEL or ST: the cursor colour set (12) and reset (112).
  size_t OperatingSystemCommand(std::string_view bytes, size_t i) {
    const size_t bel = bytes.find('\a', i);
    const size_t st = bytes.find("\x1b\\", i);
    const size_t end = std::min(bel, st);
    if (end == std::string_view::npos) {
      Error("truncated OSC");
      return bytes.size();
    }
    const std::string_view body = bytes.substr(i, end - i);
    if (body.substr(0, 3) == "12;") {
      cursor_colour_ = std::string(body.substr(3));
    } else if (body == "112") {
      cursor_colour_.clear();
    } else {
      Error("unknown OSC");
    }
    return end + (end == bel ? 1 : 2);
  }
  void Csi(char final, const std::vector<int>& params, bool given, bool private_mode,
           const std::string& intermediate) {
    const int n = std::max(params[0], 1);
    // Moves that keep a coordinate, and erases, in a pending wrap: terminals differ in the
    // column they start from.
    const bool from_cursor = final == 'A' || final == 'B' || final == 'C' || final == 'D' ||
                             final == 'G' || final == 'd' || final == 'K' || final == 'J';
    if (from_cursor && pending_) Error(std::string("CSI ") + final + " in a pending wrap");
    if (private_mode) {
      if (final == 'h' && params[0] == 25) {
        cursor_visible_ = true;
      } else if (final == 'l' && params[0] == 25) {
        cursor_visible_ = false;
      } else if (final == 'c') {
        linux_cursor_ = params[0];
      } else {
        Error("unknown private CSI");
      }
      return;
    }
    if (intermediate == " " && final == 'q') {
      decscusr_ = params[0];
      return;
    }
    if (!intermediate.empty()) {
      Error("unknown CSI intermediate");
      return;
    }
    switch (final) {
      case 'H': {
        const int row = std::max(params[0], 1);
        const int column = params.size() > 1 ? std::max(params[1], 1) : 1;
        if (row > rows_ || column > columns_) Error("CUP outside the terminal");
        row_ = std::min(row, rows_);
        column_ = std::min(column, columns_);
        pending_ = false;
        return;
      }
      case 'A':
        if (row_ - n < 1) Error("CUU past the top");
        row_ = std::max(1, row_ - n);
        break;
      case 'B':
        if (row_ + n > rows_) Error("CUD past the bottom");
        row_ = std::min(rows_, row_ + n);
        break;
      case 'C':
        if (column_ + n > columns_) Error("CUF past the edge");
        column_ = std::min(columns_, column_ + n);
        break;
      case 'D':
        column_ = std::max(1, column_ - n);
        break;
      case 'G':
        if (n > columns_) Error("CHA outside the terminal");
        column_ = std::min(columns_, n);
        break;
      case 'd':
        if (n > rows_) Error("VPA outside the terminal");
        row_ = std::min(rows_, n);
        break;
      case 'K':
        if (params[0] != 0) Error("EL other than to the end");
        Blank(row_, column_, columns_);
        break;
      case 'J':
        if (params[0] == 2) {
          ++clears_;
          for (int r = 1; r <= rows_; ++r) Blank(r, 1, columns_);
        } else if (params[0] == 0) {
          Blank(row_, column_, columns_);
          for (int r = row_ + 1; r <= rows_; ++r) Blank(r, 1, columns_);
        } else {
          Error("unknown ED");
        }
        break;
      case 'm':
        // A rendition leaves the cursor, and a pending wrap, alone.
        Sgr(params, given);
        return;
      default:
        Error(std::string("unknown CSI ") + final);
    }
    pending_ = false;
  }
  void Sgr(const std::vector<int>& params, bool given) {
    if (!given) {
      pen_ = {};
      return;
    }
    for (int p : params) {
      if (p == 0) {
        pen_ = {};
      } else if (p == 1) {
        pen_.bold = true;
      } else if (p == 5) {
        pen_.blink = true;
      } else if (p == 4) {
        pen_.underline = true;
      } else if (p == 7) {
        pen_.reverse = true;
      } else if (p >= 30 && p <= 37) {
        pen_.foreground = p;
      } else if (p >= 40 && p <= 47) {
        pen_.background = p;
      } else {
        Error("unknown SGR " + std::to_string(p));
      }
    }
  }

  bool onlcr_;
  bool bce_;
  size_t offset_ = 0;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<TermCell> cells_;
  int row_ = 1;
  int column_ = 1;
  bool pending_ = false;
  Rendition pen_;
  bool cursor_visible_ = true;
  int decscusr_ = -1;
  int linux_cursor_ = -1;
  bool keypad_application_ = false;
  std::string cursor_colour_;
  int bells_ = 0;
  int scrolls_ = 0;
  int clears_ = 0;
  std::vector<std::string> errors_;
};

/// The rendition a PC attribute should have on the terminal.
Rendition ExpectedRendition(uint8_t attribute) {
  static constexpr int kColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return Rendition{30 + kColour[attribute & 7], 40 + kColour[(attribute >> 4) & 7],
                   (attribute & 0x08) != 0, (attribute & 0x80) != 0};
}

/// What a cell of the model should show: its glyph from the code page written out.
std::string ExpectedGlyph(uint8_t byte, bool utf8) {
  if (utf8) return testing::GlyphUtf8(byte);
  return std::string(1, testing::kCodePageAscii[byte]);
}

/// Output bytes with the control bytes spelled out, for failure messages.
std::string Printable(std::string_view bytes) {
  std::string s;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b == 0x1B) {
      s += "\\e";
    } else if (b < 0x20) {
      s += "\\x" + std::to_string(b);
    } else {
      s += c;
    }
  }
  return s;
}

/// Compares what the terminal shows with the model: every visible cell, nothing outside the
/// model, and the cursor. Returns a description of the first differences.
std::string Mismatch(const VirtualTerminal& term, const TextScreen& screen, bool utf8, int columns,
                     int rows) {
  std::string report;
  int shown = 0;
  for (int r = 1; r <= rows && shown < 5; ++r) {
    for (int c = 1; c <= columns && shown < 5; ++c) {
      const TermCell& cell = term.at(r, c);
      if (r <= screen.height() && c <= screen.width()) {
        const Cell& model = screen.at(r, c);
        if (cell.glyph != ExpectedGlyph(model.glyph, utf8) ||
            !(cell.rendition == ExpectedRendition(model.attribute))) {
          report += "cell " + std::to_string(r) + "," + std::to_string(c) + " shows '" +
                    cell.glyph + "' for byte " + std::to_string(model.glyph) + "\n";
          ++shown;
        }
      } else if (cell.glyph != " " || cell.rendition.background != 40) {
        // Beyond the model the terminal is black too, whether erases take the pen's colour
        // or each blank is written.
        report += "left over at " + std::to_string(r) + "," + std::to_string(c) + "\n";
        ++shown;
      }
    }
  }
  if (screen.cursor_shape() != CursorShape::kHidden) {
    const int row = std::min(screen.cursor_row(), rows);
    const int column = std::min({screen.cursor_column(), screen.width(), columns});
    if (term.row() != row || term.column() != column || !term.cursor_visible()) {
      report += "cursor at " + std::to_string(term.row()) + "," + std::to_string(term.column()) +
                " for " + std::to_string(row) + "," + std::to_string(column) + "\n";
    }
  } else if (term.cursor_visible()) {
    report += "cursor visible while hidden\n";
  }
  for (const std::string& e : term.errors()) report += "terminal: " + e + "\n";
  if (term.scrolls() != 0) report += "the terminal scrolled\n";
  return report;
}

void WriteText(TextScreen& screen, int row, int column, std::string_view text,
               uint8_t attribute = kDisplayAttribute) {
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) <= screen.width(); ++i) {
    screen.at(row, column + static_cast<int>(i)) = Cell{static_cast<uint8_t>(text[i]), attribute};
  }
}

/// A renderer wired to a virtual terminal of the model's size.
struct RenderFixture {
  explicit RenderFixture(RenderOptions options = {}, int width = 80, int height = 25)
      : screen(width, height),
        renderer(options),
        term(width, height, false, options.background_erase),
        utf8(options.utf8) {}

  std::string Frame() {
    const std::string bytes = renderer.Render(screen);
    term.Feed(bytes);
    return bytes;
  }
  std::string Check(int columns = 0, int rows = 0) const {
    return Mismatch(term, screen, utf8, columns ? columns : screen.width(),
                    rows ? rows : screen.height());
  }

  TextScreen screen;
  Renderer renderer;
  VirtualTerminal term;
  bool utf8;
};

/// Random changes of the kinds the console makes: text runs, single cells of any byte, other
/// attributes, scrolls, clears, the cursor and the bell.
void RandomChange(TextScreen& screen, std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int w = screen.width();
  const int h = screen.height();
  switch (pick(0, 11)) {
    case 0:
    case 1:
    case 2: {
      const int row = pick(1, h);
      const int column = pick(1, w);
      const int length = pick(1, 2 * w);
      std::string text;
      for (int i = 0; i < length; ++i) text += static_cast<char>(pick(0x20, 0x7E));
      WriteText(screen, row, column, text);
      break;
    }
    case 3:
    case 4: {
      const int n = pick(1, 6);
      for (int i = 0; i < n; ++i) {
        screen.at(pick(1, h), pick(1, w)) =
            Cell{static_cast<uint8_t>(pick(0, 255)),
                 pick(0, 3) == 0 ? static_cast<uint8_t>(pick(0, 255)) : kDisplayAttribute};
      }
      break;
    }
    case 5:
      screen.ScrollViewport();
      break;
    case 6:
      if (pick(0, 3) == 0) screen.Clear();
      break;
    case 7: {
      // Blank tails, in the display attribute or another.
      const int row = pick(1, h);
      const uint8_t attribute = pick(0, 2) == 0 ? static_cast<uint8_t>(pick(0, 255)) : 0x07;
      for (int c = pick(1, w); c <= w; ++c) screen.at(row, c) = Cell{' ', attribute};
      break;
    }
    case 8:
      screen.PlaceCursor(pick(1, h), pick(1, w + 1));
      screen.set_cursor_shape(static_cast<CursorShape>(pick(0, 2)));
      break;
    case 9:
      if (pick(0, 2) == 0) screen.Bell();
      break;
    case 10:
      // The last cells of the screen, where a careless write scrolls the terminal.
      screen.at(h, w) = Cell{static_cast<uint8_t>(pick(0x21, 0xFE)), kDisplayAttribute};
      if (pick(0, 1) == 0) screen.at(h - 1, w) = Cell{'x', kDisplayAttribute};
      break;
    case 11:
      screen.ScrollWholeScreen();
      break;
  }
}

TEST(RendererTest, RandomFramesLeaveTheTerminalShowingTheModel) {
  struct Case {
    RenderOptions options;
    bool onlcr;
    int width;
    int height;
  };
  const Case cases[] = {
      {{true, TerminalKind::kXterm}, false, 80, 25},
      {{true, TerminalKind::kXterm}, true, 80, 25},
      {{false, TerminalKind::kXterm}, false, 80, 25},
      {{true, TerminalKind::kLinuxConsole}, true, 40, 50},
      {{true, TerminalKind::kXterm}, false, 7, 3},
      // Without background-colour erase, as in GNU screen.
      {{true, TerminalKind::kXterm, false}, false, 80, 25},
      {{false, TerminalKind::kXterm, false}, true, 7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + " utf8 " + std::to_string(c.options.utf8) +
                 " onlcr " + std::to_string(c.onlcr) + " bce " +
                 std::to_string(c.options.background_erase));
    std::mt19937 rng(20240611u + static_cast<unsigned>(c.width));
    TextScreen screen(c.width, c.height);
    Renderer renderer(c.options);
    VirtualTerminal term(c.width, c.height, c.onlcr, c.options.background_erase);
    int columns = c.width;
    int rows = c.height;
    for (int frame = 0; frame < 1500; ++frame) {
      const int changes = std::uniform_int_distribution<int>(0, 4)(rng);
      for (int i = 0; i < changes; ++i) RandomChange(screen, rng);
      if (std::uniform_int_distribution<int>(0, 60)(rng) == 0) {
        // A resize: smaller, larger or the model's size again.
        const int kind = std::uniform_int_distribution<int>(0, 2)(rng);
        columns = kind == 0 ? c.width : std::max(1, c.width + (kind == 1 ? -3 : 5));
        rows = kind == 0 ? c.height : std::max(1, c.height + (kind == 1 ? -1 : 4));
        term.Resize(columns, rows);
        renderer.Invalidate(columns, rows);
      }
      const std::string bytes = renderer.Render(screen);
      term.Feed(bytes);
      const std::string mismatch = Mismatch(term, screen, c.options.utf8, columns, rows);
      ASSERT_EQ(mismatch, "") << "frame " << frame << " on " << columns << "x" << rows << ": "
                              << Printable(bytes);
      ASSERT_EQ(static_cast<uint64_t>(term.bells()), screen.bell_count()) << "frame " << frame;
    }
  }
}

/// A copy of the screen in which every row counts as changed.
TextScreen EveryRowChanged(const TextScreen& screen) {
  TextScreen copy = screen;
  for (int row = 1; row <= copy.height(); ++row) copy.at(row, 1);
  return copy;
}

// A frame visits only the rows changed since the last one, and writes exactly what a frame
// that looked at every row writes: the same bytes frame by frame, resizes included.
TEST(RendererTest, FramesOfChangedRowsOnlyWriteWhatWholeFramesWrite) {
  struct Case {
    RenderOptions options;
    int width;
    int height;
  };
  const Case cases[] = {
      {{true, TerminalKind::kXterm}, 80, 25},        {{false, TerminalKind::kXterm}, 80, 25},
      {{true, TerminalKind::kLinuxConsole}, 40, 50}, {{true, TerminalKind::kXterm}, 200, 60},
      {{true, TerminalKind::kXterm}, 7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + " utf8 " + std::to_string(c.options.utf8));
    std::mt19937 rng(20261224u + static_cast<unsigned>(c.width));
    TextScreen screen(c.width, c.height);
    Renderer tracking(c.options);
    Renderer whole(c.options);
    for (int frame = 0; frame < 1500; ++frame) {
      const int changes = std::uniform_int_distribution<int>(0, 3)(rng);
      for (int i = 0; i < changes; ++i) RandomChange(screen, rng);
      if (std::uniform_int_distribution<int>(0, 80)(rng) == 0) {
        const int columns = std::max(1, c.width + std::uniform_int_distribution<int>(-3, 3)(rng));
        const int rows = std::max(1, c.height + std::uniform_int_distribution<int>(-2, 2)(rng));
        tracking.Invalidate(columns, rows);
        whole.Invalidate(columns, rows);
      }
      const std::string expected = whole.Render(EveryRowChanged(screen));
      ASSERT_EQ(Printable(tracking.Render(screen)), Printable(expected)) << "frame " << frame;
    }
    ASSERT_EQ(Printable(tracking.Finish(screen)), Printable(whole.Finish(EveryRowChanged(screen))));
  }
}

// Frames of different models of one size, one after the other, bring the terminal to each:
// no row of one model passes for a row of the other, copies included.
TEST(RendererTest, FramesOfOtherModelsOfTheSameSize) {
  RenderFixture f;
  TextScreen first(80, 25);
  WriteText(first, 3, 1, "first model");
  TextScreen second = first;  // a copy: the same rows until one of them changes
  f.screen = first;
  f.Frame();
  EXPECT_EQ(f.Check(), "");
  EXPECT_EQ(f.Frame(), "");
  WriteText(second, 3, 1, "second");
  WriteText(first, 4, 1, "four");
  for (const TextScreen* model : {&second, &first, &second, &first}) {
    f.screen = *model;
    f.Frame();
    EXPECT_EQ(f.Check(), "");
    EXPECT_EQ(f.screen.RowText(3), model->RowText(3));
  }
  f.screen = TextScreen(80, 25);  // a new, blank model
  f.Frame();
  EXPECT_EQ(f.Check(), "");
}

TEST(RendererTest, FirstFrameClearsAndLaterFramesWriteOnlyChanges) {
  RenderFixture f;
  WriteText(f.screen, 1, 1, "First row");
  const std::string first = f.Frame();
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(f.term.clears(), 1);
  EXPECT_EQ(f.Check(), "");

  EXPECT_EQ(f.Frame(), "") << "nothing changed, nothing written";

  // The cursor, hidden, stands after what was written last, as the console leaves it.
  f.screen.at(12, 40).glyph = 'Z';
  f.screen.PlaceCursor(12, 41);
  const std::string one = f.Frame();
  EXPECT_EQ(f.Check(), "");
  EXPECT_EQ(one.find("\x1b[2J"), std::string::npos);
  // One cursor move and the glyph.
  EXPECT_LE(one.size(), 9u) << one;

  // Two cells close together on one row: one move, the cells between rewritten.
  f.screen.at(12, 42).glyph = 'A';
  f.screen.at(12, 44).glyph = 'B';
  f.screen.PlaceCursor(12, 45);
  const std::string two = f.Frame();
  EXPECT_EQ(f.Check(), "");
  // The pen stood just after the Z: the blanks between are cheaper to rewrite than to skip.
  EXPECT_EQ(two, " A B");
  EXPECT_EQ(f.term.clears(), 1);
}

TEST(RendererTest, RunsFarApartEachTakeOneMove) {
  RenderFixture f;
  f.Frame();
  WriteText(f.screen, 3, 10, "abc");
  WriteText(f.screen, 3, 60, "def");
  WriteText(f.screen, 20, 5, "ghi");
  const std::string bytes = f.Frame();
  EXPECT_EQ(f.Check(), "");
  // Each run: at most a CUP (8 bytes) and its three glyphs.
  EXPECT_LE(bytes.size(), 3u * (8u + 3u)) << bytes;
}

TEST(RendererTest, NoModelByteReachesTheTerminalAsAControlByte) {
  for (const bool utf8 : {true, false}) {
    RenderFixture f(RenderOptions{utf8, TerminalKind::kXterm});
    for (int byte = 0; byte < 256; ++byte) {
      f.screen.at(1 + byte / 64, 1 + byte % 64) = Cell{static_cast<uint8_t>(byte), 0x07};
    }
    const std::string bytes = f.Frame();
    EXPECT_EQ(f.Check(), "");
    // Outside the renderer's own escape sequences only printable characters.
    testing::ForEachPrintedByte(bytes, [&](size_t i) {
      const auto b = static_cast<uint8_t>(bytes[i]);
      EXPECT_FALSE(b == 0x07) << "BEL without a bell";
      EXPECT_TRUE(b >= 0x20 || b == '\r' || b == '\n' || b == '\b') << "byte " << int{b};
      EXPECT_NE(b, 0x7F);
      if (!utf8) {
        EXPECT_LT(b, 0x80) << "non-ASCII byte in ASCII mode";
      }
      // No C1 control as a UTF-8 character (U+0080 to U+009F is C2 80 to C2 9F).
      if (b == 0xC2 && i + 1 < bytes.size()) {
        EXPECT_GE(static_cast<uint8_t>(bytes[i + 1]), 0xA0);
      }
    });
  }
}

TEST(RendererTest, GlyphsOfCodePage437) {
  struct Case {
    uint8_t byte;
    std::string_view utf8;
    char ascii;
  };
  const Case cases[] = {
      {0x01, "\u263A", '@'}, {0xC9, "\u2554", '+'}, {0xCD, "\u2550", '='},
      {0xB3, "\u2502", '|'}, {0x00, " ", ' '},      {0x7F, "\u2302", '^'},
      {0x1B, "\u2190", '<'}, {0x07, "\u2022", '*'}, {'A', "A", 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.byte});
    for (const bool utf8 : {true, false}) {
      RenderFixture f(RenderOptions{utf8, TerminalKind::kXterm});
      f.Frame();
      f.screen.at(5, 5).glyph = c.byte;
      const std::string bytes = f.Frame();
      EXPECT_EQ(f.term.at(5, 5).glyph, utf8 ? std::string(c.utf8) : std::string(1, c.ascii));
      if (c.byte != 0x00) {
        EXPECT_NE(bytes.find(f.term.at(5, 5).glyph), std::string::npos);
      } else {
        EXPECT_EQ(Printable(bytes), "") << "the blank of 0x00 looks as the space it replaces";
      }
    }
  }
}

TEST(RendererTest, AttributesBecomeRenditions) {
  struct Case {
    uint8_t attribute;
    std::string_view sgr;
  };
  const Case cases[] = {
      {0x1F, "\x1b[0;1;37;44m"},    // bright white on blue
      {0x70, "\x1b[0;30;47m"},      // black on light grey
      {0x8C, "\x1b[0;1;5;31;40m"},  // blinking bright red
      {0x42, "\x1b[0;32;41m"},      // green on red
      {0x36, "\x1b[0;33;46m"},      // brown on cyan
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.attribute});
    RenderFixture f;
    f.Frame();
    f.screen.at(2, 2) = Cell{'x', c.attribute};
    f.screen.at(2, 3) = Cell{'y', kDisplayAttribute};
    const std::string bytes = f.Frame();
    EXPECT_EQ(f.Check(), "");
    EXPECT_NE(bytes.find(c.sgr), std::string::npos) << bytes;
  }
  // The first frame clears in light grey on black.
  RenderFixture f;
  const std::string first = f.Frame();
  const size_t sgr = first.find("\x1b[0;37;40m");
  ASSERT_NE(sgr, std::string::npos);
  EXPECT_LT(sgr, first.find("\x1b[2J"));
}

TEST(RendererTest, BlankTailsAreErased) {
  RenderFixture f;
  for (int r = 1; r <= 24; ++r) WriteText(f.screen, r, 1, std::string(80, 'x'));
  f.Frame();
  // A row blanked from column 11: an erase of the line.
  for (int c = 11; c <= 80; ++c) f.screen.at(3, c) = Cell{};
  f.screen.PlaceCursor(3, 11);
  std::string bytes = f.Frame();
  EXPECT_EQ(f.Check(), "");
  EXPECT_NE(bytes.find("\x1b[K"), std::string::npos);
  EXPECT_LE(bytes.size(), 12u) << bytes;
  // In another attribute the erase takes that attribute.
  for (int c = 21; c <= 80; ++c) f.screen.at(5, c) = Cell{' ', 0x17};
  bytes = f.Frame();
  EXPECT_EQ(f.Check(), "");
  EXPECT_NE(bytes.find("\x1b[K"), std::string::npos);
  // The screen cleared below row 4: one erase to the end of the screen.
  for (int r = 5; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) f.screen.at(r, c) = Cell{};
  }
  f.screen.PlaceCursor(5, 1);
  bytes = f.Frame();
  EXPECT_EQ(f.Check(), "");
  EXPECT_NE(bytes.find("\x1b[J"), std::string::npos);
  EXPECT_LE(bytes.size(), 16u) << bytes;
}

// An erase may start anywhere in the cells the terminal already shows blank in the erase's
// attribute, up to the first changed one: at the pen's own column, or at column 1 after a
// carriage return.
TEST(RendererTest, EraseStartsWhereTheMoveIsShortest) {
  struct Case {
    const char* name;
    int pen_row, pen_column;
    uint8_t lead_attribute;  // of the blanks in columns 1-4 of row 11
    int cursor_row, cursor_column;
    std::string_view expected;
  };
  // Row 10 holds "abcdefghij", row 11 "klmnop" from column 5 after four blanks; rows 12-25 are
  // full, so that only the erase of a row fits. Then row 11 is blanked from column 5.
  const Case cases[] = {
      {"at the pen", 11, 3, kDisplayAttribute, 11, 3, "\x1b[K"},
      {"rows down from the pen", 5, 3, kDisplayAttribute, 11, 3, "\x1b[6B\x1b[K"},
      {"after a carriage return", 10, 40, kDisplayAttribute, 12, 1, "\r\n\x1b[K\r\n"},
      // Blanks of another attribute before the change: the erase may not cover them.
      {"not over other blanks", 11, 3, 0x17, 11, 3, "\x1b[5G\x1b[K\b\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderFixture f;
    WriteText(f.screen, 10, 1, "abcdefghij");
    WriteText(f.screen, 11, 1, "    ", c.lead_attribute);
    WriteText(f.screen, 11, 5, "klmnop");
    for (int r = 12; r <= 25; ++r) WriteText(f.screen, r, 1, std::string(80, 'x'));
    f.screen.PlaceCursor(c.pen_row, c.pen_column);
    f.Frame();
    ASSERT_EQ(f.Check(), "");
    for (int column = 5; column <= 80; ++column) f.screen.at(11, column) = Cell{};
    f.screen.PlaceCursor(c.cursor_row, c.cursor_column);
    const std::string bytes = f.Frame();
    EXPECT_EQ(f.Check(), "");
    EXPECT_EQ(Printable(bytes), Printable(c.expected));
  }
}

// An erase to the end of the screen may start anywhere from the start of the blank tail; where
// the cursor waits afterwards, no move follows it.
TEST(RendererTest, ScreenEraseStartsWhereTheCursorWaits) {
  RenderFixture f;
  WriteText(f.screen, 3, 1, "abc");
  WriteText(f.screen, 8, 1, "zzzz");
  f.screen.PlaceCursor(8, 5);
  f.Frame();
  ASSERT_EQ(f.Check(), "");
  WriteText(f.screen, 8, 1, "    ");
  f.screen.PlaceCursor(3, 4);
  const std::string bytes = f.Frame();
  EXPECT_EQ(f.Check(), "");
  // Five rows up and one column left, the erase, and the cursor is in place: an erase of row 8
  // from column 1 would still need the move up.
  EXPECT_EQ(Printable(bytes), Printable("\x1b[5A\b\x1b[J"));
}

// A line position keeps the column: shorter than a relative move of many rows or a full
// position, but never from a pending wrap, where terminals differ in the column kept.
TEST(RendererTest, LinePositionMovesKeepingTheColumn) {
  struct Case {
    int pen_row, pen_column;
    int row, column;
    std::string_view expected;
  };
  const Case cases[] = {
      {24, 30, 3, 30, "\x1b[3dQ"},
      {5, 30, 3, 30, "\x1b[2AQ"},
      {24, 30, 3, 29, "\x1b[3d\bQ"},
      // The pen waits to wrap in column 80.
      {5, 81, 2, 80, "\x1b[2;80HQ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pen_row) + "," + std::to_string(c.pen_column));
    RenderFixture f;
    if (c.pen_column > 80) f.screen.at(c.pen_row, 80).glyph = '!';
    f.screen.PlaceCursor(c.pen_row, c.pen_column);
    f.Frame();
    ASSERT_EQ(f.Check(), "");
    EXPECT_EQ(f.term.pending(), c.pen_column > 80);
    f.screen.at(c.row, c.column).glyph = 'Q';
    f.screen.PlaceCursor(c.row, c.column + 1);
    const std::string bytes = f.Frame();
    EXPECT_EQ(f.Check(), "");
    EXPECT_EQ(Printable(bytes), Printable(c.expected));
  }
}

// The menu drawn again after a result hold: the key panel and the result below the menu are
// blank again from row 15 on, where columns 1-4 were blank already. One move to column 1 of
// row 15 (the pen stands in column 1 after the hold), an erase to the end of the screen and
// the cursor one row up.
TEST(RendererTest, MenuAfterAResultHoldIsOneEraseToTheEnd) {
  testing::FakeTerminal terminal;
  Console console(terminal, TextScreen(80, 25));
  Renderer renderer;
  VirtualTerminal term(80, 25);
  auto frame = [&] {
    const std::string bytes = renderer.Render(testing::ScreenOf(console));
    term.Feed(bytes);
    EXPECT_EQ(Mismatch(term, testing::ScreenOf(console), true, 80, 25), "") << Printable(bytes);
    return bytes;
  };
  ShowMainMenu(console);
  frame();
  DrawKeyPanel(console);
  frame();
  console.SetCursor(17, 8);
  console.WriteText(" Enter factional coordinate value : ? 32.50834");
  console.SetCursor(20, 8);
  console.WriteLine(" 32.50834 Converts to:  32 degrees  30 minutes  30 seconds.");
  frame();
  ShowMainMenu(console);
  const std::string bytes = frame();
  // Row 14, blank in the menu, the result and the panel, starts the blank tail: the erase
  // starts there, where the cursor waits, seven rows up from the pen.
  EXPECT_EQ(Printable(bytes), Printable("\x1b[7A\x1b[J"));
  EXPECT_LE(bytes.size(), 11u);
}

TEST(RendererTest, LastCellOfTheScreenDoesNotScroll) {
  for (const bool onlcr : {false, true}) {
    RenderFixture f;
    f.term = VirtualTerminal(80, 25, onlcr);
    f.Frame();
    f.screen.at(25, 80).glyph = '!';
    f.screen.PlaceCursor(25, 81);
    f.Frame();
    EXPECT_EQ(f.Check(), "");
    EXPECT_TRUE(f.term.pending());
    // Whatever comes next starts with a move, not a glyph that would wrap.
    f.screen.at(25, 79).glyph = '?';
    f.screen.at(1, 1).glyph = '1';
    f.Frame();
    EXPECT_EQ(f.Check(), "");
    // A whole bottom row, then a cursor shown at its end.
    WriteText(f.screen, 25, 1, std::string(80, '='));
    f.screen.PlaceCursor(25, 81);
    f.screen.set_cursor_shape(CursorShape::kUnderline);
    f.Frame();
    EXPECT_EQ(f.Check(), "");
    EXPECT_EQ(f.term.scrolls(), 0);
  }
}

// A hidden cursor still stands at the model's cursor: whatever the terminal writes after the
// program (a shell's prompt after a signal) starts there, not after the last cell written.
TEST(RendererTest, HiddenCursorFollowsTheModel) {
  RenderFixture f;
  WriteText(f.screen, 13, 70, "corner");
  f.screen.PlaceCursor(14, 1);
  f.Frame();
  EXPECT_EQ(f.Check(), "");
  EXPECT_EQ(f.term.row(), 14);
  EXPECT_EQ(f.term.column(), 1);
  EXPECT_EQ(f.Frame(), "") << "no move repeated when nothing changed";
}

TEST(RendererTest, TextWrappingOverRowsNeedsNoMoves) {
  RenderFixture f;
  f.Frame();
  WriteText(f.screen, 10, 71, std::string(10, 'a'));
  WriteText(f.screen, 11, 1, std::string(10, 'b'));
  f.screen.PlaceCursor(11, 11);
  const std::string bytes = f.Frame();
  EXPECT_EQ(f.Check(), "");
  EXPECT_EQ(bytes, "\x1b[10;71H" + std::string(10, 'a') + std::string(10, 'b'));
}

TEST(RendererTest, CursorShapesAndVisibility) {
  struct Case {
    TerminalKind kind;
    CursorShape shape;
    std::string_view sequence;
  };
  const Case cases[] = {
      {TerminalKind::kXterm, CursorShape::kUnderline, "\x1b[4 q"},
      {TerminalKind::kXterm, CursorShape::kLowerHalf, "\x1b[2 q"},
      {TerminalKind::kLinuxConsole, CursorShape::kUnderline, "\x1b[?2c"},
      {TerminalKind::kLinuxConsole, CursorShape::kLowerHalf, "\x1b[?4c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence.substr(1));
    RenderFixture f(RenderOptions{true, c.kind});
    std::string bytes = f.Frame();
    EXPECT_NE(bytes.find("\x1b[?25l"), std::string::npos);
    EXPECT_FALSE(f.term.cursor_visible());

    f.screen.PlaceCursor(17, 46);
    f.screen.set_cursor_shape(c.shape);
    bytes = f.Frame();
    EXPECT_EQ(f.Check(), "");
    EXPECT_NE(bytes.find(c.sequence), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos);
    if (c.kind == TerminalKind::kLinuxConsole) {
      EXPECT_EQ(bytes.find(" q"), std::string::npos) << "no DECSCUSR on the Linux console";
    } else {
      EXPECT_EQ(f.term.linux_cursor(), -1);
    }

    // Unchanged: nothing again; moved: only the move.
    EXPECT_EQ(f.Frame(), "");
    f.screen.PlaceCursor(17, 50);
    bytes = f.Frame();
    EXPECT_EQ(f.Check(), "");
    EXPECT_EQ(bytes.find(c.sequence), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[?25"), std::string::npos);

    f.screen.set_cursor_shape(CursorShape::kHidden);
    EXPECT_EQ(f.Frame(), "\x1b[?25l");
    EXPECT_FALSE(f.term.cursor_visible());
  }
}

TEST(RendererTest, BellsSoundOncePerBellCounted) {
  RenderFixture f;
  f.screen.Bell();
  f.screen.Bell();
  f.Frame();
  EXPECT_EQ(f.term.bells(), 2);
  EXPECT_EQ(f.Frame(), "");
  f.screen.Bell();
  EXPECT_EQ(f.Frame(), "\a");
  EXPECT_EQ(f.term.bells(), 3);
  // Another model, whose count is lower: the count is taken as it stands, and each bell it
  // counts from then on sounds once.
  f.screen = TextScreen(80, 25);
  f.screen.Bell();
  f.Frame();
  EXPECT_EQ(f.term.bells(), 3);
  f.screen.Bell();
  EXPECT_EQ(f.Frame(), "\a");
  EXPECT_EQ(f.term.bells(), 4);
}

TEST(RendererTest, InvalidateClipsToTheTerminalAndRepaintsWhole) {
  for (const bool bce : {true, false}) {
    SCOPED_TRACE(bce ? "bce" : "no bce");
    RenderFixture f({.background_erase = bce});
    for (int r = 1; r <= 25; ++r)
      WriteText(f.screen, r, 1, std::string(80, static_cast<char>('A' + r)));
    f.Frame();
    EXPECT_EQ(f.Check(), "");

    // Smaller: 60 by 20 shows the top-left part and never moves past it.
    f.term.Resize(60, 20);
    f.renderer.Invalidate(60, 20);
    f.screen.PlaceCursor(25, 80);
    f.screen.set_cursor_shape(CursorShape::kUnderline);
    f.Frame();
    EXPECT_EQ(f.term.clears(), 2);
    EXPECT_EQ(f.Check(60, 20), "");
    EXPECT_EQ(f.term.at(20, 60).glyph, "U");
    EXPECT_EQ(f.term.row(), 20);
    EXPECT_EQ(f.term.column(), 60);
    f.screen.at(22, 10).glyph = 'q';  // not visible: nothing to write but the cursor
    f.screen.at(5, 5).glyph = 'q';
    f.Frame();
    EXPECT_EQ(f.term.at(5, 5).glyph, "q");
    EXPECT_EQ(f.term.errors().size(), 0u);

    // Larger: the model at the top left and the rest black, also where an erase leaves the
    // terminal's own colours.
    f.term.Resize(100, 30);
    f.renderer.Invalidate(100, 30);
    f.screen.set_cursor_shape(CursorShape::kHidden);
    f.Frame();
    EXPECT_EQ(f.Check(100, 30), "");
    EXPECT_EQ(f.term.clears(), 3);
    // One column and one row more than the model: those too.
    f.term.Resize(81, 26);
    f.renderer.Invalidate(81, 26);
    f.Frame();
    EXPECT_EQ(f.Check(81, 26), "");

    // Back at the model's size with the size not known.
    f.term.Resize(80, 25);
    f.renderer.Invalidate();
    f.Frame();
    EXPECT_EQ(f.Check(), "");
    EXPECT_EQ(f.term.clears(), 5);
  }
}

TEST(RendererTest, FinishLeavesTheUsersTerminal) {
  struct Case {
    TerminalKind kind;
    std::string_view user_shape;
  };
  for (const Case& c :
       {Case{TerminalKind::kXterm, "\x1b[0 q"}, Case{TerminalKind::kLinuxConsole, "\x1b[?0c"}}) {
    RenderFixture f(RenderOptions{true, c.kind});
    f.Frame();
    f.screen.PlaceCursor(10, 5);
    f.screen.set_cursor_shape(CursorShape::kLowerHalf);
    f.Frame();
    f.screen.set_cursor_shape(CursorShape::kHidden);
    WriteText(f.screen, 24, 1, "Bye");
    f.screen.PlaceCursor(24, 4);
    const std::string bytes = f.renderer.Finish(f.screen);
    f.term.Feed(bytes);
    EXPECT_EQ(f.term.at(24, 1).glyph, "B");
    // Below the last row with anything on it, for the shell.
    EXPECT_EQ(f.term.row(), 25);
    EXPECT_EQ(f.term.column(), 1);
    EXPECT_TRUE(f.term.cursor_visible());
    EXPECT_NE(bytes.find(c.user_shape), std::string::npos);
    EXPECT_EQ(f.term.rendition(), Rendition{});
    EXPECT_FALSE(f.term.keypad_application());
    EXPECT_TRUE(f.term.errors().empty());
  }
}

// The end's final clear leaves a wholly blank screen: it is cleared in the terminal's own
// colours, whether or not its erases take the current background.
TEST(RendererTest, FinishOfABlankScreenClearsInTheTerminalsColours) {
  for (const bool bce : {true, false}) {
    SCOPED_TRACE(bce ? "bce" : "no bce");
    RenderFixture f(RenderOptions{true, TerminalKind::kXterm, bce});
    for (int r = 1; r <= 13; ++r) WriteText(f.screen, r, 5, "Menu line");
    f.Frame();
    f.screen.Clear();
    f.screen.PlaceCursor(1, 1);
    const std::string bytes = f.renderer.Finish(f.screen);
    f.term.Feed(bytes);
    int coloured = 0;
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        coloured += f.term.at(r, c).glyph != " " || !(f.term.at(r, c).rendition == Rendition{});
      }
    }
    EXPECT_EQ(coloured, 0) << Printable(bytes);
    EXPECT_EQ(f.term.row(), 1);
    EXPECT_EQ(f.term.column(), 1);
    EXPECT_TRUE(f.term.cursor_visible());
    EXPECT_EQ(f.term.rendition(), Rendition{});
    EXPECT_TRUE(f.term.errors().empty());
  }
  // A screen that still shows something (a report after a fatal error) keeps it in its colours.
  RenderFixture f;
  f.Frame();
  WriteText(f.screen, 3, 1, "Overflow");
  f.screen.PlaceCursor(4, 1);
  f.term.Feed(f.renderer.Finish(f.screen));
  EXPECT_EQ(f.term.at(3, 1).rendition, ExpectedRendition(kDisplayAttribute));
  EXPECT_EQ(f.term.at(20, 40).rendition, ExpectedRendition(kDisplayAttribute));
}

// Where erases leave the terminal's own background, every blank is written as a blank: the first
// frame writes every cell once, a later frame the cells that changed (and blanks between them
// where they are shorter than a move), with one move per row at most.
TEST(RendererTest, WithoutBackgroundEraseBlanksAreWrittenOnce) {
  auto printed = [](std::string_view bytes) {
    int glyphs = 0;
    testing::ForEachPrintedByte(bytes, [&](size_t i) {
      glyphs += (static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80;  // UTF-8 lead bytes
    });
    return glyphs;
  };
  auto erases = [](std::string_view bytes) {
    return bytes.find("\x1b[K") != std::string_view::npos ||
           bytes.find("\x1b[J") != std::string_view::npos;
  };
  RenderFixture f(RenderOptions{true, TerminalKind::kXterm, false});
  for (int r = 1; r <= 13; ++r) WriteText(f.screen, r, 5, "\xba Menu line \xba");
  std::string bytes = f.Frame();
  EXPECT_EQ(f.Check(), "");
  EXPECT_EQ(printed(bytes), 80 * 25);
  EXPECT_FALSE(erases(bytes)) << Printable(bytes);

  // A row's text shortened (columns 12 to 17 change), and the screen cleared (columns 5 to 17
  // of 13 rows).
  constexpr size_t kMove = 8;  // the longest move on an 80 by 25 screen, ESC [ 25 ; 80 H
  WriteText(f.screen, 2, 5, "\xba Menu    \xba   ");
  bytes = f.Frame();
  EXPECT_EQ(f.Check(), "");
  // A move there, the six cells (the border's glyph is 3 bytes), the cursor's move back.
  EXPECT_LE(bytes.size(), kMove + 8 + kMove) << Printable(bytes);
  EXPECT_FALSE(erases(bytes)) << Printable(bytes);
  f.screen.Clear();
  bytes = f.Frame();
  EXPECT_EQ(f.Check(), "");
  EXPECT_LE(bytes.size(), 13 * (kMove + 13) + kMove) << Printable(bytes);
  EXPECT_FALSE(erases(bytes)) << Printable(bytes);

  // With background-colour erase the same clear is an erase.
  RenderFixture g;
  for (int r = 1; r <= 13; ++r) WriteText(g.screen, r, 5, "\xba Menu line \xba");
  g.Frame();
  g.screen.Clear();
  EXPECT_TRUE(erases(g.Frame()));
  EXPECT_EQ(g.Check(), "");
}

// The set-up and the give-back as a terminal takes them: the keypad, the cursor's showing,
// shape and colour are what they were before the run.
TEST(RendererTest, TheHandoverLeavesTheTerminalAsItWas) {
  struct Case {
    const char* name;
    int style;
    std::string colour;
    int style_after;
  };
  const Case cases[] = {
      {"nothing answered", -1, "", 0},
      {"a style answered", 4, "", 4},
      {"a style and a colour answered", 6, "rgb:0000/0000/0000", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handover handover;
    VirtualTerminal term(80, 25);
    term.Feed(handover.Setup());
    EXPECT_TRUE(term.keypad_application());
    EXPECT_FALSE(term.cursor_visible());
    if (c.style >= 0) term.Feed(handover.TakeAnswer({ReplyKind::kCursorStyle, c.style, {}, {}}));
    if (!c.colour.empty()) {
      term.Feed(handover.TakeAnswer({ReplyKind::kCursorColour, -1, c.colour, {}}));
    }
    EXPECT_EQ(term.cursor_colour(), "") << "nothing set before the device attributes";
    term.Feed(handover.TakeAnswer({ReplyKind::kDeviceAttributes, -1, {}, "?1;2"}));
    // The cursor in the text's light grey, which shows on the black cells in any theme.
    EXPECT_EQ(term.cursor_colour(), "rgb:aa/aa/aa");
    term.Feed(handover.Restore());
    EXPECT_FALSE(term.keypad_application());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_EQ(term.decscusr(), c.style_after);
    EXPECT_EQ(term.cursor_colour(), c.colour);
    EXPECT_EQ(term.rendition(), Rendition{});
    EXPECT_TRUE(term.errors().empty());
  }
  Handover linux_console(TerminalKind::kLinuxConsole, {});
  VirtualTerminal term(80, 25);
  term.Feed(linux_console.Setup());
  term.Feed(linux_console.Restore());
  EXPECT_EQ(term.linux_cursor(), 0);
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_TRUE(term.errors().empty());
}

// After the set-up the cursor is known to be hidden, in the user's own shape: the first frame
// does not hide it again, and line input's shape and showing still follow. The same holds once
// more after a give-back and a new set-up (a stop and a continue).
TEST(RendererTest, FramesAfterTheSetupDoNotRepeatIt) {
  RenderFixture f;
  f.term.Feed(Handover().Setup());
  f.renderer.SetupWritten();
  WriteText(f.screen, 1, 1, "Menu");
  std::string bytes = f.Frame();
  EXPECT_EQ(bytes.find("\x1b[?25"), std::string::npos) << Printable(bytes);
  EXPECT_EQ(f.Check(), "");
  EXPECT_FALSE(f.term.cursor_visible());

  f.screen.PlaceCursor(17, 46);
  f.screen.set_cursor_shape(CursorShape::kUnderline);
  f.Frame();
  EXPECT_TRUE(f.term.cursor_visible());
  EXPECT_EQ(f.term.decscusr(), 4);

  f.term.Feed(Handover().Restore());
  f.term.Feed(Handover().Setup());
  f.renderer.SetupWritten();
  f.renderer.Invalidate();
  bytes = f.Frame();
  EXPECT_EQ(f.Check(), "");
  EXPECT_TRUE(f.term.cursor_visible()) << Printable(bytes);
  EXPECT_EQ(f.term.decscusr(), 4);
}

// Where the program draws the editing cursor itself, the cell under it shows the model's glyph
// underlined (overwrite) or in reverse video (insert), every other cell exactly the model's,
// and the terminal's own cursor stays hidden, though placed, until the end shows it again.
std::string OwnCursorMismatch(const VirtualTerminal& term, const TextScreen& screen) {
  std::string report;
  const bool drawn = screen.cursor_shape() != CursorShape::kHidden;
  const int cursor_row = screen.cursor_row();
  const int cursor_column = std::min(screen.cursor_column(), screen.width());
  for (int r = 1; r <= screen.height(); ++r) {
    for (int c = 1; c <= screen.width(); ++c) {
      const Cell& model = screen.at(r, c);
      Rendition expected = ExpectedRendition(model.attribute);
      if (drawn && r == cursor_row && c == cursor_column) {
        (screen.cursor_shape() == CursorShape::kUnderline ? expected.underline : expected.reverse) =
            true;
      }
      const TermCell& cell = term.at(r, c);
      if ((cell.glyph != ExpectedGlyph(model.glyph, true) || !(cell.rendition == expected)) &&
          report.size() < 200) {
        report += "cell " + std::to_string(r) + "," + std::to_string(c) + "\n";
      }
    }
  }
  if (term.cursor_visible()) report += "the terminal's cursor is shown\n";
  if (term.row() != cursor_row || term.column() != cursor_column) report += "cursor misplaced\n";
  for (const std::string& e : term.errors()) report += "terminal: " + e + "\n";
  return report;
}

TEST(RendererTest, TheProgramsOwnCursorIsTheCellsRendition) {
  std::mt19937 rng(20261225u);
  RenderFixture f;
  f.term.Feed(Handover().Setup());
  f.renderer.SetupWritten();
  f.renderer.DrawOwnCursor(true);
  WriteText(f.screen, 17, 8, "Enter a value ? 12345");
  f.screen.PlaceCursor(17, 29);
  f.screen.set_cursor_shape(CursorShape::kUnderline);
  std::string bytes = f.Frame();
  ASSERT_EQ(OwnCursorMismatch(f.term, f.screen), "") << Printable(bytes);
  EXPECT_TRUE(f.term.at(17, 29).rendition.underline);
  // Nothing changed: nothing written.
  EXPECT_EQ(Printable(f.Frame()), "");
  f.screen.set_cursor_shape(CursorShape::kLowerHalf);
  bytes = f.Frame();
  ASSERT_EQ(OwnCursorMismatch(f.term, f.screen), "") << Printable(bytes);
  EXPECT_TRUE(f.term.at(17, 29).rendition.reverse);

  for (int frame = 0; frame < 1500; ++frame) {
    const int changes = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int i = 0; i < changes; ++i) RandomChange(f.screen, rng);
    bytes = f.Frame();
    ASSERT_EQ(OwnCursorMismatch(f.term, f.screen), "")
        << "frame " << frame << ": " << Printable(bytes);
  }

  // The end: no cell keeps the cursor's rendition, and the terminal's cursor shows.
  WriteText(f.screen, 5, 1, "Redo from start");
  f.screen.PlaceCursor(5, 5);
  f.screen.set_cursor_shape(CursorShape::kUnderline);
  f.Frame();
  f.term.Feed(f.renderer.Finish(f.screen));
  EXPECT_TRUE(f.term.cursor_visible());
  f.screen.set_cursor_shape(CursorShape::kHidden);
  // The terminal's cursor goes on for the shell: below the random rows' last content.
  f.screen.PlaceCursor(f.term.row(), f.term.column());
  EXPECT_EQ(OwnCursorMismatch(f.term, f.screen), "the terminal's cursor is shown\n");
}

// The end leaves the terminal's cursor where the shell that follows writes over nothing: at
// column 1 below the last row shown with anything on it at or after the model's cursor, the
// terminal scrolled up a row when that is its bottom row; where nothing is shown there, at the
// model's cursor itself. In the model's size, a larger terminal and a smaller one.
TEST(RendererTest, FinishPlacesTheShellOnALineOfItsOwn) {
  struct Case {
    const char* what;
    int terminal_rows;
    std::vector<int> rows_with_text;
    int cursor_row, cursor_column;
    int want_row, want_column, want_scrolls;
  };
  const Case cases[] = {
      {"text on the cursor's row", 25, {10}, 10, 7, 11, 1, 0},
      {"text below the cursor's row", 25, {10, 12, 14}, 11, 3, 15, 1, 0},
      {"text above only", 25, {3}, 10, 7, 10, 7, 0},
      {"text on the bottom row", 25, {24, 25}, 24, 1, 25, 1, 1},
      {"the report's last line on row 24", 25, {22, 24}, 24, 1, 25, 1, 0},
      {"a larger terminal", 30, {25}, 25, 1, 26, 1, 0},
      {"a smaller terminal, the cursor below it", 20, {5, 20, 22}, 22, 1, 20, 1, 1},
      {"a smaller terminal, text beyond it only", 20, {22}, 8, 4, 8, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderFixture f;
    f.term.Resize(80, c.terminal_rows);
    f.renderer.Invalidate(80, c.terminal_rows);
    for (const int row : c.rows_with_text) WriteText(f.screen, row, 2, "text");
    f.screen.PlaceCursor(c.cursor_row, c.cursor_column);
    f.Frame();
    const int scrolls = f.term.scrolls();
    f.term.Feed(f.renderer.Finish(f.screen));
    EXPECT_EQ(f.term.row(), c.want_row);
    EXPECT_EQ(f.term.column(), c.want_column);
    EXPECT_EQ(f.term.scrolls() - scrolls, c.want_scrolls);
    EXPECT_EQ(f.term.rendition(), Rendition{});
    EXPECT_TRUE(f.term.errors().empty());
  }
}

}  // namespace
}  // namespace talvexor::platform
