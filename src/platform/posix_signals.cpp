#include "platform/posix_signals.h"

#include <poll.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/posix_wait.h"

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

// Redirected standard output: bytes from `start` to `length` are still to be written. This is
// the one record of what has been written, shared by the main path and the handlers: only the
// main path appends (moves `length`) and starts the buffer over; a write and the step of
// `start` that records it are never separated by a handler's write of the same bytes (the main
// path writes without waiting, with the handlers' signals blocked; a handler runs with the
// others blocked).
struct OutputBuffer {
  int fd = STDOUT_FILENO;
  bool regular_file = false;  // its writes never wait for a reader
  char data[32768];
  volatile sig_atomic_t start = 0;
  volatile sig_atomic_t length = 0;
  volatile sig_atomic_t error = 0;
};
OutputBuffer g_output;

// The signals that end the process by their default action: the terminal is given back, then
// the process dies by the same signal, so that its parent sees what happened. The real-time
// signals (SIGRTMIN to SIGRTMAX, known only at run time) are among them too.
constexpr int kEndingSignals[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
    SIGXCPU,   SIGXFSZ, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP,   SIGSYS,
#ifdef SIGIO
    SIGIO,
#endif
#if defined(SIGPOLL) && (!defined(SIGIO) || SIGPOLL != SIGIO)
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
// The faults the program's own code raises: never blocked, since a fault while it is blocked
// ends the process without its handler.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// The signals that stop the process. None of them may stop it once it is dying: the terminal's
// signal keys work again as soon as it is given back, and a parent without job control would
// wait for a stopped process for ever.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// The signals that only ask for the screen to be drawn again.
constexpr int kRepaintSignals[] = {SIGWINCH, SIGCONT};

// Every number an ending signal may have, the fixed ones and the real-time ones.
constexpr int kSignalLimit = 128;
struct sigaction g_previous_ending[kSignalLimit];
bool g_ending_installed[kSignalLimit] = {};
struct sigaction g_previous_repaint[std::size(kRepaintSignals)];
struct sigaction g_previous_stop;
struct sigaction g_previous_pipe;
// The continues seen: a stop handler that finds a new one after its drain does not stop.
volatile sig_atomic_t g_continues = 0;

bool IsFault(int signal_number) {
  return std::find(std::begin(kFaultSignals), std::end(kFaultSignals), signal_number) !=
         std::end(kFaultSignals);
}

template <typename Visit>
void ForEachEndingSignal(Visit visit) {
  for (const int signal_number : kEndingSignals) visit(signal_number);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX && signal_number < kSignalLimit;
       ++signal_number) {
    visit(signal_number);
  }
#endif
}

// The signals whose handlers write the output or give the terminal back.
sigset_t HandledSignals(bool with_faults) {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndingSignal([&](int signal_number) {
    if (with_faults || !IsFault(signal_number)) sigaddset(&set, signal_number);
  });
  for (const int stop : kStopSignals) sigaddset(&set, stop);
  return set;
}

// Writes what is collected, within `limit`, recording each step as it is taken. Called by the
// handlers (with every other handled signal blocked) and by the main path inside a blocked
// section; never starts the buffer over.
void WriteCollected(const WriteLimit& limit) {
  const sig_atomic_t start = g_output.start;
  const sig_atomic_t length = g_output.length;
  if (start >= length) return;
  if (g_output.error != 0) {
    g_output.start = length;
    return;
  }
  const WriteResult result =
      WriteBytes(g_output.fd, g_output.data + start, static_cast<size_t>(length - start), limit);
  g_output.start = start + static_cast<sig_atomic_t>(result.written);
  if (result.error != 0 && result.error != EAGAIN) {
    g_output.error = result.error;
    g_output.start = length;  // dropped: they cannot be written
  }
}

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
  WriteCollected(limit);
  GiveTerminalBack(true, limit);
  errno = saved_errno;
  // SA_RESETHAND put the default action back: the process ends by this signal.
  raise(signal_number);
}

extern "C" void OnRepaintSignal(int signal_number) {
  if (signal_number == SIGCONT) g_continues = g_continues + 1;
  Wake(signal_number == SIGWINCH ? 'w' : 'c');
}

// A stop from outside, or the terminal's suspend key while the keyboard is not the program's
// input (otherwise the keys send no signals): the terminal is given back while the process is
// stopped and taken again when it continues.
extern "C" void OnStopSignal(int) {
  const int saved_errno = errno;
  const sig_atomic_t continues = g_continues;
  const bool was_active = g_restore.active;
  const WriteLimit limit = WriteLimit::Within(kEndingWriteMs);
  WriteCollected(limit);
  GiveTerminalBack(true, limit);
  // A continue that came while the output was written (a shell's `kill -CONT` after a short
  // pause) has nothing left to continue: stopping now would stop for good.
  sigset_t cont;
  sigset_t previous;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  sigprocmask(SIG_BLOCK, &cont, &previous);
  sigset_t pending;
  sigpending(&pending);
  if (g_continues == continues && sigismember(&pending, SIGCONT) == 0) kill(getpid(), SIGSTOP);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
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
  // An empty view may have no storage at all: nothing to copy, and no null pointer to memcpy.
  if (length != 0) std::memcpy(buffer, bytes.data(), length);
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
  // Each handler runs with the others blocked: one record of the output, one give-back.
  action.sa_mask = HandledSignals(true);
  action.sa_handler = OnEndingSignal;
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  ForEachEndingSignal([&](int signal_number) {
    if (g_ending_installed[signal_number]) return;  // SIGPOLL as SIGIO
    struct sigaction& previous = g_previous_ending[signal_number];
    if (sigaction(signal_number, nullptr, &previous) != 0) return;
    // A signal that the program was started with ignored (nohup, a shell's background job)
    // stays ignored; a hang-up is then seen as the keyboard going away. One that already has
    // a handler (a library's) keeps it.
    if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) return;
    if (sigaction(signal_number, &action, nullptr) == 0) g_ending_installed[signal_number] = true;
  });

  sigemptyset(&action.sa_mask);
  action.sa_handler = OnRepaintSignal;
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kRepaintSignals); ++i) {
    sigaction(kRepaintSignals[i], &action, &g_previous_repaint[i]);
  }

  action.sa_mask = HandledSignals(true);
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, &g_previous_stop);

  // A reader that has gone away is seen as a failed write, never as a signal.
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  action.sa_flags = 0;
  sigaction(SIGPIPE, &action, &g_previous_pipe);
}

void RemoveSignalHandlers() {
  for (int signal_number = 0; signal_number < kSignalLimit; ++signal_number) {
    if (!g_ending_installed[signal_number]) continue;
    sigaction(signal_number, &g_previous_ending[signal_number], nullptr);
    g_ending_installed[signal_number] = false;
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
  const sigset_t blocked = HandledSignals(false);
  sigset_t previous;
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
  struct stat status {};
  g_output.regular_file = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

void DrainOutput(const WriteLimit& limit) {
  // The signals to keep out, made once (the main path's own, never a handler's).
  static const sigset_t handled = HandledSignals(false);
  // A file takes what it is given without waiting for anyone: written as it is, blocking.
  const WriteLimit now = g_output.regular_file ? WriteLimit::NoLimit() : WriteLimit::NoWait();
  for (;;) {
    // What the descriptor takes now, written and recorded with the handlers kept out; the
    // waits between such writes let them in.
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &handled, &previous);
    WriteCollected(now);
    const bool done = g_output.start >= g_output.length;
    if (done) {
      // The length first: a handler that runs in between then finds nothing left to write.
      g_output.length = 0;
      g_output.start = 0;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (done) return;
    const int wait_ms = limit.LeftMs();
    if (wait_ms == 0) return;
    pollfd out{g_output.fd, POLLOUT, 0};
    const int ready = WaitForDescriptors(&out, 1, wait_ms);
    if (ready == 0) return;  // not taken within the limit: it stays
    if (ready < 0 && errno != EINTR && errno != EAGAIN) {
      g_output.error = errno;
      continue;  // dropped by the next round
    }
  }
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
