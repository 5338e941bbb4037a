// The descriptors of the POSIX terminal: the standard ones claimed, and the window's size.
#include "platform/posix_descriptors.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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
