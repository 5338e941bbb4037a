// An in-memory terminal for tests: scripted keystrokes in, standard output captured, and the
// screen model as the terminal would show it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/terminal.h"
#include "console_parts.h"

namespace talvexor::testing {

class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(bool input_redirected = false, bool output_redirected = false)
      : input_is_redirected(input_redirected), output_is_redirected(output_redirected) {}

  /// Whether standard input and output count as redirected, and the size the terminal reports.
  bool input_is_redirected = false;
  bool output_is_redirected = false;
  int size_columns = 80;
  int size_rows = 25;
  /// Keystrokes the keyboard will deliver, in order.
  std::deque<Keystroke> keys;
  /// Bytes of redirected standard input.
  std::deque<uint8_t> input;
  /// How many of them have arrived; each read past them waits, and one more arrives.
  size_t input_arrived = SIZE_MAX;
  /// The count of presents at each read of standard input that had to wait.
  std::vector<int> presents_at_input_waits;
  /// When set, the keyboard goes away as soon as the script is used up, with no wait first.
  bool hang_up_at_end = false;
  /// Set when the program waited for a keystroke past the script. The keyboard then goes
  /// away, which ends the run as the real one does when its terminal is closed.
  bool waited_past_script = false;
  /// The screen last shown (as the terminal shows it), and the screen shown at the wait past
  /// the script: what the user would see while the program waits there.
  std::optional<TextScreen> presented;
  std::optional<TextScreen> screen_at_script_end;
  /// Everything written to standard output.
  std::string output;
  /// The size of `output` at every FlushOutput: where the console asked for it to be written.
  std::vector<size_t> flushes;
  int presents = 0;
  int restores = 0;
  int discards = 0;
  /// How many scripted keystrokes were left when the console said the next one ends the run.
  std::optional<size_t> keys_left_at_last_key;
  std::optional<TextScreen> restored_screen;

  void Type(std::string_view text) {
    for (char c : text) keys.push_back(Keystroke{static_cast<uint8_t>(c), 0});
  }
  void Press(uint8_t scan_code) { keys.push_back(Keystroke{0, scan_code}); }

  void Open() override {}
  void Close() override {}
  int columns() const override { return size_columns; }
  int rows() const override { return size_rows; }
  bool input_redirected() const override { return input_is_redirected; }
  bool output_redirected() const override { return output_is_redirected; }

  void Present(const TextScreen& screen) override {
    ++presents;
    presented = screen;
  }
  bool KeystrokeWaiting() override { return !keys.empty() || hang_up_at_end || waited_past_script; }
  std::optional<Keystroke> ReadKeystroke() override {
    if (keys.empty()) {
      if (!hang_up_at_end) WaitPastScript();
      return std::nullopt;
    }
    const Keystroke k = keys.front();
    keys.pop_front();
    return k;
  }
  void AwaitInput() override {
    if (keys.empty() && !hang_up_at_end) WaitPastScript();
  }
  void DiscardKeystrokes() override { ++discards; }
  void NextKeyIsTheLast() override { keys_left_at_last_key = keys.size(); }
  bool InputByteWaiting() override { return input_arrived > 0 || input.empty(); }
  std::optional<uint8_t> ReadInputByte() override {
    if (input.empty()) return std::nullopt;
    if (input_arrived == 0) {
      presents_at_input_waits.push_back(presents);
      input_arrived = 1;
    }
    if (input_arrived != SIZE_MAX) --input_arrived;
    const uint8_t b = input.front();
    input.pop_front();
    return b;
  }
  void WriteOutput(std::string_view bytes) override { output.append(bytes); }
  void FlushOutput() override { flushes.push_back(output.size()); }
  void Restore(const TextScreen& screen) override {
    ++restores;
    restored_screen = screen;
  }

 private:
  void WaitPastScript() {
    if (waited_past_script) return;
    waited_past_script = true;
    screen_at_script_end = presented;
  }
};

/// A console on an 80 by 25 screen (or another size) over a fake terminal.
struct ConsoleFixture {
  explicit ConsoleFixture(int width = 80, int height = 25, bool input_redirected = false,
                          bool output_redirected = false)
      : terminal(input_redirected, output_redirected),
        console(terminal, TextScreen(width, height)) {}

  /// Runs a routine inside the run's guard and returns the exit status.
  template <typename F>
  int RunToEnd(F&& routine) {
    return console.Run([&] { routine(); });
  }

  FakeTerminal terminal;
  Console console;
};

}  // namespace talvexor::testing
