// The Windows terminal with standard input and output on pipes, files and the null device, and
// with no console at all (the test detaches from any console it has).
#include "platform/windows/windows_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "console/text_screen.h"
#include "test_clock.h"

namespace talvexor::platform::windows {
namespace {

struct Pipe {
  Pipe() { EXPECT_TRUE(CreatePipe(&read, &write, nullptr, 1 << 16)); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (read != nullptr) CloseHandle(read);
    read = nullptr;
  }
  void CloseWrite() {
    if (write != nullptr) CloseHandle(write);
    write = nullptr;
  }
  void Put(const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
  }
  DWORD Available() const {
    DWORD available = 0;
    EXPECT_TRUE(PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr));
    return available;
  }
  std::string Take() {
    std::string bytes(Available(), '\0');
    DWORD n = 0;
    if (!bytes.empty()) {
      EXPECT_TRUE(ReadFile(read, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    }
    bytes.resize(n);
    return bytes;
  }
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

HANDLE OpenNull(DWORD access) {
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

// Standard input and output set for one test, and put back after it.
class WindowsTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeConsole();
    saved_input_ = GetStdHandle(STD_INPUT_HANDLE);
    saved_output_ = GetStdHandle(STD_OUTPUT_HANDLE);
  }
  void TearDown() override {
    SetStdHandle(STD_INPUT_HANDLE, saved_input_);
    SetStdHandle(STD_OUTPUT_HANDLE, saved_output_);
  }
  static void Use(HANDLE input, HANDLE output) {
    SetStdHandle(STD_INPUT_HANDLE, input);
    SetStdHandle(STD_OUTPUT_HANDLE, output);
  }

 private:
  HANDLE saved_input_ = nullptr;
  HANDLE saved_output_ = nullptr;
};

TEST_F(WindowsTerminalTest, PipesFilesAndTheNullDeviceAreNotTheConsole) {
  Pipe in;
  Pipe out;
  wchar_t directory[MAX_PATH];
  wchar_t path[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, directory), 0u);
  ASSERT_NE(GetTempFileNameW(directory, L"tvx", 0, path), 0u);
  const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE null_in = OpenNull(GENERIC_READ);
  const HANDLE null_out = OpenNull(GENERIC_WRITE);
  ASSERT_NE(null_in, INVALID_HANDLE_VALUE);
  ASSERT_NE(null_out, INVALID_HANDLE_VALUE);
  struct Case {
    const char* name;
    HANDLE input;
    HANDLE output;
  };
  const Case cases[] = {
      {"pipes", in.read, out.write},
      {"a file", file, file},
      {"the null device", null_in, null_out},
      {"no handles at all", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.input, c.output);
    WindowsTerminal terminal;
    terminal.Open();
    EXPECT_TRUE(terminal.input_redirected());
    EXPECT_TRUE(terminal.output_redirected());
    terminal.Close();
  }
  CloseHandle(file);
  CloseHandle(null_in);
  CloseHandle(null_out);
}

// Without a console the keyboard is gone from the start: the first wait for a key ends the run,
// and a poll never waits.
TEST_F(WindowsTerminalTest, NoConsoleMeansNoKeyboard) {
  Pipe in;
  Pipe out;
  Use(in.read, out.write);
  WindowsTerminal terminal;
  terminal.Open();
  EXPECT_EQ(terminal.columns(), 80);
  EXPECT_EQ(terminal.rows(), 25);
  EXPECT_TRUE(terminal.KeystrokeWaiting());
  EXPECT_EQ(terminal.ReadKeystroke(), std::nullopt);
  terminal.AwaitInput();  // returns at once
  terminal.Close();
}

TEST_F(WindowsTerminalTest, RedirectedInputGivesItsBytesThenItsEnd) {
  Pipe in;
  Pipe out;
  Use(in.read, out.write);
  WindowsTerminal terminal;
  terminal.Open();
  // An empty pipe whose writer is still there: a read would wait.
  EXPECT_FALSE(terminal.InputByteWaiting());
  in.Put(std::string("a\0\xFD", 3));
  EXPECT_TRUE(terminal.InputByteWaiting());
  EXPECT_EQ(terminal.ReadInputByte(), uint8_t{'a'});
  EXPECT_EQ(terminal.ReadInputByte(), uint8_t{0x00});
  EXPECT_EQ(terminal.ReadInputByte(), uint8_t{0xFD});
  EXPECT_FALSE(terminal.InputByteWaiting());
  // The writer gone: its end is waiting, and is the end of the input from then on.
  in.CloseWrite();
  EXPECT_TRUE(terminal.InputByteWaiting());
  EXPECT_EQ(terminal.ReadInputByte(), std::nullopt);
  EXPECT_EQ(terminal.ReadInputByte(), std::nullopt);
  terminal.Close();
}

TEST_F(WindowsTerminalTest, OutputIsCollectedAndWrittenOutAtTheEnd) {
  Pipe in;
  Pipe out;
  Use(in.read, out.write);
  WindowsTerminal terminal;
  terminal.Open();
  terminal.WriteOutput("\r\nOverflow");
  terminal.WriteOutput(std::string("\xC9\xCD\0", 3));
  EXPECT_EQ(out.Available(), 0u) << "written out before a wait or the end only";
  terminal.Close();
  EXPECT_EQ(out.Take(), std::string("\r\nOverflow\xC9\xCD\0", 13));
}

// A reader that has gone away: the run goes on, and the failed write is kept for its end.
TEST_F(WindowsTerminalTest, OutputToAReaderThatHasGoneIsAnError) {
  Pipe in;
  Pipe out;
  out.CloseRead();
  Use(in.read, out.write);
  WindowsTerminal terminal;
  terminal.Open();
  terminal.WriteOutput("lost");
  EXPECT_EQ(terminal.output_error(), 0u) << "nothing written yet";
  terminal.Close();
  EXPECT_NE(terminal.output_error(), 0u);
}

TEST_F(WindowsTerminalTest, LongOutputIsWrittenOutAsItsCollectionFills) {
  Pipe in;
  Pipe out;
  Use(in.read, out.write);
  WindowsTerminal terminal;
  terminal.Open();
  std::string bytes;
  for (int i = 0; i < 40000; ++i) bytes += static_cast<char>('a' + i % 26);
  terminal.WriteOutput(bytes);
  const DWORD before_the_end = out.Available();
  EXPECT_GT(before_the_end, 0u);
  EXPECT_LT(before_the_end, bytes.size());
  std::string got = out.Take();
  terminal.Close();
  got += out.Take();
  EXPECT_EQ(got, bytes);
}

// A read that has to wait writes out what was collected first: someone may read it before they
// type; a read that finds a byte waiting does not.
TEST_F(WindowsTerminalTest, ReadThatMustWaitWritesOutTheCollectedOutputFirst) {
  Pipe in;
  Pipe out;
  Use(in.read, out.write);
  WindowsTerminal terminal;
  terminal.Open();
  terminal.WriteOutput("? ");
  in.Put("7");
  EXPECT_EQ(terminal.ReadInputByte(), uint8_t{'7'});
  EXPECT_EQ(out.Available(), 0u);
  // The next byte comes only once the prompt has been written out (or after 5 s without it).
  bool written_out_first = false;
  std::thread typist([&] {
    for (int i = 0; i < 500 && out.Available() == 0; ++i) Sleep(10);
    written_out_first = out.Available() > 0;
    in.Put("8");
  });
  EXPECT_EQ(terminal.ReadInputByte(), uint8_t{'8'});
  typist.join();
  EXPECT_TRUE(written_out_first);
  EXPECT_EQ(out.Take(), "? ");
  terminal.Close();
}

// Endless redirected input never waits, so every frame before a read is skipped: the screen is
// shown all the same once frames have been skipped for 30 ms, and a frame starts the count again.
TEST_F(WindowsTerminalTest, AFrameIsOverdueThirtyMillisecondsAfterTheFirstSkip) {
  Pipe in;
  Pipe out;
  Use(in.read, out.write);
  TestClock clock;
  WindowsTerminal terminal(clock);
  terminal.Open();
  const auto advance = [&](int ms) { clock.Advance(ms); };
  EXPECT_FALSE(terminal.FrameOverdue()) << "the first frame skipped";
  advance(29);
  EXPECT_FALSE(terminal.FrameOverdue());
  advance(1);
  EXPECT_TRUE(terminal.FrameOverdue());
  EXPECT_TRUE(terminal.FrameOverdue()) << "until a frame is shown";
  TextScreen screen(80, 25);
  terminal.Present(screen);
  advance(100);
  EXPECT_FALSE(terminal.FrameOverdue()) << "the first skip after a frame";
  advance(29);
  EXPECT_FALSE(terminal.FrameOverdue());
  advance(1);
  EXPECT_TRUE(terminal.FrameOverdue());
  terminal.Close();
}

/// A console of the test's own, its input buffer filled with key events as a keyboard would.
class OwnConsole {
 public:
  OwnConsole() {
    ok = AllocConsole() != FALSE;
    input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
    output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ok = ok && input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE;
  }
  ~OwnConsole() {
    CloseHandle(input);
    CloseHandle(output);
    FreeConsole();
  }
  OwnConsole(const OwnConsole&) = delete;
  OwnConsole& operator=(const OwnConsole&) = delete;

  /// A key pressed (and released): its virtual key, its character, how often it repeats.
  void Press(WORD virtual_key, wchar_t character, WORD repeat = 1, DWORD state = 0) {
    INPUT_RECORD records[2]{};
    for (int i = 0; i < 2; ++i) {
      records[i].EventType = KEY_EVENT;
      KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      key.bKeyDown = i == 0 ? TRUE : FALSE;
      key.wRepeatCount = repeat;
      key.wVirtualKeyCode = virtual_key;
      key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
      key.uChar.UnicodeChar = character;
      key.dwControlKeyState = state;
    }
    DWORD written = 0;
    EXPECT_TRUE(WriteConsoleInputW(input, records, 2, &written));
    EXPECT_EQ(written, 2u);
  }

  /// An event of another kind than a key's: the mouse's wheel turned (its delta where a key
  /// event has its virtual key), the window focused.
  void Other(WORD type) {
    INPUT_RECORD record{};
    record.EventType = type;
    if (type == MOUSE_EVENT) {
      record.Event.MouseEvent.dwMousePosition = COORD{5, 5};
      record.Event.MouseEvent.dwButtonState = DWORD{WHEEL_DELTA} << 16;
      record.Event.MouseEvent.dwEventFlags = MOUSE_WHEELED;
    } else {
      record.Event.FocusEvent.bSetFocus = TRUE;
    }
    DWORD written = 0;
    EXPECT_TRUE(WriteConsoleInputW(input, &record, 1, &written));
    EXPECT_EQ(written, 1u);
  }

  bool ok = false;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
};

// The console's key events through the key pipeline: the keys in order (the mouse's and the
// focus's events among them no keys), a key's repeat count
// as that many keystrokes, Ctrl+Break after the keys before it, a poll that finds nothing
// without waiting; the discard drops what was typed before it, not what is typed after. Wine
// makes a console only where it has a display: test_wineconsole.py runs this test there.
TEST_F(WindowsTerminalTest, TheConsolesKeyEventsThroughTheKeyPipeline) {
  OwnConsole console;
  DWORD mode = 0;
  if (!console.ok || !GetConsoleMode(console.input, &mode)) {
    GTEST_SKIP() << "no console can be made here (wine without a display); "
                    "test_wineconsole.py runs this test on its display";
  }
  Use(console.input, console.output);
  WindowsTerminal terminal;
  terminal.Open();
  ASSERT_FALSE(terminal.input_redirected());
  EXPECT_FALSE(terminal.KeystrokeWaiting());
  console.Press('A', L'a');
  console.Other(MOUSE_EVENT);
  console.Other(FOCUS_EVENT);
  console.Press('B', L'b', 3);
  console.Press(VK_CANCEL, 0, 1, LEFT_CTRL_PRESSED);
  console.Press('C', L'c');
  const Keystroke a{'a', 0x1E};
  const Keystroke b{'b', 0x30};
  const Keystroke c{'c', 0x2E};
  const std::vector<Keystroke> expected{a, b, b, b, kCtrlBreak, c};
  std::vector<Keystroke> keys;
  while (keys.size() < expected.size() && terminal.KeystrokeWaiting()) {
    keys.push_back(*terminal.ReadKeystroke());
  }
  EXPECT_EQ(keys, expected);
  EXPECT_FALSE(terminal.KeystrokeWaiting());

  console.Press('X', L'x');
  console.Press('Y', L'y');
  terminal.DiscardKeystrokes();
  EXPECT_FALSE(terminal.KeystrokeWaiting());
  console.Press('C', L'c');
  EXPECT_EQ(terminal.ReadKeystroke(), c);
  terminal.Close();
}

}  // namespace
}  // namespace talvexor::platform::windows
