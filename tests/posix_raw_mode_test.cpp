// The run's raw mode on a pseudo-terminal of the test's own: the bytes of keys arrive as typed,
// output goes out as written, and keys typed before the mode is set are kept.
#include "platform/posix_raw_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace talvexor::platform {
namespace {

// The emulator's side (master) and the program's side of a pseudo-terminal, in its default
// (cooked) modes.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char* name = ptsname(master);
    if (name != nullptr) slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  termios Mode() const {
    termios mode{};
    tcgetattr(slave, &mode);
    return mode;
  }
  // What `fd` has to read within a short wait.
  static std::string ReadFrom(int fd) {
    std::string got;
    char buffer[256];
    pollfd in{fd, POLLIN, 0};
    while (poll(&in, 1, 50) > 0 && (in.revents & POLLIN) != 0) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  void Type(std::string_view bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master = -1;
  int slave = -1;
};

// Every key's bytes reach the program unchanged and unechoed: Enter's CR, flow control, the
// literal-next and erase characters, an 8-bit byte; the signal keys too, unless they are kept
// for a redirected standard input, when they are the terminal's.
TEST(PosixRawMode, KeysArriveAsTypedAndOutputGoesAsWritten) {
  struct Case {
    const char* name;
    std::string typed;
    bool signal_keys;
    std::string read;  // what the program reads
  };
  const Case cases[] = {
      {"Enter, a line feed", "5\r\n", false, "5\r\n"},
      {"Ctrl+S, Ctrl+Q", "\023a\021", false, "\023a\021"},
      {"Ctrl+V, Backspace, Ctrl+U, Ctrl+W", "\026\177\025\027", false, "\026\177\025\027"},
      {"an 8-bit byte", "\303\251", false, "\303\251"},
      {"Ctrl+C, Ctrl+\\, Ctrl+Z as keys", "\003\034\032", false, "\003\034\032"},
      {"Ctrl+C, Ctrl+\\, Ctrl+Z as the terminal's", "\003\034\0322", true, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    const termios found = pty.Mode();
    ASSERT_TRUE(SetModeNow(pty.slave, RawMode(found, c.signal_keys)));
    pty.Type(c.typed);
    EXPECT_EQ(Pty::ReadFrom(pty.slave), c.read);
    EXPECT_EQ(Pty::ReadFrom(pty.master), "") << "nothing echoed";
    ASSERT_EQ(write(pty.slave, "a\nb", 3), 3);
    EXPECT_EQ(Pty::ReadFrom(pty.master), "a\nb") << "output exactly as written";
    const termios raw = pty.Mode();
    EXPECT_EQ(raw.c_cc[VERASE], found.c_cc[VERASE]) << "the user's erase character stays";
    EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&found));
    // The extended keys (Ctrl+V, and Ctrl+O on BSD systems) act in raw input on some systems
    // only, where the bytes above would show them: here the mode says it.
    EXPECT_EQ(raw.c_lflag & IEXTEN, 0u);
  }
}

// The keys typed before the program sets its mode, still in the line's buffer, are its first
// keys; and a mode that cannot be set says so.
TEST(PosixRawMode, KeysTypedBeforeAreKept) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  pty.Type("12.5");
  EXPECT_EQ(Pty::ReadFrom(pty.slave), "") << "cooked: no line yet";
  ASSERT_TRUE(SetModeNow(pty.slave, RawMode(pty.Mode(), false)));
  EXPECT_EQ(Pty::ReadFrom(pty.slave), "12.5");

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(SetModeNow(fds[0], RawMode(pty.Mode(), false))) << "a pipe has no modes";
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace talvexor::platform
