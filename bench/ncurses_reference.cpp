// The yardstick of the terminal-output benchmark (bench/ncurses_bytes.py): the same three
// changes of a round at the menu drawn with ncurses. The menu; after a key, the key panel on
// rows 15 to 23; after a key, the F1 prompt and its result line; after a key, the menu again
// (an erase and the 13 rows, so that rows 15 to 23 go blank); after a key, the end. Each change
// is one refresh, with the cursor hidden and left where the converter leaves it.
#include <curses.h>

#include <clocale>
#include <string>

namespace {

std::string Repeat(const char* glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

std::string Boxed(const char* interior) {
  return std::string("    \u2551") + interior + "\u2551";
}

const std::string kTop = "    \u2554" + Repeat("\u2550", 69) + "\u2557";
const std::string kSeparator = "    \u2560" + Repeat("\u2550", 69) + "\u2563";
const std::string kBottom = "    \u255A" + Repeat("\u2550", 69) + "\u255D";
const std::string kBlank =
    Boxed("                                                                     ");

const std::string kMenu[] = {
    kTop,
    Boxed("       Select by pressing desired function key:                      "),
    kSeparator,
    kBlank,
    Boxed(" [F1]  Convert fractional coordinate to degrees, minute, seconds     "),
    Boxed("       (Converts 32.50834 to 32 degree 30 minute 30 second notation) "),
    kBlank,
    Boxed(" [F2]  Convert degrees, minute, seconds coordinate to frational      "),
    Boxed("       (Converts 32 degree 30 minute 30 second to 32.50834 notation) "),
    kBlank,
    Boxed(" [F3]  End program.                                                  "),
    kBlank,
    kBottom,
};

const std::string kPanel[] = {
    kTop,    kBlank,
    kBlank,  kBlank,
    kBlank,  kBlank,
    kBlank,  Boxed("   Press any key to continue...                                      "),
    kBottom,
};

/// Rows counted from 1 as on the converter's screen.
void PutRow(int row, int column, const std::string& text) {
  mvaddstr(row - 1, column - 1, text.c_str());
}

void ShowMenu() {
  erase();
  for (int i = 0; i < 13; ++i) PutRow(1 + i, 1, kMenu[i]);
  move(13, 0);  // row 14, column 1
  refresh();
}

}  // namespace

int main() {
  setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  curs_set(0);

  ShowMenu();
  getch();

  for (int i = 0; i < 9; ++i) PutRow(15 + i, 1, kPanel[i]);
  move(23, 0);  // row 24, column 1
  refresh();
  getch();

  PutRow(17, 8, " Enter factional coordinate value : ? 32.50834");
  PutRow(20, 8, " 32.50834 Converts to:  32 degrees  30 minutes  30 seconds.");
  move(20, 0);  // row 21, column 1
  refresh();
  getch();

  ShowMenu();
  getch();

  endwin();
  return 0;
}
