// Redirected standard output collected for the signal handlers: what a reader does not take
// within a limit stays for the next drain, and a write that fails is remembered while the run
// goes on.
#include "platform/posix_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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

// What is collected and not yet written when a signal stops or ends the process is written out
// by its handler first: a reader sees it while the process is stopped, or after it has ended.
// (In a child of its own, the handlers being the process's; before the test that leaves a
// failed write remembered, which a child forked after it would inherit.)
TEST(PosixSignals, TheHandlersWriteOutWhatWasCollected) {
  for (const int number : {SIGTERM, SIGHUP, SIGTSTP}) {
    SCOPED_TRACE(strsignal(number));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      SetOutputDescriptor(fds[1]);
      InstallSignalHandlers(GiveBack{});
      CollectOutput("collected before the signal");
      raise(number);
      _exit(OutputCollected() ? 3 : 0);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);  // the stopped child still holds the pipe's other end
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    if (number == SIGTSTP) {
      EXPECT_TRUE(WIFSTOPPED(status));
      EXPECT_EQ(ReadAll(fds[0]), "collected before the signal") << "while stopped";
      kill(child, SIGCONT);
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "written once, nothing left";
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number);
      EXPECT_EQ(ReadAll(fds[0]), "collected before the signal");
    }
    close(fds[0]);
  }
}

// A stop gives the terminal back and a continue takes it again, only while it is taken: before
// (or once it has been given back for good) the terminal is left as the process found it.
TEST(PosixSignals, AStopAndAContinueTakeTheTerminalAgainOnlyWhenItWasTaken) {
  for (const bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken" : "not taken");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios saved{};
    ASSERT_EQ(tcgetattr(slave, &saved), 0);
    termios raw = saved;
    cfmakeraw(&raw);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallSignalHandlers(GiveBack{slave, saved, raw, "<back>", "<setup>"});
      if (taken) MarkTerminalTaken();
      raise(SIGTSTP);
      termios now{};
      tcgetattr(slave, &now);
      _exit((now.c_lflag & ICANON) != 0 ? 1 : 2);  // 1: the modes found, 2: the run's
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status));
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), taken ? 2 : 1);
    fcntl(master, F_SETFL, O_NONBLOCK);
    EXPECT_EQ(ReadAll(master), taken ? "<back><setup>" : "");
    close(slave);
    close(master);
  }
}

// A reader that is slow to take the last of the output is waited for about a second on the way
// out: one that reads after a third of it gets everything, nothing left out.
TEST(PosixSignals, AnEndingSignalWaitsForASlowReader) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    const int flags = fcntl(fds[1], F_GETFL);
    fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
    const std::string filler(4096, 'f');
    while (write(fds[1], filler.data(), filler.size()) > 0) {
    }
    fcntl(fds[1], F_SETFL, flags);
    SetOutputDescriptor(fds[1]);
    InstallSignalHandlers(GiveBack{});
    CollectOutput("the rest");
    raise(SIGTERM);
    _exit(3);
  }
  close(fds[1]);
  usleep(300 * 1000);
  const std::string got = ReadAll(fds[0]);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  ASSERT_GE(got.size(), 8u);
  EXPECT_EQ(got.substr(got.size() - 8), "the rest");
  EXPECT_EQ(got.find_first_not_of('f'), got.size() - 8) << "the filler whole before it";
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
