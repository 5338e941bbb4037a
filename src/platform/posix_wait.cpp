/*
 * Waits on a set of descriptors with poll or, in builds that define TALVEXOR_SELECT_WAITS, with an
 * emulation of it on select. The emulation first screens the descriptors and answers at once if
 * one is closed. It then builds the sets, selects with the time left and translates the result
 * into revents, going round again only when nothing could be reported and a descriptor watched for
 * its end was newly set aside.
 */
#include "platform/posix_wait.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <time.h>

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

int WaitWithSelect(pollfd* fds, nfds_t count, int timeout_ms) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  // The descriptors watched for their end that have bytes waiting: no longer watched.
  constexpr nfds_t kMostSkipped = 64;
  bool skipped[kMostSkipped] = {};
  int reported = 0;
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = 0;
    if (fds[i].fd < 0) continue;
    // FD_SET with such a number would write outside the fd_set.
    if (fds[i].fd >= FD_SETSIZE) {
      errno = EINVAL;
      return -1;
    }
    if (fcntl(fds[i].fd, F_GETFD) == -1 && errno == EBADF) {
      fds[i].revents = POLLNVAL;
      ++reported;
    }
  }
  // A single closed descriptor makes select fail with EBADF for the whole set, so these are
  // reported before it is called.
  if (reported > 0) return reported;
  for (;;) {
    // select overwrites its sets with the result, so each round builds them afresh.
    fd_set read_set;
    fd_set write_set;
    FD_ZERO(&read_set);
    FD_ZERO(&write_set);
    int highest = -1;
    for (nfds_t i = 0; i < count; ++i) {
      const int fd = fds[i].fd;
      if (fd < 0 || (i < kMostSkipped && skipped[i])) continue;
      const bool for_end = (fds[i].events & (POLLIN | POLLOUT)) == 0;
      if ((fds[i].events & POLLIN) != 0 || for_end) FD_SET(fd, &read_set);
      if ((fds[i].events & POLLOUT) != 0) FD_SET(fd, &write_set);
      if (fd > highest) highest = fd;
    }
    timeval timeout{};
    timeval* timeout_pointer = nullptr;
    if (timeout_ms >= 0) {
      // Measured from the function's start, so extra rounds do not lengthen the wait: 2500 asked
      // with 1200 gone leaves 1300, which is 1 s and 300000 us. With nothing left, the zero
      // timeout makes select look once without waiting.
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
    for (nfds_t i = 0; i < count; ++i) {
      const int fd = fds[i].fd;
      if (fd < 0 || (i < kMostSkipped && skipped[i])) continue;
      short revents = 0;
      if ((fds[i].events & (POLLIN | POLLOUT)) == 0) {
        if (FD_ISSET(fd, &read_set)) {
          if (!BytesWaiting(fd)) {
            revents = POLLHUP;
          } else if (i < kMostSkipped) {
            skipped[i] = true;
            skipped_more = true;
          }
        }
      } else {
        if ((fds[i].events & POLLIN) != 0 && FD_ISSET(fd, &read_set)) revents |= POLLIN;
        if ((fds[i].events & POLLOUT) != 0 && FD_ISSET(fd, &write_set)) revents |= POLLOUT;
      }
      fds[i].revents = revents;
      if (revents != 0) ++reported;
    }
    if (reported > 0 || !skipped_more) return reported;
    // Only descriptors with bytes waiting were readable: the wait goes on without them.
  }
}

}  // namespace talvexor::platform
