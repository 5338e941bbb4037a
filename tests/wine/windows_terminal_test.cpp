// The Windows terminal with standard input and output on pipes, files and the null device, and
// with no console at all (the test detaches from any console it has).
#include "platform/windows/windows_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

}  // namespace
}  // namespace talvexor::platform::windows
