#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix_wait.h"
#include "platform/terminal_info.h"

namespace talvexor::platform {

namespace {

// What the signal handlers need to give the terminal back: plain data, written before the
// handlers are installed and read only by async-signal-safe calls.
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

// Standard output collected between waits: plain data, so that a signal handler can write out
// what is left. Bytes from `start` to `length` are still to be written.
struct OutputBuffer {
  int fd = STDOUT_FILENO;
  char data[8192];
  volatile sig_atomic_t start = 0;
  volatile sig_atomic_t length = 0;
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

void WriteAllRaw(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      // A terminal that takes nothing is not waited for.
      if (WaitForDescriptors(&out, 1, 100) <= 0) return;
    } else {
      return;
    }
  }
}

// Writes out the collected standard output; async-signal-safe. A reader that takes nothing
// (gone, full, or not reading for long) loses what is left.
void DrainOutput() {
  while (g_output.start < g_output.length) {
    const ssize_t n = write(g_output.fd, g_output.data + g_output.start,
                            static_cast<size_t>(g_output.length - g_output.start));
    if (n > 0) {
      g_output.start = g_output.start + static_cast<sig_atomic_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{g_output.fd, POLLOUT, 0};
      if (WaitForDescriptors(&out, 1, 100) <= 0) break;
    } else {
      break;
    }
  }
  // The length first: a handler that runs in between then finds nothing left to write.
  g_output.length = 0;
  g_output.start = 0;
}

void GiveTerminalBack() {
  if (!g_restore.active) return;
  g_restore.active = 0;
  WriteAllRaw(g_restore.fd, g_restore.sequence, g_restore.sequence_length);
  tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.saved);
}

void Wake(char reason) {
  if (g_restore.wake_pipe[1] < 0) return;
  const int saved_errno = errno;
  [[maybe_unused]] const ssize_t n = write(g_restore.wake_pipe[1], &reason, 1);
  errno = saved_errno;
}

extern "C" void OnEndingSignal(int signal_number) {
  const int saved_errno = errno;
  // Blocked since the handler was entered; ignored from here on, pending ones dropped.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int stop : kStopSignals) sigaction(stop, &ignore, nullptr);
  DrainOutput();
  GiveTerminalBack();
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
  DrainOutput();
  GiveTerminalBack();
  kill(getpid(), SIGSTOP);
  if (was_active) {
    tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.raw);
    WriteAllRaw(g_restore.fd, g_restore.setup, g_restore.setup_length);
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

void InstallHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);

  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESETHAND;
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

// The give-back and set-up sequences replaced while the handlers that write them cannot run.
void ReplaceRestoreSequence(std::string_view bytes, std::string_view setup) {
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

// How long the end waits, counted from the queries, for answers not yet read. Terminals answer
// within milliseconds; over a slow connection an answer that comes later is lost.
constexpr auto kAnswerWait = std::chrono::milliseconds(500);

void RemoveHandlers() {
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], &g_previous_ending[i], nullptr);
  }
  for (size_t i = 0; i < std::size(kRepaintSignals); ++i) {
    sigaction(kRepaintSignals[i], &g_previous_repaint[i], nullptr);
  }
  sigaction(SIGTSTP, &g_previous_stop, nullptr);
  sigaction(SIGPIPE, &g_previous_pipe, nullptr);
}

bool IsUtf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Whether the terminal's erases take the current background, from its description.
bool BackgroundEraseFromEnvironment() {
  const char* term = std::getenv("TERM");
  const std::string_view name = term != nullptr ? term : "";
  const auto flag = LookUpBackgroundErase(
      name, DescriptionDirectories(std::getenv("TERMINFO"), std::getenv("HOME"),
                                   std::getenv("TERMINFO_DIRS")));
  return ErasesWithBackground(name, flag);
}

TerminalKind KindFromEnvironment() {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strncmp(term, "linux", 5) == 0) return TerminalKind::kLinuxConsole;
  return TerminalKind::kXterm;
}

// No echo, no canonical input, no flow control, no input translation, output exactly as
// written; reads return what is there. The keys send no signals while the keyboard is the
// program's input; while it is not (standard input redirected), the terminal's own interrupt,
// quit and suspend keys work as the user has set them, so that a run on endless input can
// still be stopped from the keyboard.
termios RawMode(termios mode, bool signal_keys) {
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF | IXANY);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  if (!signal_keys) mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

}  // namespace

void ClaimStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as those below it are open.
    const int null_fd = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

PosixTerminal::~PosixTerminal() {
  Close();
}

void PosixTerminal::Open() {
  // The screen and keyboard are the controlling terminal, whatever standard input and output
  // are. A descriptor of its own may be non-blocking without touching the shell's.
  TerminalDescriptors descriptors;
  descriptors.terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  descriptors.terminal_owned = descriptors.terminal >= 0;
  if (descriptors.terminal < 0) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
      if (isatty(fd)) {
        descriptors.terminal = fd;
        break;
      }
    }
  }
  OpenOn(descriptors);
}

void PosixTerminal::OpenOn(const TerminalDescriptors& descriptors) {
  input_fd_ = descriptors.input;
  output_fd_ = descriptors.output;
  g_output.fd = output_fd_;
  input_redirected_ = isatty(input_fd_) == 0;
  output_redirected_ = isatty(output_fd_) == 0;
  tty_fd_ = descriptors.terminal;
  own_tty_fd_ = descriptors.terminal_owned && tty_fd_ >= 0;
  if (tty_fd_ < 0 || tcgetattr(tty_fd_, &saved_) != 0) {
    if (own_tty_fd_) close(tty_fd_);
    tty_fd_ = -1;
    own_tty_fd_ = false;
    keyboard_gone_ = true;  // no keyboard: the first wait for a key ends the run
    return;
  }

  winsize size{};
  if (ioctl(tty_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
  }
  if (saved_.c_cc[VERASE] != _POSIX_VDISABLE) decoder_options_.erase = saved_.c_cc[VERASE];
  decoder_options_.utf8 = IsUtf8Locale();
  kind_ = KindFromEnvironment();
  renderer_ =
      Renderer(RenderOptions{decoder_options_.utf8, kind_, BackgroundEraseFromEnvironment()});
  renderer_.Invalidate(columns_, rows_);
  handover_ = Handover(kind_, FamiliesFromEnvironment(&std::getenv));

  if (pipe(g_restore.wake_pipe) == 0) {
    for (const int fd : g_restore.wake_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  } else {
    g_restore.wake_pipe[0] = g_restore.wake_pipe[1] = -1;
  }

  g_restore.fd = tty_fd_;
  g_restore.saved = saved_;
  g_restore.raw = RawMode(saved_, input_redirected_);
  CopySequence(handover_.Restore(), g_restore.sequence, g_restore.sequence_length);
  CopySequence(handover_.Setup(), g_restore.setup, g_restore.setup_length);
  InstallHandlers();

  // TCSANOW, not TCSAFLUSH: keys typed before the program was ready are kept.
  if (tcsetattr(tty_fd_, TCSANOW, &g_restore.raw) == 0) {
    raw_ = true;
    g_restore.active = 1;
  }
  // The queries only in raw mode, where the answers are not echoed. The first frame follows
  // at once; the answers are read with the keys.
  std::string start = handover_.Setup();
  if (raw_) {
    start.insert(0, handover_.Queries());
    answers_pending_ = !handover_.Queries().empty();
    queried_at_ = now_();
  }
  WriteScreen(start);
  renderer_.SetupWritten();
}

void PosixTerminal::Close() {
  DrainOutput();
  if (tty_fd_ < 0) return;
  if (g_restore.active) {
    // The copy made at start: giving the terminal back never allocates, so that it works
    // after memory has run out.
    if (!finished_) WriteAllRaw(tty_fd_, g_restore.sequence, g_restore.sequence_length);
    g_restore.active = 0;
    tcsetattr(tty_fd_, TCSADRAIN, &saved_);
  }
  raw_ = false;
  RemoveHandlers();
  for (int& fd : g_restore.wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (own_tty_fd_) close(tty_fd_);
  tty_fd_ = -1;
  own_tty_fd_ = false;
}

void PosixTerminal::WriteScreen(std::string_view bytes) {
  if (tty_fd_ < 0 || bytes.empty()) return;
  WriteAllRaw(tty_fd_, bytes.data(), bytes.size());
}

void PosixTerminal::Present(const TextScreen& screen) {
  last_screen_ = &screen;
  HandleSignals();
  if (tty_fd_ < 0) return;
  WriteScreen(renderer_.Render(screen));
}

void PosixTerminal::HandleSignals() {
  if (g_restore.wake_pipe[0] < 0) return;
  bool resized = false;
  bool continued = false;
  char reasons[64];
  for (;;) {
    const ssize_t n = read(g_restore.wake_pipe[0], reasons, sizeof reasons);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (reasons[i] == 'w') resized = true;
      if (reasons[i] == 'c') continued = true;
    }
  }
  if (!resized && !continued) return;
  if (continued && raw_) {
    // A shell may have changed the modes while the process was stopped.
    tcsetattr(tty_fd_, TCSANOW, &g_restore.raw);
    WriteScreen(handover_.Setup());
    renderer_.SetupWritten();
  }
  winsize size{};
  int columns = 0;
  int rows = 0;
  if (ioctl(tty_fd_, TIOCGWINSZ, &size) == 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
  renderer_.Invalidate(columns, rows);
  if (last_screen_ != nullptr) WriteScreen(renderer_.Render(*last_screen_));
}

void PosixTerminal::Fill(int timeout_ms) {
  if (tty_fd_ < 0 || keyboard_gone_) return;
  pollfd fds[2] = {{tty_fd_, POLLIN, 0}, {g_restore.wake_pipe[0], POLLIN, 0}};
  const nfds_t count = g_restore.wake_pipe[0] >= 0 ? 2 : 1;
  const int ready = WaitForDescriptors(fds, count, timeout_ms);
  if (ready < 0) {
    if (errno != EINTR) keyboard_gone_ = true;
    HandleSignals();
    return;
  }
  if (count == 2 && (fds[1].revents & POLLIN) != 0) HandleSignals();
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(tty_fd_, buffer, sizeof buffer);
    if (n > 0) {
      pending_.append(buffer, static_cast<size_t>(n));
      last_byte_time_ = now_();
      // A descriptor that blocks (standard input as the terminal) is read once only.
      if (!own_tty_fd_ || static_cast<size_t>(n) < sizeof buffer) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    keyboard_gone_ = true;  // end of file, or EIO: the terminal has been closed
    return;
  }
}

int PosixTerminal::PendingTimeout() const {
  if (pending_.empty()) return -1;
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(now_() - last_byte_time_);
  const long long left = kEscapeTimeoutMs - waited.count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void PosixTerminal::Decode() {
  while (!pending_.empty()) {
    const bool timed_out = PendingTimeout() == 0 || keyboard_gone_;
    const Decoded decoded = DecodeKey(pending_, timed_out, decoder_options_);
    if (decoded.status == DecodeStatus::kNeedMore) return;
    const size_t length = std::max<size_t>(1, std::min(decoded.length, pending_.size()));
    if (decoded.status == DecodeStatus::kReply) TakeReply(decoded.reply);
    pending_.erase(0, length);
    if (decoded.status == DecodeStatus::kKeystroke) keystrokes_.push_back(decoded.keystroke);
  }
}

void PosixTerminal::TakeReply(const Reply& reply) {
  if (reply.kind == ReplyKind::kNone) return;
  if (reply.kind == ReplyKind::kDeviceAttributes) answers_pending_ = false;
  // What the answer sets going (the program's cursor colour once all are in) is part of the
  // set-up from now on, and what it tells is given back.
  const std::string now = handover_.TakeAnswer(reply);
  renderer_.DrawOwnCursor(handover_.draws_own_cursor());
  WriteScreen(now);
  ReplaceRestoreSequence(handover_.Restore(), handover_.Setup());
}

void PosixTerminal::AwaitAnswers() {
  const Clock::time_point deadline = queried_at_ + kAnswerWait;
  for (;;) {
    Decode();
    if (!answers_pending_ || keyboard_gone_) return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now_()).count();
    if (left <= 0) return;
    const int pending = PendingTimeout();
    Fill(pending >= 0 ? std::min<int>(pending, static_cast<int>(left)) : static_cast<int>(left));
  }
}

bool PosixTerminal::KeystrokeWaiting() {
  if (keystrokes_.empty()) {
    Fill(0);
    Decode();
  }
  // A keyboard that has gone away is reported at once: the read that follows ends the run.
  return !keystrokes_.empty() || keyboard_gone_;
}

void PosixTerminal::WaitForKeystroke() {
  for (;;) {
    Decode();
    if (!keystrokes_.empty() || keyboard_gone_) return;
    FlushOutput();
    Fill(PendingTimeout());
  }
}

std::optional<Keystroke> PosixTerminal::ReadKeystroke() {
  WaitForKeystroke();
  if (keystrokes_.empty()) return std::nullopt;
  const Keystroke keystroke = keystrokes_.front();
  keystrokes_.pop_front();
  return keystroke;
}

void PosixTerminal::AwaitInput() {
  Decode();
  if (!keystrokes_.empty() || keyboard_gone_) return;
  FlushOutput();
  Fill(PendingTimeout());
  Decode();
}

void PosixTerminal::DiscardKeystrokes() {
  // The terminal's answers among the bytes waiting are taken in: only keystrokes go.
  Fill(0);
  Decode();
  if (tty_fd_ >= 0) tcflush(tty_fd_, TCIFLUSH);
  keystrokes_.clear();
  pending_.clear();
}

bool PosixTerminal::InputByteWaiting() {
  if (input_position_ < input_buffer_.size() || input_ended_) return true;
  if (tty_fd_ >= 0 && keyboard_gone_) return true;
  pollfd in{input_fd_, POLLIN, 0};
  return WaitForDescriptors(&in, 1, 0) != 0;
}

std::optional<uint8_t> PosixTerminal::ReadInputByte() {
  while (input_position_ >= input_buffer_.size()) {
    if (input_ended_) return std::nullopt;
    FlushOutput();  // a read of standard input may wait for someone typing
    // The terminal is watched while the input is waited for: it may be resized (the screen is
    // drawn again) or go away, which ends the run as it does at a wait for a key. Its keys are
    // not asked for: they are not the program's input.
    pollfd fds[3] = {{input_fd_, POLLIN, 0}, {tty_fd_, 0, 0}, {g_restore.wake_pipe[0], POLLIN, 0}};
    if (WaitForDescriptors(fds, 3, -1) < 0) {
      if (errno != EINTR && errno != EAGAIN) input_ended_ = true;
      continue;
    }
    if ((fds[2].revents & POLLIN) != 0) HandleSignals();
    // With no terminal at all (keyboard_gone_ from the start) only the input counts.
    if (tty_fd_ >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      keyboard_gone_ = true;
    }
    if (tty_fd_ >= 0 && keyboard_gone_) return std::nullopt;
    if (fds[0].revents == 0) continue;
    char buffer[4096];
    const ssize_t n = read(input_fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) {
      input_ended_ = true;
      return std::nullopt;
    }
    input_buffer_.assign(buffer, static_cast<size_t>(n));
    input_position_ = 0;
  }
  return static_cast<uint8_t>(input_buffer_[input_position_++]);
}

void PosixTerminal::WriteOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    if (static_cast<size_t>(g_output.length) == sizeof g_output.data) DrainOutput();
    const auto length = static_cast<size_t>(g_output.length);
    const size_t n = std::min(bytes.size(), sizeof g_output.data - length);
    std::memcpy(g_output.data + length, bytes.data(), n);
    // The bytes are in place before the length that lets a signal handler see them.
    std::atomic_signal_fence(std::memory_order_release);
    g_output.length = static_cast<sig_atomic_t>(length + n);
    bytes.remove_prefix(n);
  }
}

void PosixTerminal::FlushOutput() {
  if (g_output.length != 0) DrainOutput();
}

void PosixTerminal::Restore(const TextScreen& screen) {
  last_screen_ = &screen;
  if (tty_fd_ >= 0 && g_restore.active) {
    if (answers_pending_) AwaitAnswers();
    WriteScreen(renderer_.Finish(screen) + handover_.Restore());
    finished_ = true;
  }
  Close();
}

}  // namespace talvexor::platform
