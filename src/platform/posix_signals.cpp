#include "platform/posix_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace talvexor::platform {
namespace {

struct RestoreState {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  termios saved{};
  termios raw{};
  char sequence[256] = {};
  size_t sequence_length = 0;
  char setup[64] = {};
  size_t setup_length = 0;
  int wake_pipe[2] = {-1, -1};
};
RestoreState g_restore;

// Bytes from `start` to `length` are still to be written.
struct OutputBuffer {
  int fd = STDOUT_FILENO;
  char data[8192];
  volatile sig_atomic_t start = 0;
  volatile sig_atomic_t length = 0;
  volatile sig_atomic_t error = 0;
};
OutputBuffer g_output;

// The signals that end the process: the terminal is given back, then the process dies by the
// same signal, so that its parent sees what happened.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGSEGV, SIGBUS,
                                  SIGFPE,  SIGILL, SIGABRT, SIGTRAP, SIGXCPU, SIGXFSZ};
// The signals that stop the process. None of them may stop it once it is dying: the terminal's
// signal keys work again as soon as it is given back, and a parent without job control would
// wait for a stopped process for ever.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// The signals that only ask for the screen to be drawn again.
constexpr int kRepaintSignals[] = {SIGWINCH, SIGCONT};

struct sigaction g_previous_ending[std::size(kEndingSignals)];
struct sigaction g_previous_repaint[std::size(kRepaintSignals)];
struct sigaction g_previous_stop;
struct sigaction g_previous_pipe;

void Wake(char reason) {
  if (g_restore.wake_pipe[1] < 0) return;
  const int saved_errno = errno;
  [[maybe_unused]] const ssize_t n = write(g_restore.wake_pipe[1], &reason, 1);
  errno = saved_errno;
}

extern "C" void OnEndingSignal(int signal_number) {
  const int saved_errno = errno;
  // One limit for every write on the way out: whatever stops reading, the process ends.
  const WriteLimit limit = WriteLimit::Within(kEndingWriteMs);
  // Blocked since the handler was entered; ignored from here on, pending ones dropped.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int stop : kStopSignals) sigaction(stop, &ignore, nullptr);
  DrainOutput(limit);
  GiveTerminalBack(true, limit);
  errno = saved_errno;
  // SA_RESETHAND put the default action back: the process ends by this signal.
  raise(signal_number);
}

extern "C" void OnRepaintSignal(int signal_number) {
  Wake(signal_number == SIGWINCH ? 'w' : 'c');
}

// A stop from outside, or the terminal's suspend key while the keyboard is not the program's
// input (otherwise the keys send no signals): the terminal is given back while the process is
// stopped and taken again when it continues.
extern "C" void OnStopSignal(int) {
  const int saved_errno = errno;
  const bool was_active = g_restore.active;
  const WriteLimit limit = WriteLimit::Within(kEndingWriteMs);
  DrainOutput(limit);
  GiveTerminalBack(true, limit);
  kill(getpid(), SIGSTOP);
  if (was_active) {
    tcsetattr(g_restore.fd, TCSANOW, &g_restore.raw);
    WriteBytes(g_restore.fd, g_restore.setup, g_restore.setup_length,
               WriteLimit::Within(kEndingWriteMs));
    g_restore.active = 1;
  }
  Wake('c');
  errno = saved_errno;
}

template <size_t N>
void CopySequence(std::string_view bytes, char (&buffer)[N], size_t& length) {
  length = std::min(bytes.size(), sizeof buffer);
  std::memcpy(buffer, bytes.data(), length);
}

}  // namespace

void InstallSignalHandlers(const GiveBack& give_back) {
  if (pipe(g_restore.wake_pipe) == 0) {
    for (const int fd : g_restore.wake_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  } else {
    g_restore.wake_pipe[0] = g_restore.wake_pipe[1] = -1;
  }
  g_restore.fd = give_back.fd;
  g_restore.saved = give_back.saved;
  g_restore.raw = give_back.raw;
  CopySequence(give_back.sequence, g_restore.sequence, g_restore.sequence_length);
  CopySequence(give_back.setup, g_restore.setup, g_restore.setup_length);

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnEndingSignal;
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  for (const int stop : kStopSignals) sigaddset(&action.sa_mask, stop);
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], nullptr, &g_previous_ending[i]);
    // A signal that the program was started with ignored (nohup, a shell's background job)
    // stays ignored; a hang-up is then seen as the keyboard going away.
    if (g_previous_ending[i].sa_handler == SIG_IGN) continue;
    sigaction(kEndingSignals[i], &action, nullptr);
  }

  sigemptyset(&action.sa_mask);
  action.sa_handler = OnRepaintSignal;
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kRepaintSignals); ++i) {
    sigaction(kRepaintSignals[i], &action, &g_previous_repaint[i]);
  }

  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, &g_previous_stop);

  // A reader that has gone away is seen as a failed write, never as a signal.
  action.sa_handler = SIG_IGN;
  action.sa_flags = 0;
  sigaction(SIGPIPE, &action, &g_previous_pipe);
}

void RemoveSignalHandlers() {
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], &g_previous_ending[i], nullptr);
  }
  for (size_t i = 0; i < std::size(kRepaintSignals); ++i) {
    sigaction(kRepaintSignals[i], &g_previous_repaint[i], nullptr);
  }
  sigaction(SIGTSTP, &g_previous_stop, nullptr);
  sigaction(SIGPIPE, &g_previous_pipe, nullptr);
  for (int& fd : g_restore.wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void MarkTerminalTaken() {
  g_restore.active = 1;
}

void ReplaceGiveBackSequence(std::string_view bytes, std::string_view setup) {
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  for (const int signal_number : kEndingSignals) sigaddset(&blocked, signal_number);
  sigaddset(&blocked, SIGTSTP);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  CopySequence(bytes, g_restore.sequence, g_restore.sequence_length);
  CopySequence(setup, g_restore.setup, g_restore.setup_length);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void GiveTerminalBack(bool write_sequence, const WriteLimit& limit) {
  if (!g_restore.active) return;
  g_restore.active = 0;
  // The copy made at start: giving the terminal back never allocates, so that it works after
  // memory has run out.
  if (write_sequence)
    WriteBytes(g_restore.fd, g_restore.sequence, g_restore.sequence_length, limit);
  // TCSANOW: a terminal that takes no output must not keep its modes from being given back.
  // The bytes already written were translated as they were written, in the run's modes.
  tcsetattr(g_restore.fd, TCSANOW, &g_restore.saved);
}

int WakeDescriptor() {
  return g_restore.wake_pipe[0];
}

WakeReasons TakeWakeReasons() {
  WakeReasons reasons;
  if (g_restore.wake_pipe[0] < 0) return reasons;
  char bytes[64];
  for (;;) {
    const ssize_t n = read(g_restore.wake_pipe[0], bytes, sizeof bytes);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == 'w') reasons.resized = true;
      if (bytes[i] == 'c') reasons.continued = true;
    }
  }
  return reasons;
}

void SetOutputDescriptor(int fd) {
  g_output.fd = fd;
}

void DrainOutput(const WriteLimit& limit) {
  const sig_atomic_t start = g_output.start;
  const sig_atomic_t length = g_output.length;
  if (start >= length) return;
  if (g_output.error != 0) {
    g_output.length = 0;
    g_output.start = 0;
    return;
  }
  const WriteResult result =
      WriteBytes(g_output.fd, g_output.data + start, static_cast<size_t>(length - start), limit);
  if (result.error == EAGAIN) {
    g_output.start = start + static_cast<sig_atomic_t>(result.written);
    return;
  }
  if (result.error != 0) g_output.error = result.error;
  // The length first: a handler that runs in between then finds nothing left to write.
  g_output.length = 0;
  g_output.start = 0;
}

void CollectOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    if (static_cast<size_t>(g_output.length) == sizeof g_output.data) {
      DrainOutput(WriteLimit::NoLimit());
    }
    const auto length = static_cast<size_t>(g_output.length);
    const size_t n = std::min(bytes.size(), sizeof g_output.data - length);
    std::memcpy(g_output.data + length, bytes.data(), n);
    // The bytes are in place before the length that lets a signal handler see them.
    std::atomic_signal_fence(std::memory_order_release);
    g_output.length = static_cast<sig_atomic_t>(length + n);
    bytes.remove_prefix(n);
  }
}

bool OutputCollected() {
  return g_output.start < g_output.length;
}

int OutputError() {
  return g_output.error;
}

}  // namespace talvexor::platform
