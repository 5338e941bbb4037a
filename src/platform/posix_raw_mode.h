// The terminal's raw mode: the modes the run sets on the terminal, and their setting. The
// modes found at start are given back by the signals' unit (posix_signals.h), which the
// handlers of the ending signals share.
#pragma once

#include <termios.h>

namespace talvexor::platform {

/// The run's modes made from the modes found: no echo, no canonical input, no flow control,
/// no input translation, output exactly as written; reads return what is there. The keys send
/// no signals unless `signal_keys` (standard input redirected: the keyboard is not the
/// program's input, and its interrupt, quit and suspend keys work as the user has set them,
/// so that a run on endless input can still be stopped). The characters set by the user (the
/// erase character among them) and the line's speed and size are left as found.
termios RawMode(termios found, bool signal_keys);

/// Sets `mode` on the terminal at once: neither the output is waited for nor are the keys
/// typed before dropped (they are the first keys of the run). False when it cannot be set.
bool SetModeNow(int fd, const termios& mode);

}  // namespace talvexor::platform
