// The tests' one way to the console's units (the screen model, the writer, the keyboard, the
// run's guard), which the program reaches only through the console's operations.
#pragma once

#include "console/console.h"

namespace talvexor::testing {

struct ConsoleParts {
  static TextScreen& Screen(Console& console) { return console.screen_; }
  static const TextScreen& Screen(const Console& console) { return console.screen_; }
  static ScreenWriter& Writer(Console& console) { return console.writer_; }
  static Keyboard& KeyboardOf(Console& console) { return console.keyboard_; }
  static RunGuard& Guard(Console& console) { return console.guard_; }
};

inline TextScreen& ScreenOf(Console& console) {
  return ConsoleParts::Screen(console);
}
inline const TextScreen& ScreenOf(const Console& console) {
  return ConsoleParts::Screen(console);
}
inline ScreenWriter& WriterOf(Console& console) {
  return ConsoleParts::Writer(console);
}
inline Keyboard& KeyboardOf(Console& console) {
  return ConsoleParts::KeyboardOf(console);
}
inline RunGuard& GuardOf(Console& console) {
  return ConsoleParts::Guard(console);
}

}  // namespace talvexor::testing
