/*
 * Writes a run of bytes to a descriptor, resuming after partial writes and interruptions. When the
 * descriptor is full, WriteBytes asks the limit how long it may still wait and passes that to
 * WaitForDescriptors. The limit holds a fixed deadline, so one object can bound several writes
 * together.
 */
#include "platform/posix_write.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_wait.h"

namespace talvexor::platform {
namespace {

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

WriteLimit WriteLimit::Within(int ms) {
  // Stored as a point in time: after a wait of 150 ms, Within(200) has 50 left for the next.
  return WriteLimit(kUntil, MonotonicMs() + ms);
}

int WriteLimit::LeftMs() const {
  switch (kind_) {
    case kNoWait:
      return 0;
    case kNoLimit:
      return -1;
    case kUntil:
      break;
  }
  const long long left = deadline_ms_ - MonotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

WriteResult WriteBytes(int fd, const char* data, size_t length, const WriteLimit& limit) {
  const int saved_errno = errno;
  // A blocking descriptor would wait inside write() for as long as its reader pleases.
  int restore_flags = -1;
  if (!limit.unlimited()) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
      restore_flags = flags;
    }
  }
  WriteResult result;
  while (result.written < length) {
    const ssize_t n = write(fd, data + result.written, length - result.written);
    if (n > 0) {
      result.written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int wait_ms = limit.LeftMs();
      pollfd out{fd, POLLOUT, 0};
      // With no time left the wait is skipped, and the full descriptor ends the write with EAGAIN.
      const int ready = wait_ms == 0 ? 0 : WaitForDescriptors(&out, 1, wait_ms);
      if (ready == 0) {
        result.error = EAGAIN;
        break;
      }
      if (ready < 0 && errno != EINTR) {
        result.error = errno;
        break;
      }
      continue;  // writable, hung up or failed: the next write tells which
    }
    // A write that returns 0 sets no errno; EIO stands in, and the loop cannot spin on it.
    result.error = n < 0 ? errno : EIO;
    break;
  }
  // Only flags changed above are put back; they belong to the open file, which other processes may
  // share.
  if (restore_flags >= 0) fcntl(fd, F_SETFL, restore_flags);
  errno = saved_errno;
  return result;
}

}  // namespace talvexor::platform
