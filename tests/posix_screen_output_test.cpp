// The bytes for a terminal that takes nothing: kept in order and sent as it takes bytes again;
// dropped once its writes fail.
#include "platform/posix_screen_output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace talvexor::platform {
namespace {

struct Pipe {
  Pipe() {
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    for (const int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  std::string Read() const {
    std::string got;
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, static_cast<size_t>(n));
    }
  }
  int fds[2];
};

TEST(ScreenOutput, WhatTheTerminalDoesNotTakeWaitsInOrder) {
  Pipe pipe;
  ASSERT_GE(pipe.fds[0], 0);
  ScreenOutput output;
  output.SetDescriptor(pipe.fds[1]);
  output.Write("first ");
  EXPECT_FALSE(output.waiting()) << "taken at once";
  // More than the pipe holds: the rest waits, and the call does not.
  const std::string frame(200000, 'x');
  output.Write(frame);
  output.Write("last");
  ASSERT_TRUE(output.waiting());
  std::string taken;
  for (int i = 0; i < 100 && output.waiting(); ++i) {
    taken += pipe.Read();
    output.Send();
  }
  taken += pipe.Read();
  EXPECT_FALSE(output.waiting());
  EXPECT_EQ(taken, "first " + frame + "last");
}

TEST(ScreenOutput, ATerminalThatFailsTakesNothingMore) {
  signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  ASSERT_GE(pipe.fds[0], 0);
  ScreenOutput output;
  output.SetDescriptor(pipe.fds[1]);
  output.Write(std::string(200000, 'x'));
  ASSERT_TRUE(output.waiting());
  close(pipe.fds[0]);
  pipe.fds[0] = -1;
  output.Send();
  EXPECT_FALSE(output.waiting());
}

}  // namespace
}  // namespace talvexor::platform
