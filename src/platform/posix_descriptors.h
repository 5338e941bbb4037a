// The descriptors the POSIX terminal works on: the standard ones claimed at start, the screen
// and keyboard found, and the window's size read from them.
#pragma once

#include <unistd.h>

#include <optional>

namespace talvexor::platform {

/// Opens /dev/null in place of every standard descriptor (input, output, error) that is closed,
/// so that no descriptor opened later takes one of their numbers: the program's own terminal
/// descriptor would otherwise be taken for standard output or input. Call it first of all.
void ClaimStandardDescriptors();

/// The descriptors a terminal works on.
struct TerminalDescriptors {
  /// The screen and keyboard; -1 when there is none (the first wait for a key then ends the
  /// run).
  int terminal = -1;
  /// Whether `terminal` was opened for the terminal alone: it is then read without blocking
  /// and closed by Close(). Otherwise it is shared (standard input or output) and left open.
  bool terminal_owned = false;
  /// Standard input and output; each is redirected when it is not a terminal.
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
};

/// The screen and keyboard: the controlling terminal, whatever standard input and output are,
/// on a descriptor of its own (which may be non-blocking without touching the shell's); where
/// there is none, standard input or output when it is a terminal.
TerminalDescriptors FindTerminalDescriptors();

struct WindowSize {
  int columns = 0;
  int rows = 0;
};
/// The size of the terminal's window as the terminal tells it (0 where it does not know);
/// none when `fd` is no terminal.
std::optional<WindowSize> WindowSizeOf(int fd);

}  // namespace talvexor::platform
