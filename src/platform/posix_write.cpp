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

/// Makes a blocking descriptor non-blocking, since a blocking one would wait inside write()
/// for as long as its reader pleases: the flags to restore afterwards, or -1 when nothing was
/// changed.
int SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
    return flags;
  }
  return -1;
}

/// Waits, within the limit, until a descriptor that would block takes more: 0 to write again
/// (writable, hung up or failed: the next write tells which), or the error that ends the
/// write, EAGAIN when the limit has passed.
int WaitToWrite(int fd, const WriteLimit& limit) {
  const int wait_ms = limit.LeftMs();
  pollfd out{fd, POLLOUT, 0};
  const int ready = wait_ms == 0 ? 0 : WaitForDescriptors(&out, 1, wait_ms);
  if (ready == 0) return EAGAIN;
  if (ready < 0 && errno != EINTR) return errno;
  return 0;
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
  const int restore_flags = limit.unlimited() ? -1 : SetNonBlocking(fd);
  WriteResult result;
  while (result.written < length) {
    const ssize_t n = write(fd, data + result.written, length - result.written);
    if (n > 0) {
      result.written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      result.error = WaitToWrite(fd, limit);
      if (result.error != 0) break;
      continue;
    }
    result.error = n < 0 ? errno : EIO;
    break;
  }
  if (restore_flags >= 0) fcntl(fd, F_SETFL, restore_flags);
  errno = saved_errno;
  return result;
}

}  // namespace talvexor::platform
