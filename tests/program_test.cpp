// The run of the program over a platform terminal, as both entry points start it: the terminal
// taken and given back around the run, the screen model of the terminal's size, the terminal's
// redirection taken by the console, and the way out when memory runs out.
#include "program.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "fake_terminal.h"

namespace talvexor {
namespace {

using testing::FakeTerminal;

/// A fake terminal that logs when it is opened, shown, restored and closed.
class LoggingTerminal : public FakeTerminal {
 public:
  using FakeTerminal::FakeTerminal;
  std::vector<std::string> log;
  bool open_runs_out_of_memory = false;

  void Open() override {
    log.push_back("open");
    if (open_runs_out_of_memory) throw std::bad_alloc();
  }
  void Close() override { log.push_back("close"); }
  void Present(const TextScreen& screen) override {
    if (log.empty() || log.back() != "present") log.push_back("present");
    FakeTerminal::Present(screen);
  }
  void Restore(const TextScreen& screen) override {
    log.push_back("restore");
    FakeTerminal::Restore(screen);
  }
};

int out_of_memory_reports = 0;
void CountOutOfMemoryReport() {
  ++out_of_memory_reports;
}

constexpr std::string_view kSelection = testing::expected::kSelection;

bool ShowsSelection(const TextScreen& screen) {
  for (int row = 1; row <= screen.height(); ++row) {
    if (screen.RowText(row).find(kSelection) != std::string::npos) return true;
  }
  return false;
}

// The menu until the keyboard goes away: the terminal is opened before the first frame and
// closed after it was given the last screen, and the screen model has the size the terminal
// reported at the opening.
TEST(Program, HoldsTheTerminalForTheRunAtItsSize) {
  LoggingTerminal terminal;
  terminal.size_columns = 100;
  terminal.size_rows = 30;
  out_of_memory_reports = 0;
  EXPECT_EQ(RunProgram(terminal, &CountOutOfMemoryReport), 0);
  EXPECT_EQ(terminal.log, (std::vector<std::string>{"open", "present", "restore", "close"}));
  ASSERT_TRUE(terminal.restored_screen.has_value());
  EXPECT_EQ(terminal.restored_screen->width(), 100);
  EXPECT_EQ(terminal.restored_screen->height(), 30);
  EXPECT_TRUE(ShowsSelection(*terminal.restored_screen));
  EXPECT_EQ(out_of_memory_reports, 0);
}

// The redirection the terminal found is the console's: with standard output redirected the
// menu goes there and the screen stays blank; with standard input redirected its bytes are the
// keys, and the keyboard is never read.
TEST(Program, TakesTheRedirectionTheTerminalFound) {
  struct Case {
    bool input;
    bool output;
    bool menu_on_output;
    bool menu_on_screen;
  };
  const Case cases[] = {
      {false, false, false, true},
      {false, true, true, false},
      {true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.input) + std::to_string(c.output));
    LoggingTerminal terminal(c.input, c.output);
    terminal.Type("x");  // no meaning at the menu
    EXPECT_EQ(RunProgram(terminal, &CountOutOfMemoryReport), 0);
    EXPECT_EQ(terminal.output.find(kSelection) != std::string::npos, c.menu_on_output);
    ASSERT_TRUE(terminal.restored_screen.has_value());
    EXPECT_EQ(ShowsSelection(*terminal.restored_screen), c.menu_on_screen);
    EXPECT_EQ(terminal.keys.size(), c.input ? 1u : 0u);
  }
}

// Memory that runs out while the terminal is taken: it is given back, the report is made, and
// the status is 255.
TEST(Program, OutOfMemoryAtTheOpeningGivesTheTerminalBackFirst) {
  LoggingTerminal terminal;
  terminal.open_runs_out_of_memory = true;
  out_of_memory_reports = 0;
  EXPECT_EQ(RunProgram(terminal, &CountOutOfMemoryReport), 255);
  EXPECT_EQ(terminal.log, (std::vector<std::string>{"open", "close"}));
  EXPECT_EQ(out_of_memory_reports, 1);
}

}  // namespace
}  // namespace talvexor
