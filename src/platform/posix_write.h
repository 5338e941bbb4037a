// The one write loop of the POSIX terminal: frames to the terminal, standard output, and the
// give-back written by the signal handlers. Every write says how long it may wait for a
// descriptor that takes nothing, so that no reader that stops reading can hold the program.
#pragma once

#include <cstddef>

namespace talvexor::platform {

/// How long a write may wait for its descriptor to take bytes.
class WriteLimit {
 public:
  /// Writes what the descriptor takes at once; never waits.
  static WriteLimit NoWait() { return WriteLimit(kNoWait, 0); }
  /// Waits up to `ms` milliseconds from now, all waits of one or more writes together.
  static WriteLimit Within(int ms);
  /// Waits as long as it takes (a redirected standard output whose reader is slow).
  static WriteLimit NoLimit() { return WriteLimit(kNoLimit, 0); }

  bool unlimited() const { return kind_ == kNoLimit; }
  /// Milliseconds left to wait now: 0 when no more waiting is allowed, -1 for no limit.
  int LeftMs() const;

 private:
  enum Kind { kNoWait, kUntil, kNoLimit };
  WriteLimit(Kind kind, long long deadline_ms) : kind_(kind), deadline_ms_(deadline_ms) {}
  Kind kind_;
  long long deadline_ms_;  // on the monotonic clock
};

struct WriteResult {
  size_t written = 0;
  /// 0 when every byte was written; EAGAIN when the descriptor took no more within the limit;
  /// otherwise the error of the write that failed (ENOSPC, EPIPE, EIO, ...).
  int error = 0;
};

/// Writes `length` bytes, waiting for the descriptor within `limit`. A descriptor that blocks
/// is made non-blocking for a limited write and given its flags back after it. Async-signal-safe
/// (write, poll or select, fcntl, clock_gettime); errno is left as it was found.
WriteResult WriteBytes(int fd, const char* data, size_t length, const WriteLimit& limit);

}  // namespace talvexor::platform
