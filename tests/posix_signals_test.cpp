// Redirected standard output collected for the signal handlers: what a reader does not take
// within a limit stays for the next drain, and a write that fails is remembered while the run
// goes on.
#include "platform/posix_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace talvexor::platform {
namespace {

std::string ReadAll(int fd) {
  std::string got;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<size_t>(n));
  }
}

// One test: the first failed write is remembered for the rest of the process.
TEST(PosixSignals, OutputKeptWithinALimitAndItsErrorRemembered) {
  signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  SetOutputDescriptor(fds[1]);

  // A reader that takes nothing: the collected bytes stay, in order, until it reads.
  const std::string filler(70000, 'f');  // more than the pipe holds
  const int flags = fcntl(fds[1], F_GETFL);
  fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
  while (write(fds[1], filler.data(), filler.size()) > 0) {
  }
  fcntl(fds[1], F_SETFL, flags);
  CollectOutput("kept for later");
  DrainOutput(WriteLimit::Within(50));
  EXPECT_TRUE(OutputCollected()) << "what the full pipe did not take";
  EXPECT_EQ(OutputError(), 0) << "a slow reader is no error";
  ReadAll(fds[0]);
  DrainOutput(WriteLimit::NoWait());
  EXPECT_FALSE(OutputCollected());
  EXPECT_EQ(ReadAll(fds[0]), "kept for later");

  // The reader goes away: the error is remembered, and what follows is dropped.
  close(fds[0]);
  CollectOutput("lost");
  DrainOutput(WriteLimit::NoLimit());
  EXPECT_EQ(OutputError(), EPIPE);
  CollectOutput("also lost");
  EXPECT_TRUE(OutputCollected());
  DrainOutput(WriteLimit::NoLimit());
  EXPECT_FALSE(OutputCollected());
  EXPECT_EQ(OutputError(), EPIPE) << "the first error";
  close(fds[1]);
}

}  // namespace
}  // namespace talvexor::platform
