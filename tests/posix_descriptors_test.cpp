// The descriptors of the POSIX terminal: the standard ones claimed, the controlling terminal
// found, and the window's size.
#include "platform/posix_descriptors.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace talvexor::platform {
namespace {

// Whether `fd` is open on /dev/null.
bool IsNullDevice(int fd) {
  struct stat null_device {};
  struct stat open_file {};
  return stat("/dev/null", &null_device) == 0 && fstat(fd, &open_file) == 0 &&
         S_ISCHR(open_file.st_mode) && open_file.st_rdev == null_device.st_rdev;
}

// In a child process: the standard descriptors closed, then claimed. Every one that was closed
// is /dev/null (input for reading, the others for writing), every other one is left as it was,
// and a descriptor opened after that takes none of their numbers. The child's exit status is
// the number of the first check that failed.
TEST(PosixDescriptors, ClosedStandardDescriptorsAreClaimed) {
  const std::vector<std::vector<int>> cases = {{}, {0}, {1}, {2}, {0, 1}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    SCOPED_TRACE(::testing::Message()
                 << closed.size() << " closed, the first " << (closed.empty() ? -1 : closed[0]));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int kept = open("/dev/null", O_RDONLY);  // a stand-in for what was open before
      for (int fd = 0; fd <= 2; ++fd) dup2(kept, fd);
      close(kept);
      for (const int fd : closed) close(fd);
      ClaimStandardDescriptors();
      for (int fd = 0; fd <= 2; ++fd) {
        if (!IsNullDevice(fd)) _exit(10 + fd);
        const int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
        const bool was_closed = std::find(closed.begin(), closed.end(), fd) != closed.end();
        const int expected = !was_closed ? O_RDONLY : fd == 0 ? O_RDONLY : O_WRONLY;
        if (mode != expected) _exit(20 + fd);
      }
      const int next = open("/dev/null", O_RDONLY);
      _exit(next > 2 ? 0 : 30);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// In a child process of its own session, a pseudo-terminal made its controlling terminal: the
// terminal found is a descriptor of its own, opened for it, that never holds the program (a
// read with nothing typed ends at once, however much it asks for) and that no program the
// run starts inherits. A read that blocked would be ended by the alarm, and fail the test.
TEST(PosixDescriptors, TheControllingTerminalIsFoundOnADescriptorThatNeverBlocks) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(5);
    if (setsid() < 0) _exit(10);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(11);
    const TerminalDescriptors found = FindTerminalDescriptors();
    if (found.terminal < 0 || !found.terminal_owned) _exit(20);
    if (found.terminal == slave || found.terminal <= STDERR_FILENO) _exit(21);
    if ((fcntl(found.terminal, F_GETFD) & FD_CLOEXEC) == 0) _exit(22);
    static char buffer[4096];
    if (write(master, "k\n", 2) != 2) _exit(12);
    // A line typed (the terminal is in its cooked mode), then nothing: the second read must not
    // wait for more.
    ssize_t got = 0;
    for (int tries = 0; tries < 100 && got <= 0; ++tries) {
      got = read(found.terminal, buffer, sizeof buffer);
      if (got < 0) usleep(10000);
    }
    if (got != 2 || buffer[0] != 'k') _exit(30);
    if (read(found.terminal, buffer, sizeof buffer) != -1 || errno != EAGAIN) _exit(31);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(master);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PosixDescriptors, WindowSizeOfATerminalAndOfAPipe) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  for (const auto& [columns, rows] : {std::pair{132, 43}, std::pair{80, 25}, std::pair{0, 0}}) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    const auto got = WindowSizeOf(slave);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->columns, columns);
    EXPECT_EQ(got->rows, rows);
  }
  close(slave);
  close(master);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(WindowSizeOf(fds[0]).has_value()) << "a pipe has no window";
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace talvexor::platform
