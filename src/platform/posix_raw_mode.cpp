/*
 * Derives the run's modes from a copy of those found and sets them in a separate step, so the
 * caller keeps the originals.
 */
#include "platform/posix_raw_mode.h"

namespace talvexor::platform {

termios RawMode(termios found, bool signal_keys) {
  termios mode = found;
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF | IXANY);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  if (!signal_keys) mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  // CSIZE covers several bits, so the old character size is cleared before CS8 is set.
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

bool SetModeNow(int fd, const termios& mode) {
  // TCSANOW, not TCSAFLUSH: keys typed before the program was ready are kept.
  return tcsetattr(fd, TCSANOW, &mode) == 0;
}

}  // namespace talvexor::platform
