// The one write loop: every byte when the descriptor takes them, the error of a write that
// fails, and no wait beyond the limit on a descriptor that takes nothing.
#include "platform/posix_write.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace talvexor::platform {
namespace {

constexpr int kSetPipeSize = 1031;  // F_SETPIPE_SZ on Linux

struct Pipe {
  Pipe() {
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  ~Pipe() {
    for (const int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  /// Fills the pipe until a write would wait, the descriptor left blocking.
  void Fill() const {
    const int flags = fcntl(fds[1], F_GETFL);
    fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'f');
    while (write(fds[1], block.data(), block.size()) > 0) {
    }
    fcntl(fds[1], F_SETFL, flags);
  }
  int fds[2];
};

TEST(PosixWrite, EveryByteOrTheReasonWhyNot) {
  signal(SIGPIPE, SIG_IGN);  // as the terminal sets it: a reader gone is a failed write
  const std::string bytes(10000, 'x');
  struct Case {
    const char* name;
    int (*open_output)(Pipe& pipe);
    WriteLimit (*limit)();
    int error;
    bool everything;
  };
  const Case cases[] = {
      {"a pipe with room, no limit", [](Pipe& p) { return p.fds[1]; }, &WriteLimit::NoLimit, 0,
       true},
      {"a pipe with room, no wait", [](Pipe& p) { return p.fds[1]; }, &WriteLimit::NoWait, 0, true},
      {"a full pipe, no wait",
       [](Pipe& p) {
         p.Fill();
         return p.fds[1];
       },
       &WriteLimit::NoWait, EAGAIN, false},
      {"a full pipe, a limit",
       [](Pipe& p) {
         p.Fill();
         return p.fds[1];
       },
       [] { return WriteLimit::Within(100); }, EAGAIN, false},
      {"a pipe whose reader has gone",
       [](Pipe& p) {
         close(p.fds[0]);
         p.fds[0] = -1;
         return p.fds[1];
       },
       &WriteLimit::NoLimit, EPIPE, false},
      {"a full device", [](Pipe&) { return open("/dev/full", O_WRONLY); }, &WriteLimit::NoLimit,
       ENOSPC, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe pipe;
    ASSERT_GE(pipe.fds[0], 0);
    fcntl(pipe.fds[1], kSetPipeSize, 65536);  // room for all the bytes where that is wanted
    const int fd = c.open_output(pipe);
    ASSERT_GE(fd, 0);
    const int flags = fcntl(fd, F_GETFL);
    errno = 1234;
    const WriteResult result = WriteBytes(fd, bytes.data(), bytes.size(), c.limit());
    EXPECT_EQ(errno, 1234) << "errno as it was found";
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.written == bytes.size(), c.everything) << result.written;
    EXPECT_EQ(fcntl(fd, F_GETFL), flags) << "the descriptor's flags as they were";
    if (fd != pipe.fds[1]) close(fd);
  }
}

// What a full pipe did not take is written by the next call once the reader has made room.
TEST(PosixWrite, TheRestAfterTheReaderMadeRoom) {
  Pipe pipe;
  ASSERT_GE(pipe.fds[0], 0);
  pipe.Fill();
  const std::string bytes = "the rest";
  EXPECT_EQ(WriteBytes(pipe.fds[1], bytes.data(), bytes.size(), WriteLimit::NoWait()).written, 0u);
  char sink[4096];
  ASSERT_GT(read(pipe.fds[0], sink, sizeof sink), 0);
  const WriteResult result =
      WriteBytes(pipe.fds[1], bytes.data(), bytes.size(), WriteLimit::NoWait());
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.written, bytes.size());
}

}  // namespace
}  // namespace talvexor::platform
