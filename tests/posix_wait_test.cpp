// The waits on descriptors, by poll and by select: both forms must answer alike where the
// terminal relies on it.
#include "platform/posix_wait.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

namespace talvexor::platform {
namespace {

using WaitFunction = int (*)(pollfd*, nfds_t, int);

struct WaitForm {
  const char* name;
  // The signature is that of poll, so poll itself can be stored here and any other form has to
  // take the same arguments.
  WaitFunction wait;
};

// GoogleTest finds this by argument-dependent lookup and prints the form's name in messages;
// without it a parameter would appear as raw bytes.
void PrintTo(const WaitForm& form, std::ostream* out) {
  *out << form.name;
}

// Every TEST_P below runs once per entry, so an expectation has to hold for both forms.
const WaitForm kForms[] = {{"poll", &poll}, {"select", &WaitWithSelect}};

class Pipe {
 public:
  Pipe() {
    // With both ends at -1 the destructor closes nothing.
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    CloseReader();
    CloseWriter();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }
  // A short write fails too. The ASSERT leaves only this function, so the calling test goes on
  // after a failure.
  void Write(const char* bytes) const {
    ASSERT_EQ(write(fds_[1], bytes, std::char_traits<char>::length(bytes)),
              static_cast<ssize_t>(std::char_traits<char>::length(bytes)));
  }
  // Setting -1 makes a second call harmless: the destructor can't close a number that has since
  // been given to another descriptor.
  void CloseReader() {
    if (fds_[0] >= 0) close(fds_[0]);
    fds_[0] = -1;
  }
  void CloseWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2];
};

/// The slave side of a pseudo-terminal, as the program holds its terminal; the master side is
/// the terminal emulator's, which types and which may go away (a hang-up).
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // An early return leaves slave_ at -1, so ok() is false, while the destructor still closes a
    // master that was opened.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name != nullptr) slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    // In raw mode, as the program holds it: each key typed is readable at once.
    termios mode{};
    if (slave_ >= 0 && tcgetattr(slave_, &mode) == 0) {
      // In canonical mode "abc" without a newline would not be readable, and the test of typed
      // keys would pass without testing anything.
      mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      mode.c_cc[VMIN] = 1;
      mode.c_cc[VTIME] = 0;
      tcsetattr(slave_, TCSANOW, &mode);
    }
  }
  ~PseudoTerminal() {
    HangUp();
    if (slave_ >= 0) close(slave_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  void Type(const char* bytes) const {
    ASSERT_EQ(write(master_, bytes, std::char_traits<char>::length(bytes)),
              static_cast<ssize_t>(std::char_traits<char>::length(bytes)));
  }
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

class WaitTest : public testing::TestWithParam<WaitForm> {
 protected:
  int Wait(pollfd* fds, nfds_t count, int timeout_ms) {
    return GetParam().wait(fds, count, timeout_ms);
  }
};

TEST_P(WaitTest, ReportsOnlyTheDescriptorsReadyForWhatWasAsked) {
  Pipe with_bytes;
  Pipe empty;
  Pipe to_write;
  with_bytes.Write("x");
  // The last two entries are the ends of one pipe: there is room to write but nothing to read, so
  // only entries 1 and 2 count.
  pollfd fds[] = {{empty.reader(), POLLIN, 0},
                  {with_bytes.reader(), POLLIN, 0},
                  {to_write.writer(), POLLOUT, 0},
                  {to_write.reader(), POLLIN, 0}};
  EXPECT_EQ(Wait(fds, 4, 1000), 2);
  EXPECT_EQ(fds[0].revents, 0);
  EXPECT_EQ(fds[1].revents, POLLIN);
  EXPECT_EQ(fds[2].revents, POLLOUT);
  EXPECT_EQ(fds[3].revents, 0);
}

TEST_P(WaitTest, TimesOutWithNothingReported) {
  Pipe empty;
  for (const int timeout_ms : {0, 30}) {
    // revents starts as POLLIN to show that a timeout clears an old value.
    pollfd fds[] = {{empty.reader(), POLLIN, POLLIN}};
    EXPECT_EQ(Wait(fds, 1, timeout_ms), 0) << timeout_ms;
    EXPECT_EQ(fds[0].revents, 0) << timeout_ms;
  }
}

// A wait with nothing to report lasts its timeout: not less (the seconds and the milliseconds
// of it both count), and not far more. Loose bounds, for a loaded machine: a wait that ends
// early by more than 50 ms, or late by whole seconds, is wrong, not slow. The terminal watched
// for its end with keys waiting is left out, and the wait resumed, without restarting it.
TEST_P(WaitTest, AWaitWithNothingToReportLastsItsTimeout) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  terminal.Type("abc");
  Pipe empty;
  struct Case {
    const char* name;
    int timeout_ms;
    bool terminal_with_keys;
  };
  const Case cases[] = {
      {"under a second", 300, false},
      {"over a second", 1200, false},
      {"resumed past the keys of a terminal watched for its end", 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pollfd fds[] = {{empty.reader(), POLLIN, 0},
                    {c.terminal_with_keys ? terminal.slave() : -1, 0, 0}};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Wait(fds, 2, c.timeout_ms), 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    EXPECT_GE(took, c.timeout_ms - 50);
    EXPECT_LT(took, c.timeout_ms + 3000);
  }
  // Keys typed at that terminal halfway through: the wait goes on for the rest of its timeout.
  PseudoTerminal later;
  ASSERT_TRUE(later.ok());
  std::thread typist([&later] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    later.Type("x");
  });
  pollfd fds[] = {{empty.reader(), POLLIN, 0}, {later.slave(), 0, 0}};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Wait(fds, 2, 300), 0);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  typist.join();
  EXPECT_GE(took, 250);
}

TEST_P(WaitTest, LeavesOutNegativeDescriptorsAndReportsClosedOnes) {
  Pipe with_bytes;
  with_bytes.Write("x");
  // Duplicating and closing yields a number known to be unused, as long as nothing opens a
  // descriptor before the second wait.
  int closed = dup(with_bytes.reader());
  ASSERT_GE(closed, 0);
  close(closed);
  pollfd fds[] = {{-1, POLLIN, POLLIN}, {with_bytes.reader(), POLLIN, 0}};
  EXPECT_EQ(Wait(fds, 2, 1000), 1);
  EXPECT_EQ(fds[0].revents, 0);
  EXPECT_EQ(fds[1].revents, POLLIN);

  // A closed descriptor counts as ready: the result is 1 with POLLNVAL, not -1 for the whole call.
  pollfd not_open[] = {{closed, POLLIN, 0}};
  EXPECT_EQ(Wait(not_open, 1, 1000), 1);
  EXPECT_EQ(not_open[0].revents, POLLNVAL);
}

TEST_P(WaitTest, AReaderWhoseWriterIsGoneEndsTheWait) {
  Pipe ended;
  ended.CloseWriter();
  pollfd asked[] = {{ended.reader(), POLLIN, 0}};
  EXPECT_EQ(Wait(asked, 1, 1000), 1);
  // poll says POLLHUP, select can only say readable: the terminal's reads take either.
  EXPECT_NE(asked[0].revents & (POLLIN | POLLHUP), 0);

  // No events are requested, yet the end must still be reported, and as POLLHUP alone.
  pollfd watched_for_end[] = {{ended.reader(), 0, 0}};
  EXPECT_EQ(Wait(watched_for_end, 1, 1000), 1);
  EXPECT_EQ(watched_for_end[0].revents, POLLHUP);
}

TEST_P(WaitTest, ATerminalWatchedForItsEndIsReportedWhenItHangsUp) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  Pipe input;
  pollfd fds[] = {{input.reader(), POLLIN, 0}, {terminal.slave(), 0, 0}};
  EXPECT_EQ(Wait(fds, 2, 0), 0);
  terminal.HangUp();
  EXPECT_EQ(Wait(fds, 2, 1000), 1);
  EXPECT_EQ(fds[0].revents, 0);
  // Only this bit is tested, since a hang-up may set others beside it.
  EXPECT_NE(fds[1].revents & POLLHUP, 0);
}

TEST_P(WaitTest, KeysTypedAtATerminalWatchedForItsEndDoNotEndTheWait) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  terminal.Type("abc");
  Pipe input;
  pollfd fds[] = {{input.reader(), POLLIN, 0}, {terminal.slave(), 0, 0}};
  EXPECT_EQ(Wait(fds, 2, 50), 0);
  EXPECT_EQ(fds[1].revents, 0);
  // A wait without timeout lasts until the input comes.
  std::thread writer([&input] {
    // The pause lets the wait normally begin first; if the byte came earlier, the result would
    // still be 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    input.Write("1");
  });
  EXPECT_EQ(Wait(fds, 2, -1), 1);
  writer.join();
  EXPECT_EQ(fds[0].revents, POLLIN);
  EXPECT_EQ(fds[1].revents, 0);
}

volatile sig_atomic_t g_alarms = 0;
extern "C" void CountAlarm(int) {
  g_alarms = g_alarms + 1;
}

TEST_P(WaitTest, ASignalEndsAWaitWithoutTimeout) {
  struct sigaction action {};
  action.sa_handler = &CountAlarm;  // no SA_RESTART: the wait is interrupted
  struct sigaction previous {};
  // The handler must be in place before the timer starts, because SIGALRM by default ends the
  // process.
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  itimerval timer{};
  // 20000 microseconds are 20 ms; the interval stays zero, so the timer fires once and g_alarms
  // reaches 1.
  timer.it_value.tv_usec = 20000;
  ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);
  Pipe empty;
  pollfd fds[] = {{empty.reader(), POLLIN, 0}};
  const int ready = Wait(fds, 1, -1);
  // Saved at once, before the sigaction call below can change errno.
  const int wait_errno = errno;
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_EQ(ready, -1);
  EXPECT_EQ(wait_errno, EINTR);
  EXPECT_EQ(g_alarms, 1);
  // The next form runs in the same process and again expects a count of 1.
  g_alarms = 0;
}

INSTANTIATE_TEST_SUITE_P(Forms, WaitTest, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<WaitForm>& form) {
                           return std::string(form.param.name);
                         });

}  // namespace
}  // namespace talvexor::platform
