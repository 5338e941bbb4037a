#include "platform/posix_wait.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace talvexor::platform {

namespace {

long MillisecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The nanosecond difference may be negative and the sum still holds: from 1.9 s to 2.1 s gives
  // 1000 - 800 = 200.
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// Whether a readable descriptor has bytes waiting, rather than being readable for its end.
bool BytesWaiting(int fd) {
  int waiting = 0;
  return ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
}

}  // namespace

int WaitForDescriptors(pollfd* fds, nfds_t count, int timeout_ms) {
#if defined(TALVEXOR_SELECT_WAITS)
  return WaitWithSelect(fds, count, timeout_ms);
#else
  return poll(fds, count, timeout_ms);
#endif
}

namespace {

// The descriptors watched for their end that have bytes waiting: no longer watched.
constexpr nfds_t kMostSkipped = 64;
using Skipped = bool[kMostSkipped];

bool IsSkipped(const Skipped& skipped, nfds_t i) {
  return i < kMostSkipped && skipped[i];
}

bool WatchedForEnd(const pollfd& fd) {
  return (fd.events & (POLLIN | POLLOUT)) == 0;
}

// Clears every revents and reports the descriptors that are not open (POLLNVAL): their count,
// or -1 with EINVAL for one beyond FD_SETSIZE.
int ReportClosed(pollfd* fds, nfds_t count) {
  int reported = 0;
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = 0;
    if (fds[i].fd < 0) continue;
    if (fds[i].fd >= FD_SETSIZE) {
      errno = EINVAL;
      return -1;
    }
    if (fcntl(fds[i].fd, F_GETFD) == -1 && errno == EBADF) {
      fds[i].revents = POLLNVAL;
      ++reported;
    }
  }
  return reported;
}

// The sets select watches; returns the highest descriptor in them (-1: none).
int FillSets(const pollfd* fds, nfds_t count, const Skipped& skipped, fd_set& read_set,
             fd_set& write_set) {
  FD_ZERO(&read_set);
  FD_ZERO(&write_set);
  int highest = -1;
  for (nfds_t i = 0; i < count; ++i) {
    const int fd = fds[i].fd;
    if (fd < 0 || IsSkipped(skipped, i)) continue;
    if ((fds[i].events & POLLIN) != 0 || WatchedForEnd(fds[i])) FD_SET(fd, &read_set);
    if ((fds[i].events & POLLOUT) != 0) FD_SET(fd, &write_set);
    highest = std::max(highest, fd);
  }
  return highest;
}

// What select found for one descriptor, as poll reports it; a descriptor watched for its end
// that turns out to have bytes waiting is skipped from now on (`skipped_more` set).
short EventsFound(const pollfd& fd, nfds_t i, const fd_set& read_set, const fd_set& write_set,
                  Skipped& skipped, bool& skipped_more) {
  if (!WatchedForEnd(fd)) {
    short revents = 0;
    if ((fd.events & POLLIN) != 0 && FD_ISSET(fd.fd, &read_set)) revents |= POLLIN;
    if ((fd.events & POLLOUT) != 0 && FD_ISSET(fd.fd, &write_set)) revents |= POLLOUT;
    return revents;
  }
  if (!FD_ISSET(fd.fd, &read_set)) return 0;
  if (!BytesWaiting(fd.fd)) return POLLHUP;
  if (i < kMostSkipped) {
    skipped[i] = true;
    skipped_more = true;
  }
  return 0;
}

}  // namespace

int WaitWithSelect(pollfd* fds, nfds_t count, int timeout_ms) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  Skipped skipped = {};
  const int closed = ReportClosed(fds, count);
  if (closed != 0) return closed;
  for (;;) {
    fd_set read_set;
    fd_set write_set;
    const int highest = FillSets(fds, count, skipped, read_set, write_set);
    timeval timeout{};
    timeval* timeout_pointer = nullptr;
    if (timeout_ms >= 0) {
      const long left = timeout_ms - MillisecondsSince(start);
      if (left > 0) {
        timeout.tv_sec = left / 1000;
        timeout.tv_usec = static_cast<suseconds_t>((left % 1000) * 1000);
      }
      timeout_pointer = &timeout;
    }
    const int ready = select(highest + 1, &read_set, &write_set, nullptr, timeout_pointer);
    if (ready <= 0) return ready;
    bool skipped_more = false;
    int reported = 0;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].fd < 0 || IsSkipped(skipped, i)) continue;
      fds[i].revents = EventsFound(fds[i], i, read_set, write_set, skipped, skipped_more);
      if (fds[i].revents != 0) ++reported;
    }
    if (reported > 0 || !skipped_more) return reported;
    // Only descriptors with bytes waiting were readable: the wait goes on without them.
  }
}

}  // namespace talvexor::platform
