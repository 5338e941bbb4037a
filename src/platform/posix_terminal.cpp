#include "platform/posix_terminal.h"

#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/locale_charset.h"
#include "platform/posix_descriptors.h"
#include "platform/posix_raw_mode.h"
#include "platform/posix_redirected_input.h"
#include "platform/posix_signals.h"
#include "platform/posix_wait.h"
#include "platform/posix_write.h"
#include "platform/terminal_info.h"

namespace talvexor::platform {

namespace {

// The character type's locale as the environment names it; where the C library cannot load it
// (no locale data installed: a static program, an empty root) its name decides.
bool IsUtf8Locale() {
  const bool loaded = std::setlocale(LC_CTYPE, "") != nullptr;
  return DrawsInUtf8(loaded ? nl_langinfo(CODESET) : nullptr,
                     {std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")});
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

// Puts bytes back into the terminal's input, as if typed again, in the modes given back. A
// system that does not allow it (TIOCSTI refused) keeps what it has: the bytes are then lost.
void GiveTypingBack(int fd, std::string_view bytes) {
  for (const char c : bytes) {
    if (ioctl(fd, TIOCSTI, &c) != 0) return;
  }
}

TerminalKind KindFromEnvironment() {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strncmp(term, "linux", 5) == 0) return TerminalKind::kLinuxConsole;
  return TerminalKind::kXterm;
}

}  // namespace

PosixTerminal::~PosixTerminal() {
  Close();
}

void PosixTerminal::Open() {
  OpenOn(FindTerminalDescriptors());
}

void PosixTerminal::OpenOn(const TerminalDescriptors& descriptors) {
  input_fd_ = descriptors.input;
  output_fd_ = descriptors.output;
  SetOutputDescriptor(output_fd_);
  input_redirected_ = isatty(input_fd_) == 0;
  output_redirected_ = isatty(output_fd_) == 0;
  tty_fd_ = descriptors.terminal;
  own_tty_fd_ = descriptors.terminal_owned && tty_fd_ >= 0;
  if (tty_fd_ < 0 || tcgetattr(tty_fd_, &saved_) != 0) {
    if (own_tty_fd_) close(tty_fd_);
    tty_fd_ = -1;
    own_tty_fd_ = false;
    keys_.EndInput();  // no keyboard: the first wait for a key ends the run
    return;
  }
  screen_output_.SetDescriptor(tty_fd_);

  if (const auto size = WindowSizeOf(tty_fd_); size && size->columns > 0 && size->rows > 0) {
    columns_ = size->columns;
    rows_ = size->rows;
  }
  if (saved_.c_cc[VERASE] != _POSIX_VDISABLE) keys_.options().erase = saved_.c_cc[VERASE];
  keys_.options().utf8 = IsUtf8Locale();
  kind_ = KindFromEnvironment();
  renderer_ =
      Renderer(RenderOptions{keys_.options().utf8, kind_, BackgroundEraseFromEnvironment()});
  renderer_.Invalidate(columns_, rows_);
  handover_ = Handover(kind_, FamiliesFromEnvironment(&std::getenv));

  const termios raw = RawMode(saved_, input_redirected_);
  const std::string sequence = handover_.Restore();
  const std::string setup = handover_.Setup();
  InstallSignalHandlers({tty_fd_, saved_, raw, sequence, setup});

  if (SetModeNow(tty_fd_, raw)) {
    raw_ = true;
    raw_mode_ = raw;
    MarkTerminalTaken();
  }
  // The queries only in raw mode, where the answers are not echoed. The first frame follows
  // at once; the answers are read with the keys.
  std::string start = handover_.Setup();
  if (raw_) {
    start.insert(0, handover_.Queries());
    if (!handover_.Queries().empty()) answers_.Open(clock_.Now());
  }
  QueueForTerminal(start);
  renderer_.SetupWritten();
}

void PosixTerminal::Close() {
  if (tty_fd_ >= 0) {
    const WriteLimit limit = WriteLimit::Within(kEndingWriteMs);
    // The give-back before anything of a frame that waits (dropped), as at the end.
    GiveTerminalBack(!finished_, limit);
    screen_output_.Clear();
    screen_output_.SetDescriptor(-1);
    GiveTypingBack(tty_fd_, typed_for_shell_);
    typed_for_shell_.clear();
    raw_ = false;
    RemoveSignalHandlers();
    if (own_tty_fd_) close(tty_fd_);
    tty_fd_ = -1;
    own_tty_fd_ = false;
  }
  // Once the terminal is the user's again: a reader that is slow to take the output is waited
  // for, and a signal meanwhile ends the process with nothing left to give back.
  DrainOutput(WriteLimit::NoLimit());
}

void PosixTerminal::QueueForTerminal(std::string_view bytes) {
  screen_output_.Write(bytes);
}

void PosixTerminal::Present(const TextScreen& screen) {
  last_screen_ = &screen;
  frames_.Shown();
  HandleSignals();
  if (tty_fd_ < 0) return;
  // While the terminal has not taken the last frame whole, the next one waits: once it has,
  // one frame brings it from what it then shows to the screen as it is by then.
  screen_output_.Send();
  if (screen_output_.waiting()) {
    frame_due_ = true;
    return;
  }
  frame_due_ = false;
  QueueForTerminal(renderer_.Render(screen));
}

bool PosixTerminal::FrameOverdue() {
  return frames_.Overdue(clock_.Now());
}

void PosixTerminal::TerminalTookBytes() {
  screen_output_.Send();
  if (!screen_output_.waiting() && frame_due_ && last_screen_ != nullptr) Present(*last_screen_);
}

void PosixTerminal::HandleSignals() {
  const WakeReasons reasons = TakeWakeReasons();
  const bool resized = reasons.resized;
  const bool continued = reasons.continued;
  if (!resized && !continued) return;
  if (continued && raw_) {
    // A shell may have changed the modes while the process was stopped.
    SetModeNow(tty_fd_, raw_mode_);
    QueueForTerminal(handover_.Setup());
    renderer_.SetupWritten();
  }
  const WindowSize size = WindowSizeOf(tty_fd_).value_or(WindowSize{});
  renderer_.Invalidate(size.columns, size.rows);
  if (last_screen_ == nullptr) return;
  if (!screen_output_.waiting()) {
    QueueForTerminal(renderer_.Render(*last_screen_));
  } else {
    frame_due_ = true;  // the whole screen once the terminal has taken what it was sent
  }
}

void PosixTerminal::WatchTerminal(int timeout_ms) {
  terminal_readable_ = false;
  // A frame the terminal has not taken whole is sent on as it takes bytes again.
  const auto events = static_cast<short>(screen_output_.waiting() ? POLLIN | POLLOUT : POLLIN);
  pollfd fds[2] = {{tty_fd_, events, 0}, {WakeDescriptor(), POLLIN, 0}};
  const nfds_t count = WakeDescriptor() >= 0 ? 2 : 1;
  const int ready = WaitForDescriptors(fds, count, timeout_ms);
  if (ready < 0) {
    if (errno != EINTR) terminal_failed_ = true;
    HandleSignals();
    return;
  }
  if (count == 2 && (fds[1].revents & POLLIN) != 0) HandleSignals();
  if ((fds[0].revents & POLLOUT) != 0) TerminalTookBytes();
  terminal_readable_ = (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void PosixTerminal::Wait(int timeout_ms) {
  if (tty_fd_ < 0 || keys_.ended()) return;
  WatchTerminal(timeout_ms);
}

void PosixTerminal::Take(KeyInput& input) {
  if (tty_fd_ < 0 || input.ended()) return;
  // What a wait found readable is read at once; otherwise the terminal is looked at first.
  if (!terminal_readable_) WatchTerminal(0);
  if (terminal_failed_) {
    input.EndInput();
    return;
  }
  if (!terminal_readable_) return;
  terminal_readable_ = false;
  if (last_key_next_) {
    TakeOneKeystroke(input);
    return;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(tty_fd_, buffer, sizeof buffer);
    if (n > 0) {
      input.AddBytes(std::string_view(buffer, static_cast<size_t>(n)));
      // A descriptor that blocks (standard input as the terminal) is read once only.
      if (!own_tty_fd_ || static_cast<size_t>(n) < sizeof buffer) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    input.EndInput();  // end of file, or EIO: the terminal has been closed
    return;
  }
}

void PosixTerminal::TakeOneKeystroke(KeyInput& input) {
  // A byte at a time, only what is there, until a keystroke is whole: what is typed after the
  // key that ends the run stays unread in the terminal's input, for the shell, also where the
  // system refuses to have bytes put back into it.
  for (;;) {
    char byte = 0;
    const ssize_t n = read(tty_fd_, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      input.EndInput();  // end of file, or EIO: the terminal has been closed
      return;
    }
    input.AddBytes(std::string_view(&byte, 1));
    input.Decode();
    int waiting = 0;
    if (input.has_keystroke() || ioctl(tty_fd_, FIONREAD, &waiting) != 0 || waiting <= 0) return;
  }
}

void PosixTerminal::DropUntaken() {
  if (tty_fd_ >= 0) tcflush(tty_fd_, TCIFLUSH);
}

void PosixTerminal::TakeReply(const Reply& reply) {
  if (reply.kind == ReplyKind::kNone) return;
  // What the answer sets going (the program's cursor colour once all are in) is part of the
  // set-up from now on, and what it tells is given back.
  const std::string now = handover_.TakeAnswer(reply);
  renderer_.DrawOwnCursor(handover_.draws_own_cursor());
  QueueForTerminal(now);
  ReplaceGiveBackSequence(handover_.Restore(), handover_.Setup());
}

bool PosixTerminal::KeystrokeWaiting() {
  return keys_.Poll();
}

std::optional<Keystroke> PosixTerminal::ReadKeystroke() {
  return keys_.Read();
}

void PosixTerminal::AwaitInput() {
  keys_.Await();
}

void PosixTerminal::DiscardKeystrokes() {
  keys_.Discard();
}

bool PosixTerminal::InputByteWaiting() {
  if (redirected_input_.Ready()) return true;
  if (tty_fd_ >= 0 && keys_.ended()) return true;
  return RedirectedInputWaiting(redirected_input_, input_fd_);
}

bool PosixTerminal::WaitForRedirectedInput() {
  // The terminal is watched while the input is waited for: it may be resized (the screen is
  // drawn again) or go away, which ends the run as it does at a wait for a key. It is read
  // only while its answers are expected, for them: its keys are not the program's input.
  const bool answers = tty_fd_ >= 0 && answers_.Expecting(clock_.Now());
  const auto tty_events =
      static_cast<short>((answers ? POLLIN : 0) | (screen_output_.waiting() ? POLLOUT : 0));
  pollfd fds[3] = {{input_fd_, POLLIN, 0}, {tty_fd_, tty_events, 0}, {WakeDescriptor(), POLLIN, 0}};
  const int ready = WaitForDescriptors(fds, 3, answers ? answers_.LeftMs(clock_.Now()) : -1);
  if (ready < 0) {
    if (errno != EINTR && errno != EAGAIN) redirected_input_.End();
    return false;
  }
  if ((fds[2].revents & POLLIN) != 0) HandleSignals();
  if (answers && (fds[1].revents & POLLIN) != 0) keys_.TakeAnswersOnly();
  if ((fds[1].revents & POLLOUT) != 0) TerminalTookBytes();
  // With no terminal at all (the keyboard gone from the start) only the input counts.
  if (tty_fd_ >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) keys_.EndInput();
  return fds[0].revents != 0;
}

std::optional<uint8_t> PosixTerminal::ReadInputByte() {
  while (!redirected_input_.held()) {
    if (redirected_input_.ended()) return std::nullopt;
    FlushOutput();  // a read of standard input may wait for someone typing
    const bool readable = WaitForRedirectedInput();
    if (tty_fd_ >= 0 && keys_.ended()) return std::nullopt;
    if (readable) ReadRedirectedInput(redirected_input_, input_fd_);
  }
  return redirected_input_.TakeByte();
}

void PosixTerminal::WriteOutput(std::string_view bytes) {
  CollectOutput(bytes);
}

void PosixTerminal::FlushOutput() {
  DrainOutput(WriteLimit::NoLimit());
}

int PosixTerminal::output_error() const {
  return OutputError();
}

void PosixTerminal::Restore(const TextScreen& screen) {
  last_screen_ = &screen;
  if (tty_fd_ >= 0 && raw_) {
    if (answers_.Expecting(clock_.Now())) keys_.AwaitAnswers();
    // What was typed after the last key taken goes back to the terminal's input, for the shell.
    typed_for_shell_ = keys_.Untaken();
    const WriteLimit limit = WriteLimit::Within(kEndingWriteMs);
    const std::string give_back = handover_.Restore();
    // The give-back first, so that a terminal that takes only a little more gets it: a stale
    // frame, or the end's frame, written before it could take all it still takes.
    const bool stalled = screen_output_.waiting();
    const WriteResult first =
        WriteBytes(tty_fd_, give_back.data(), give_back.size(), WriteLimit::NoWait());
    if (stalled || first.written < give_back.size()) {
      // A terminal that has not taken the last frame, or that does not take the give-back at
      // once, gets the give-back alone: any frame after it, cut off where the terminal stops
      // taking, could hide the cursor or set a colour again.
      WriteBytes(tty_fd_, give_back.data() + first.written, give_back.size() - first.written,
                 limit);
    } else {
      // The end's frame, planned from what the terminal has taken, then the give-back once
      // more: the frame shows the cursor in the terminal's default shape.
      const std::string last = renderer_.Finish(screen) + give_back;
      WriteBytes(tty_fd_, last.data(), last.size(), limit);
    }
    screen_output_.Clear();
    finished_ = true;
  }
  Close();
}

}  // namespace talvexor::platform
