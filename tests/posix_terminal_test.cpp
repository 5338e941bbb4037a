// The program's terminal on a pseudo-terminal of its own, with a clock the test moves.
#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "platform/answer_window.h"
#include "platform/key_decoder.h"
#include "terminal_bytes.h"
#include "test_clock.h"

namespace talvexor::platform {
namespace {

using Clock = PosixTerminal::Clock;

/// A pseudo-terminal: the test holds the master side (what the terminal emulator would) and
/// one descriptor of the slave side; the terminal under test gets a descriptor of its own.
class PseudoTerminal {
 public:
  PseudoTerminal(int columns, int rows) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name == nullptr) return;
    name_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    Resize(columns, rows);
  }
  ~PseudoTerminal() {
    CloseMaster();
    if (slave_ >= 0) close(slave_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  /// A descriptor of the slave side for the terminal under test, which closes it.
  int OpenForTerminal() const { return open(name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
  termios Mode() const {
    termios mode{};
    tcgetattr(slave_, &mode);
    return mode;
  }
  void Resize(int columns, int rows) const {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  /// Bytes typed at the keyboard.
  void Type(std::string_view bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  /// Everything the terminal under test has written so far.
  std::string Shown() const {
    std::string shown;
    char buffer[4096];
    for (;;) {
      pollfd in{master_, POLLIN, 0};
      if (poll(&in, 1, 50) <= 0) return shown;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return shown;
      shown.append(buffer, static_cast<size_t>(n));
    }
  }
  /// What the terminal under test has written, waiting at most `ms` for the first bytes.
  std::string ShownWithin(int ms) const {
    std::string shown;
    char buffer[4096];
    pollfd in{master_, POLLIN, 0};
    while (poll(&in, 1, shown.empty() ? ms : 0) > 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<size_t>(n));
    }
    return shown;
  }
  /// What waits in the terminal's input for its next reader (the shell after the program).
  std::string Unread() const {
    std::string unread;
    char buffer[256];
    // Read as it is, a line not yet ended included.
    const termios mode = Mode();
    termios whole = mode;
    whole.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    whole.c_cc[VMIN] = 0;
    whole.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &whole);
    for (;;) {
      const ssize_t n = read(slave_, buffer, sizeof buffer);
      if (n <= 0) break;
      unread.append(buffer, static_cast<size_t>(n));
    }
    tcsetattr(slave_, TCSANOW, &mode);
    return unread;
  }
  /// Whether this system lets a process put bytes into its terminal's input (TIOCSTI).
  bool CanGiveInputBack() const {
    const char c = '\n';
    if (ioctl(slave_, TIOCSTI, &c) != 0) return false;
    return Unread() == "\n";
  }
  /// The emulator goes away: the slave side then reads as EIO and polls as hung up.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

/// A pipe for redirected standard input or output.
struct Pipe {
  Pipe() {
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  ~Pipe() {
    CloseReader();
    CloseWriter();
  }
  void CloseReader() {
    if (fds[0] >= 0) close(fds[0]);
    fds[0] = -1;
  }
  void CloseWriter() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  std::string ReadNow() const {
    std::string got;
    char buffer[256];
    pollfd in{fds[0], POLLIN, 0};
    while (poll(&in, 1, 0) > 0 && (in.revents & POLLIN) != 0) {
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  int fds[2];
};

/// A terminal under test on a 100 by 30 pseudo-terminal, standard input and output the
/// pseudo-terminal too unless a pipe takes their place, and the clock in the test's hands.
/// The terminal kind is fixed by TERM so that the start writes the same bytes everywhere.
struct PtyFixture {
  explicit PtyFixture(int input = -1, int output = -1, const char* term = "linux")
      : pty(100, 30), terminal(clock) {
    setenv("TERM", term, 1);
    if (!pty.ok()) return;
    saved = pty.Mode();
    TerminalDescriptors descriptors;
    descriptors.terminal = pty.OpenForTerminal();
    descriptors.terminal_owned = true;
    descriptors.input = input >= 0 ? input : descriptors.terminal;
    descriptors.output = output >= 0 ? output : descriptors.terminal;
    terminal.OpenOn(descriptors);
    started = pty.Shown();
  }
  void Advance(int ms) { clock.Advance(ms); }

  TestClock clock;
  PseudoTerminal pty;
  PosixTerminal terminal;
  termios saved{};
  std::string started;  // what the terminal wrote when it was opened
};

// Raw mode while open: no echo, no line editing, no output translation, reads of one byte;
// the signal keys off while the keyboard is the input, kept while standard input is not.
// Close gives back the modes it found.
TEST(PosixTerminalPty, RawModeWhileOpenAndTheModesBackAfterClose) {
  for (const bool input_redirected : {false, true}) {
    SCOPED_TRACE(input_redirected ? "standard input a pipe" : "standard input the terminal");
    Pipe input;
    PtyFixture f(input_redirected ? input.fds[0] : -1);
    ASSERT_TRUE(f.pty.ok());
    EXPECT_EQ(f.terminal.input_redirected(), input_redirected);
    EXPECT_FALSE(f.terminal.output_redirected());
    EXPECT_EQ(f.terminal.columns(), 100);
    EXPECT_EQ(f.terminal.rows(), 30);
    ASSERT_NE(f.saved.c_lflag & ICANON, 0u) << "the pseudo-terminal starts in cooked mode";

    const termios raw = f.pty.Mode();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
    EXPECT_EQ((raw.c_lflag & ISIG) != 0, input_redirected);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    EXPECT_FALSE(f.started.empty()) << "the set-up sequence";

    f.terminal.Close();
    const termios back = f.pty.Mode();
    EXPECT_EQ(back.c_lflag, f.saved.c_lflag);
    EXPECT_EQ(back.c_iflag, f.saved.c_iflag);
    EXPECT_EQ(back.c_oflag, f.saved.c_oflag);
    EXPECT_EQ(back.c_cflag, f.saved.c_cflag);
    EXPECT_EQ(back.c_cc[VMIN], f.saved.c_cc[VMIN]);
    EXPECT_NE(f.pty.Shown(), "") << "the give-back sequence";
    f.terminal.Close();  // a second Close changes nothing and writes nothing
    EXPECT_EQ(f.pty.Shown(), "");
  }
}

// A lone ESC is the Esc key only once the escape timeout has passed by the clock since its
// byte came; the rest of a sequence that comes before then makes it one key.
TEST(PosixTerminalPty, EscapeTimeout) {
  struct Case {
    const char* name;
    int wait_ms;       // by the clock, after the ESC and before the rest arrives
    std::string rest;  // nothing: the clock moves one more millisecond instead
    std::optional<Keystroke> key_before_rest;
    std::vector<Keystroke> keys;
  };
  const Case cases[] = {
      {"ESC alone", kEscapeTimeoutMs - 1, "", std::nullopt, {{0x1B, 0x01}}},
      {"ESC then [A inside the timeout", kEscapeTimeoutMs - 1, "[A", std::nullopt, {{0, 72}}},
      {"ESC then [A after the timeout",
       kEscapeTimeoutMs,
       "[A",
       Keystroke{0x1B, 0x01},
       {{'[', 0}, {'A', 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyFixture f;
    ASSERT_TRUE(f.pty.ok());
    f.pty.Type("\x1b");
    EXPECT_FALSE(f.terminal.KeystrokeWaiting());
    f.Advance(c.wait_ms);
    EXPECT_EQ(f.terminal.KeystrokeWaiting(), c.key_before_rest.has_value());
    if (c.key_before_rest) {
      EXPECT_EQ(f.terminal.ReadKeystroke(), c.key_before_rest);
    }
    if (c.rest.empty()) {
      f.Advance(1);  // the timeout reached
    } else {
      f.pty.Type(c.rest);
    }
    for (const Keystroke& key : c.keys) {
      ASSERT_TRUE(f.terminal.KeystrokeWaiting());
      EXPECT_EQ(f.terminal.ReadKeystroke(), key);
    }
    EXPECT_FALSE(f.terminal.KeystrokeWaiting());
  }
}

// Typed keys arrive as keystrokes, in order, taken from one read.
TEST(PosixTerminalPty, TypedKeysInOrder) {
  PtyFixture f;
  ASSERT_TRUE(f.pty.ok());
  f.pty.Type("a\r\x1bOP");
  ASSERT_TRUE(f.terminal.KeystrokeWaiting());
  EXPECT_EQ(f.terminal.ReadKeystroke(), (Keystroke{'a', 0}));
  EXPECT_EQ(f.terminal.ReadKeystroke(), (Keystroke{0x0D, 0x1C}));
  EXPECT_EQ(f.terminal.ReadKeystroke(), (Keystroke{0, 0x3B}));
  EXPECT_FALSE(f.terminal.KeystrokeWaiting());
}

// The emulator closed: the terminal reads EIO, which is the keyboard gone away: reported at
// once by the poll and as no keystroke by the read, without waiting.
TEST(PosixTerminalPty, KeyboardGoneAtEio) {
  PtyFixture f;
  ASSERT_TRUE(f.pty.ok());
  EXPECT_FALSE(f.terminal.KeystrokeWaiting());
  f.pty.CloseMaster();
  ASSERT_TRUE(f.terminal.KeystrokeWaiting());  // otherwise the read below would wait for ever
  EXPECT_EQ(f.terminal.ReadKeystroke(), std::nullopt);
  f.terminal.AwaitInput();  // returns at once
  EXPECT_EQ(f.terminal.ReadKeystroke(), std::nullopt);
}

// Redirected standard input: its bytes in order, then its end; and a terminal that goes away
// while the input is waited for ends the reading as well.
TEST(PosixTerminalPty, RedirectedInputToItsEndOrTheTerminalsHangUp) {
  {
    Pipe input;
    PtyFixture f(input.fds[0]);
    ASSERT_TRUE(f.pty.ok());
    EXPECT_FALSE(f.terminal.InputByteWaiting());
    ASSERT_EQ(write(input.fds[1], "ab", 2), 2);
    input.CloseWriter();
    EXPECT_TRUE(f.terminal.InputByteWaiting());
    EXPECT_EQ(f.terminal.ReadInputByte(), 'a');
    EXPECT_EQ(f.terminal.ReadInputByte(), 'b');
    EXPECT_EQ(f.terminal.ReadInputByte(), std::nullopt);  // end of file
    EXPECT_TRUE(f.terminal.InputByteWaiting());
    EXPECT_EQ(f.terminal.ReadInputByte(), std::nullopt);
  }
  {
    Pipe input;  // its writer stays open: the input never ends by itself
    PtyFixture f(input.fds[0]);
    ASSERT_TRUE(f.pty.ok());
    f.pty.CloseMaster();
    EXPECT_EQ(f.terminal.ReadInputByte(), std::nullopt);
  }
}

// Redirected standard output is collected, and written out when asked and at the end.
TEST(PosixTerminalPty, RedirectedOutputCollectedUntilFlushed) {
  Pipe output;
  PtyFixture f(-1, output.fds[1]);
  ASSERT_TRUE(f.pty.ok());
  EXPECT_TRUE(f.terminal.output_redirected());
  f.terminal.WriteOutput("12,5");
  EXPECT_EQ(output.ReadNow(), "");
  f.terminal.FlushOutput();
  EXPECT_EQ(output.ReadNow(), "12,5");
  f.terminal.WriteOutput("\r\n");
  f.terminal.Close();
  EXPECT_EQ(output.ReadNow(), "\r\n");
}

// A resize is seen at the next frame: the screen is drawn again whole, though nothing in it
// changed; without one, an unchanged screen writes nothing.
TEST(PosixTerminalPty, ResizeDrawsTheScreenAgain) {
  PtyFixture f;
  ASSERT_TRUE(f.pty.ok());
  TextScreen screen(100, 30);
  for (const char c : std::string("hello")) screen.WriteByte(static_cast<uint8_t>(c));
  f.terminal.Present(screen);
  EXPECT_NE(f.pty.Shown().find("hello"), std::string::npos);
  f.terminal.Present(screen);
  EXPECT_EQ(f.pty.Shown(), "");

  f.pty.Resize(90, 28);
  ASSERT_EQ(kill(getpid(), SIGWINCH), 0);
  f.terminal.Present(screen);
  EXPECT_NE(f.pty.Shown().find("hello"), std::string::npos);
}

// Restore shows the screen a last time, gives the modes back and writes the give-back
// sequence once; the Close after it writes nothing more.
TEST(PosixTerminalPty, RestoreShowsTheScreenAndGivesTheTerminalBack) {
  PtyFixture f;
  ASSERT_TRUE(f.pty.ok());
  TextScreen screen(100, 30);
  for (const char c : std::string("bye")) screen.WriteByte(static_cast<uint8_t>(c));
  f.terminal.Restore(screen);
  const std::string shown = f.pty.Shown();
  EXPECT_NE(shown.find("bye"), std::string::npos);
  EXPECT_NE(shown.find("\x1b[?25h"), std::string::npos) << "the cursor shown again";
  EXPECT_EQ(f.pty.Mode().c_lflag, f.saved.c_lflag);
  f.terminal.Close();
  EXPECT_EQ(f.pty.Shown(), "");
}

// The keys typed after the last one taken are the shell's: at the end they go back to the
// terminal's input, in the order typed (the closing key and a command typed in one write);
// with standard input redirected, so do the keys typed at the terminal meanwhile.
TEST(PosixTerminalPty, KeysTypedAfterTheLastOneTakenAreLeftForTheShell) {
  {
    // The key that ends the run: nothing after it is read, whether or not this system lets
    // bytes be put back (those put back would read "ls\n", in the modes given back).
    PtyFixture f;
    ASSERT_TRUE(f.pty.ok());
    f.pty.Type("\x1bOPxls\r");
    f.terminal.NextKeyIsTheLast();
    EXPECT_EQ(f.terminal.ReadKeystroke(), (Keystroke{0, 0x3B})) << "F1, its three bytes";
    TextScreen screen(100, 30);
    f.terminal.Restore(screen);
    usleep(20000);
    EXPECT_EQ(f.pty.Unread(), "xls\r") << "left unread, as typed in raw mode";
  }
  {
    PtyFixture f;
    ASSERT_TRUE(f.pty.ok());
    if (!f.pty.CanGiveInputBack()) GTEST_SKIP() << "TIOCSTI not allowed here";
    f.pty.Type("xls\r");
    EXPECT_EQ(f.terminal.ReadKeystroke(), (Keystroke{'x', 0}));
    TextScreen screen(100, 30);
    f.terminal.Restore(screen);
    usleep(20000);
    EXPECT_EQ(f.pty.Unread(), "ls\n") << "as typed, in the modes given back";
  }
  Pipe input;
  PtyFixture f(input.fds[0], -1, "xterm");
  ASSERT_TRUE(f.pty.ok());
  f.pty.Type("ab\x1bP1$r3 q\x1b\\");
  ASSERT_EQ(write(input.fds[1], "z", 1), 1);
  EXPECT_EQ(f.terminal.ReadInputByte(), 'z');
  f.pty.Type("c\x1b[?64c");
  input.CloseWriter();
  EXPECT_EQ(f.terminal.ReadInputByte(), std::nullopt);
  TextScreen screen(100, 30);
  f.terminal.Restore(screen);
  usleep(20000);
  EXPECT_EQ(f.pty.Unread(), "abc");
}

// A terminal that is asked for its cursor (TERM=xterm): its answers are held whole while they
// are expected, however long the gaps between their pieces, and never typed; once the device
// attributes are in, or the deadline has passed, bytes are keys again and an answer typed by
// hand is not taken.
TEST(PosixTerminalPty, AnswersHeldWhileExpected) {
  PtyFixture f(-1, -1, "xterm");
  ASSERT_TRUE(f.pty.ok());
  ASSERT_NE(f.started.find("\x1b[c"), std::string::npos) << "the device attributes asked for";
  f.pty.Type("\x1bP1$r4 ");
  EXPECT_FALSE(f.terminal.KeystrokeWaiting());
  f.Advance(300);  // far beyond the escape timeout
  EXPECT_FALSE(f.terminal.KeystrokeWaiting());
  f.pty.Type("q\x1b\\5\x1b");
  ASSERT_TRUE(f.terminal.KeystrokeWaiting());
  EXPECT_EQ(f.terminal.ReadKeystroke(), (Keystroke{'5', 0}));
  f.Advance(300);
  EXPECT_FALSE(f.terminal.KeystrokeWaiting()) << "a lone ESC may begin an answer";
  f.pty.Type("[?64;22c");
  EXPECT_FALSE(f.terminal.KeystrokeWaiting());
  // The window has closed: a lone ESC is Escape after the longer hold (the colour, never
  // answered, may still come), and a forged answer is read and dropped, never given back.
  f.pty.Type("\x1bP1$r6 q\x1b\\\x1b");
  EXPECT_FALSE(f.terminal.KeystrokeWaiting());
  f.Advance(kEscapeTimeoutMs);
  EXPECT_FALSE(f.terminal.KeystrokeWaiting());
  f.Advance(kLateAnswerEscapeTimeoutMs - kEscapeTimeoutMs);
  ASSERT_TRUE(f.terminal.KeystrokeWaiting());
  EXPECT_EQ(f.terminal.ReadKeystroke(), (Keystroke{0x1B, 0x01}));
  f.terminal.Close();
  const std::string back = f.pty.Shown();
  EXPECT_NE(back.find("\x1b[4 q"), std::string::npos) << "the style answered in time";
  EXPECT_EQ(back.find("\x1b[6 q"), std::string::npos) << "the forged one";
}

// A DEL that the line put inside the device attributes does not change what they say: here
// that the terminal is VTE, which is not given a cursor colour of the program's.
TEST(PosixTerminalPty, DeviceAttributesWithADelInside) {
  unsetenv("TMUX");
  unsetenv("STY");
  setenv("VTE_VERSION", "7000", 1);
  PtyFixture f(-1, -1, "xterm-256color");
  ASSERT_TRUE(f.pty.ok());
  f.pty.Type(
      "\x1b[?6\x7f"
      "5;1;9c");
  EXPECT_FALSE(f.terminal.KeystrokeWaiting());
  EXPECT_EQ(f.pty.Shown().find("\x1b]12;"), std::string::npos);
  unsetenv("VTE_VERSION");
}

// No device attributes ever come: the deadline ends the wait for them; the piece of an answer
// that was held is dropped once a key that cannot continue it comes, and that key is typing.
TEST(PosixTerminalPty, AnswersExpectedUntilTheDeadline) {
  PtyFixture f(-1, -1, "xterm");
  ASSERT_TRUE(f.pty.ok());
  f.pty.Type("\x1bP1$r4");
  EXPECT_FALSE(f.terminal.KeystrokeWaiting());
  f.Advance(static_cast<int>(AnswerWindow::kDeadline.count()) - 1);
  EXPECT_FALSE(f.terminal.KeystrokeWaiting());
  f.Advance(1);
  f.pty.Type("x");
  EXPECT_FALSE(f.terminal.KeystrokeWaiting()) << "within the escape timeout it may be the answer's";
  f.Advance(kEscapeTimeoutMs);
  ASSERT_TRUE(f.terminal.KeystrokeWaiting());
  EXPECT_EQ(f.terminal.ReadKeystroke(), (Keystroke{'x', 0}));
}

// Standard input redirected: the terminal is still read for its answers while they are
// expected, so that none is left for the shell and the reported style is given back.
TEST(PosixTerminalPty, AnswersReadWhileStandardInputIsRedirected) {
  Pipe input;
  PtyFixture f(input.fds[0], -1, "xterm");
  ASSERT_TRUE(f.pty.ok());
  f.pty.Type("\x1bP1$r3 q\x1b\\\x1b[?64c");
  ASSERT_EQ(write(input.fds[1], "a", 1), 1);
  input.CloseWriter();
  EXPECT_EQ(f.terminal.ReadInputByte(), 'a');
  EXPECT_EQ(f.terminal.ReadInputByte(), std::nullopt);
  f.terminal.Close();
  EXPECT_NE(f.pty.Shown().find("\x1b[3 q"), std::string::npos);
}

// Keys that never stop coming still show the screen: while they wait, frames are skipped, but
// never for more than about 30 ms (the user's promise), and not one per key. Each key is echoed
// in the next cell and takes 1 ms by the test's clock, so the letters a frame shows tell the
// key, and so the time, at which it was made, whenever the test reads it.
TEST(PosixTerminalPty, EndlessKeysShowTheScreenWithinTheFrameInterval) {
  PtyFixture f;
  ASSERT_TRUE(f.pty.ok());
  TextScreen screen(100, 30);
  Keyboard keyboard(f.terminal, screen);
  constexpr int kKeys = 300;
  constexpr int kPromisedMs = 30;
  f.pty.Type(std::string(kKeys + 1, 'k'));
  std::vector<int> frames_at;  // the key (the millisecond) after which each frame was made
  size_t echoed = 0;           // letters shown so far
  for (int key = 0; key < kKeys; ++key) {
    ASSERT_TRUE(keyboard.WaitForKeystroke().has_value()) << key;
    const std::string shown = f.pty.ShownWithin(1);
    size_t letters = 0;
    testing::ForEachPrintedByte(shown, [&](size_t i) { letters += shown[i] == 'e' ? 1U : 0U; });
    if (letters > 0) {
      echoed += letters;
      frames_at.push_back(static_cast<int>(echoed));
    }
    screen.WriteByte('e');
    f.Advance(1);
  }
  ASSERT_FALSE(frames_at.empty()) << "no frame in " << kKeys << " ms of keys";
  int longest = frames_at.front();
  for (size_t i = 1; i < frames_at.size(); ++i) {
    longest = std::max(longest, frames_at[i] - frames_at[i - 1]);
  }
  // The count of skipped frames starts at the first key read after a frame: one key more.
  EXPECT_LE(longest, kPromisedMs + 1) << "ms without a frame";
  EXPECT_LE(frames_at.size(), static_cast<size_t>(kKeys / 10)) << "a frame for (nearly) every key";
}

// A terminal that takes nothing for a while: the frames do not wait for it, none is lost, and
// once it reads again it is brought to the latest screen.
TEST(PosixTerminalPty, FramesWaitForATerminalThatTakesNothing) {
  PtyFixture f;
  ASSERT_TRUE(f.pty.ok());
  TextScreen screen(100, 30);
  alarm(20);  // a frame that waited for the terminal would end the test here
  // Whole screens of changing text until the terminal holds no more.
  for (int round = 0; round < 400; ++round) {
    screen.PlaceCursor(1, 1);
    for (int i = 0; i < 100 * 29; ++i) screen.WriteByte(static_cast<uint8_t>('a' + round % 26));
    f.terminal.Present(screen);
  }
  screen.PlaceCursor(1, 1);
  for (const char c : std::string("latest")) screen.WriteByte(static_cast<uint8_t>(c));
  f.terminal.Present(screen);
  alarm(0);
  // The terminal reads again; the program goes on waiting for keys meanwhile.
  std::string shown;
  for (int i = 0; i < 1000; ++i) {
    const std::string now = f.pty.Shown();
    shown += now;
    EXPECT_FALSE(f.terminal.KeystrokeWaiting());
    if (now.empty() && i > 3) break;
  }
  const size_t latest = shown.rfind("latest");
  ASSERT_NE(latest, std::string::npos) << "the last screen reached the terminal";
  const char last_round = static_cast<char>('a' + 399 % 26);
  EXPECT_NE(shown.find(std::string(50, last_round)), std::string::npos)
      << "and the text before it on the screen";
}

}  // namespace
}  // namespace talvexor::platform
