/*
 * Fills closed standard descriptors, picks the one that serves as screen and keyboard, and reads a
 * window's size.
 */
#include "platform/posix_descriptors.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace talvexor::platform {

void ClaimStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as those below it are open.
    const int null_fd = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    // When open() returned `fd` itself the slot is filled, and closing it would empty it again.
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

TerminalDescriptors FindTerminalDescriptors() {
  TerminalDescriptors descriptors;
  descriptors.terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  descriptors.terminal_owned = descriptors.terminal >= 0;
  if (descriptors.terminal < 0) {
    // Input is tried first: if it is a terminal and output is piped, `terminal` becomes 0; if
    // neither is one, it stays -1.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
      if (isatty(fd)) {
        descriptors.terminal = fd;
        break;
      }
    }
  }
  return descriptors;
}

std::optional<WindowSize> WindowSizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return WindowSize{size.ws_col, size.ws_row};
}

}  // namespace talvexor::platform
