// The signals that must never leave the terminal broken, and what their handlers give back: the
// terminal's modes and the give-back sequence, and the redirected standard output collected
// between waits. Everything a handler touches is plain data, written before the handlers are
// installed (or with them blocked) and read by async-signal-safe calls only.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

#include "platform/posix_write.h"

namespace talvexor::platform {

/// How long the way out may spend writing, all writes together (the rest of the redirected
/// output, the last frame, the give-back sequence): a reader that takes nothing for this long
/// is not waited for, and the terminal's modes are given back all the same.
inline constexpr int kEndingWriteMs = 1000;

/// What giving the terminal back takes, copied when the handlers are installed.
struct GiveBack {
  int fd = -1;
  termios saved{};            // the modes found at start
  termios raw{};              // the run's modes, set again after a stop
  std::string_view sequence;  // written on the way out
  std::string_view setup;     // written again after a stop
};

/// Installs the handlers of the ending signals (every signal whose default action ends the
/// process, the real-time ones included), the stop and the repaint signals (a signal the
/// process was started with ignored stays ignored), ignores SIGPIPE, and opens the wake-up pipe through
/// which the repaint signals reach the program's waits.
void InstallSignalHandlers(const GiveBack& give_back);
/// Puts the signals' previous actions back and closes the wake-up pipe.
void RemoveSignalHandlers();
/// The raw modes are in force: from now on the handlers give the terminal back.
void MarkTerminalTaken();
/// Replaces the give-back and set-up sequences (what the terminal's answers changed).
void ReplaceGiveBackSequence(std::string_view bytes, std::string_view setup);
/// Gives the terminal back once: the give-back sequence (unless `write_sequence` is false, the
/// caller having written it), then the modes found at start, at once, without waiting for the
/// output to drain. Does nothing when the terminal is not taken.
void GiveTerminalBack(bool write_sequence, const WriteLimit& limit);

/// The read side of the wake-up pipe, -1 when there is none.
int WakeDescriptor();
struct WakeReasons {
  bool resized = false;
  bool continued = false;
};
/// What the signals have asked for since the last call.
WakeReasons TakeWakeReasons();

/// Redirected standard output, collected between waits so that a handler can write out what
/// is left. The descriptor it goes to.
void SetOutputDescriptor(int fd);
/// Appends bytes, writing out the collection first whenever it is full (waiting as long as the
/// reader takes). After a write has failed, the bytes are dropped.
void CollectOutput(std::string_view bytes);
/// Writes out what has been collected, within `limit`; what is not taken within it stays.
/// Each write is made without waiting and recorded with the handlers' signals blocked; the
/// waits between them let the handlers in, which go on from the record: a stop, a continue or
/// an ending signal neither repeats nor leaves out a byte.
void DrainOutput(const WriteLimit& limit);
bool OutputCollected();
/// The error (errno) of the first write to standard output that failed; 0 when none has. A
/// reader that went away (EPIPE) is such an error too.
int OutputError();

}  // namespace talvexor::platform
