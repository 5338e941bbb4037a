/*
 * Polls and reads the redirected input's descriptor for an InputBuffer, one read per call.
 */
#include "platform/posix_redirected_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "platform/posix_wait.h"

namespace talvexor::platform {

bool RedirectedInputWaiting(const InputBuffer& buffer, int fd) {
  if (buffer.Ready()) return true;
  pollfd in{fd, POLLIN, 0};
  // A failed wait is nonzero too, and so counts as input waiting.
  return WaitForDescriptors(&in, 1, 0) != 0;
}

void ReadRedirectedInput(InputBuffer& buffer, int fd) {
  const std::span<char> room = buffer.Room();
  const ssize_t n = read(fd, room.data(), room.size());
  // Returns before Received(), where a count of 0 ends the input.
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  // The end of the input, or an error that ends it.
  buffer.Received(n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace talvexor::platform
