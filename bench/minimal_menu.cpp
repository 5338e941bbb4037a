// The yardstick of the start-up benchmark: the smallest C++ program that puts the same menu
// screen on a terminal (hidden cursor, cleared screen, the boxed rows as UTF-8), waits for a
// key as the real program does, and exits.
#include <unistd.h>

#include <string>

int main() {
  const std::string bar = [] {
    std::string s;
    for (int i = 0; i < 69; ++i) s += "\u2550";
    return s;
  }();
  auto boxed = [](const char* interior) { return std::string("    \u2551") + interior + "\u2551"; };
  const std::string blank =
      boxed("                                                                     ");
  const std::string rows[] = {
      "    \u2554" + bar + "\u2557",
      boxed("       Select by pressing desired function key:                      "),
      "    \u2560" + bar + "\u2563",
      blank,
      boxed(" [F1]  Convert fractional coordinate to degrees, minute, seconds     "),
      boxed("       (Converts 32.50834 to 32 degree 30 minute 30 second notation) "),
      blank,
      boxed(" [F2]  Convert degrees, minute, seconds coordinate to frational      "),
      boxed("       (Converts 32 degree 30 minute 30 second to 32.50834 notation) "),
      blank,
      boxed(" [F3]  End program.                                                  "),
      blank,
      "    \u255A" + bar + "\u255D",
  };
  std::string frame = "\x1b[0;37;40m\x1b[?25l\x1b[H\x1b[2J";
  for (const std::string& row : rows) frame += row + "\r\n";
  frame += "\x1b[14;1H";
  if (write(STDOUT_FILENO, frame.data(), frame.size()) < 0) return 1;
  char key;
  return read(STDIN_FILENO, &key, 1) < 0 ? 1 : 0;
}
