// The waits on descriptors (the terminal, standard input and output, the signals' wake-up
// pipe). poll is the wait wherever it can watch a terminal; where it cannot (macOS documents
// poll as not supporting devices), the build takes select instead (TALVEXOR_SELECT_WAITS).
#pragma once

#include <poll.h>

namespace talvexor::platform {

/// Waits as poll(2) does, by the form this build chose: poll itself, or WaitWithSelect.
/// Async-signal-safe, as both forms are.
int WaitForDescriptors(pollfd* fds, nfds_t count, int timeout_ms);

/// poll(2) made of select(2), for every build to test. Each descriptor's `revents` is set:
/// POLLIN when it is readable and POLLIN was asked for, POLLOUT likewise; POLLNVAL for a
/// descriptor that is not open; a negative descriptor is left out (revents 0). A descriptor
/// watched for nothing (`events` 0) is watched, as by poll, for its end only: it is reported
/// POLLHUP when it turns readable with nothing left to read (a terminal hung up, a pipe whose
/// writer is gone); while bytes wait on it, it is not watched, so that they do not end the
/// wait again and again. Returns the number of descriptors reported, 0 at the timeout
/// (negative: none), or -1 with errno set (EINTR when a signal came; EINVAL for a descriptor
/// beyond FD_SETSIZE).
int WaitWithSelect(pollfd* fds, nfds_t count, int timeout_ms);

}  // namespace talvexor::platform
