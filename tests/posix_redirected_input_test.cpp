// Redirected standard input read from its descriptor: pipes, a file, a descriptor that does not
// block.
#include "platform/posix_redirected_input.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace talvexor::platform {
namespace {

struct Pipe {
  Pipe() {
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  ~Pipe() {
    CloseWriter();
    if (fds[0] >= 0) close(fds[0]);
  }
  void Write(std::string_view bytes) const {
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  int fds[2];
};

// Every byte the buffer holds, taken.
std::string Taken(InputBuffer& buffer) {
  std::string taken;
  while (const auto byte = buffer.TakeByte()) taken += static_cast<char>(*byte);
  return taken;
}

TEST(PosixRedirectedInput, APipeReadToItsEnd) {
  Pipe input;
  ASSERT_GE(input.fds[0], 0);
  InputBuffer buffer;
  EXPECT_FALSE(RedirectedInputWaiting(buffer, input.fds[0])) << "nothing written yet";
  input.Write("12.5\r");
  EXPECT_TRUE(RedirectedInputWaiting(buffer, input.fds[0]));
  ReadRedirectedInput(buffer, input.fds[0]);
  EXPECT_TRUE(RedirectedInputWaiting(buffer, input.fds[0])) << "bytes held, none on the pipe";
  EXPECT_EQ(Taken(buffer), "12.5\r");
  EXPECT_FALSE(buffer.ended());
  input.CloseWriter();
  EXPECT_TRUE(RedirectedInputWaiting(buffer, input.fds[0])) << "the end is there to read";
  ReadRedirectedInput(buffer, input.fds[0]);
  EXPECT_TRUE(buffer.ended());
  EXPECT_TRUE(RedirectedInputWaiting(buffer, input.fds[0]));
}

// A descriptor that does not block, read when nothing is there, is read again later: that is
// no end of the input. A descriptor that cannot be read is.
TEST(PosixRedirectedInput, NothingThereIsNoEndAndAnErrorIs) {
  Pipe input;
  ASSERT_GE(input.fds[0], 0);
  fcntl(input.fds[0], F_SETFL, fcntl(input.fds[0], F_GETFL) | O_NONBLOCK);
  InputBuffer buffer;
  ReadRedirectedInput(buffer, input.fds[0]);
  EXPECT_FALSE(buffer.ended());
  EXPECT_FALSE(buffer.Ready());
  input.Write("7");
  ReadRedirectedInput(buffer, input.fds[0]);
  EXPECT_EQ(Taken(buffer), "7");

  InputBuffer unreadable;
  ReadRedirectedInput(unreadable, input.fds[1]);  // the writing end
  EXPECT_TRUE(unreadable.ended());
}

}  // namespace
}  // namespace talvexor::platform
