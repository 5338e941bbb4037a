#include "platform/web/web_terminal.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/keystroke.h"
#include "console/text_screen.h"
#include "platform/key_decoder.h"

namespace talvexor::platform::web {
namespace {

/// What reaches the page at a time on its clock: bytes of keys, or a Ctrl+Break press.
struct Arrival {
  double at_ms;
  std::string bytes;
  bool is_break = false;
};

/// A page whose keys arrive on a script. A wait returns at the next arrival or at its timeout,
/// whichever comes first, and the clock moves on to that moment; a wait without a timeout
/// with nothing left to arrive would never return, and ends the test.
class ScriptedPage final : public Page {
 public:
  explicit ScriptedPage(std::vector<Arrival> script) : script_(script.begin(), script.end()) {
    Arrive();
  }

  int Columns() override { return 80; }
  int Rows() override { return 25; }
  void Write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::optional<bool> Take(std::string& bytes) override {
    if (queue_.empty()) return std::nullopt;
    const Arrival arrival = queue_.front();
    queue_.pop_front();
    bytes += arrival.bytes;
    return arrival.is_break;
  }
  void Wait(int timeout_ms) override {
    waits.push_back(timeout_ms);
    if (!queue_.empty()) return;
    if (script_.empty()) {
      if (timeout_ms < 0) throw std::string("waits for ever with no key to come");
      now_ += timeout_ms;
      return;
    }
    const double next = script_.front().at_ms;
    now_ = timeout_ms < 0 || next <= now_ + timeout_ms ? std::max(now_, next) : now_ + timeout_ms;
    Arrive();
  }
  double Now() override { return now_; }

  std::vector<int> waits;  // the timeout of every wait, in order (-1: none)
  std::vector<std::string> writes;

 private:
  void Arrive() {
    while (!script_.empty() && script_.front().at_ms <= now_) {
      queue_.push_back(script_.front());
      script_.pop_front();
    }
  }

  std::deque<Arrival> script_;
  std::deque<Arrival> queue_;
  double now_ = 0;
};

Keystroke Decoded(std::string_view bytes) {
  return DecodeKey(bytes, true, KeyDecoderOptions{}).keystroke;
}

struct InputCase {
  const char* name;
  std::vector<Arrival> script;
  std::vector<Keystroke> keys;
  std::vector<int> waits;  // the waits until the last key is read
};

void PrintTo(const InputCase& c, std::ostream* os) {
  *os << c.name;
}

class WebTerminalInput : public testing::TestWithParam<InputCase> {};

// The keys come in order, an unfinished escape sequence is resolved by the page's clock (an
// Escape alone 25 ms after its byte, not before), and a wait with no sequence unfinished has no
// timeout: nothing wakes the program before a key.
TEST_P(WebTerminalInput, KeysInOrderAndTheEscapeTimeoutByThePageClock) {
  const InputCase& c = GetParam();
  ScriptedPage page(c.script);
  WebTerminal terminal(page);
  terminal.Open();
  std::vector<Keystroke> keys;
  try {
    for (size_t i = 0; i < c.keys.size(); ++i) keys.push_back(*terminal.ReadKeystroke());
  } catch (const std::string& failure) {
    ADD_FAILURE() << failure;
  }
  EXPECT_EQ(keys, c.keys);
  EXPECT_EQ(page.waits, c.waits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebTerminalInput,
    testing::Values(
        InputCase{"EscapeAloneAfterItsTimeout", {{5, "\x1b"}}, {Decoded("\x1b")}, {-1, 25}},
        InputCase{"SequenceInTwoPartsWithinTheTimeout",
                  {{0, "\x1b"}, {20, "OP"}},
                  {Decoded("\x1bOP")},
                  {25}},
        InputCase{"SequenceWhosePartsComeTooLateIsTheirKeys",
                  {{0, "\x1b"}, {40, "OP"}},
                  {Decoded("\x1b"), Decoded("O"), Decoded("P")},
                  {25, -1}},
        InputCase{"WholeSequenceTakesNoTimeout", {{7, "\x1b[A"}}, {Decoded("\x1b[A")}, {-1}},
        InputCase{"BreakAfterTheKeysTypedBeforeIt",
                  {{0, "ab"}, {0, "", true}, {0, "c"}},
                  {Decoded("a"), Decoded("b"), kCtrlBreak, Decoded("c")},
                  {}},
        InputCase{"BreakResolvesAnUnfinishedSequenceFirst",
                  {{0, "\x1b"}, {3, "", true}},
                  {Decoded("\x1b"), kCtrlBreak},
                  {25}}),
    [](const testing::TestParamInfo<InputCase>& input) { return input.param.name; });

TEST(WebTerminal, PollAndIdleWaitNeitherSpinNorSetATimer) {
  ScriptedPage page({{100, "x"}});
  WebTerminal terminal(page);
  terminal.Open();
  EXPECT_FALSE(terminal.KeystrokeWaiting());
  EXPECT_TRUE(page.waits.empty());  // a poll never waits
  terminal.AwaitInput();
  EXPECT_EQ(page.waits, std::vector<int>{-1});
  EXPECT_TRUE(terminal.KeystrokeWaiting());
  EXPECT_EQ(terminal.ReadKeystroke(), Decoded("x"));
}

TEST(WebTerminal, DiscardDropsTheKeysWaitingAndAnUnfinishedSequence) {
  ScriptedPage page({{0, "ab\x1b"}, {10, "[A"}, {50, "z"}});
  WebTerminal terminal(page);
  terminal.Open();
  EXPECT_TRUE(terminal.KeystrokeWaiting());
  terminal.DiscardKeystrokes();
  // What followed the dropped ESC is not taken for the rest of its sequence.
  EXPECT_EQ(terminal.ReadKeystroke(), Decoded("["));
  EXPECT_EQ(terminal.ReadKeystroke(), Decoded("A"));
  EXPECT_EQ(terminal.ReadKeystroke(), Decoded("z"));
}

TEST(WebTerminal, FramesGoToThePageAndTheEndGivesTheCursorBackOnce) {
  ScriptedPage page({});
  WebTerminal terminal(page);
  terminal.Open();
  EXPECT_EQ(terminal.columns(), 80);
  EXPECT_EQ(terminal.rows(), 25);
  EXPECT_FALSE(terminal.input_redirected());
  EXPECT_FALSE(terminal.output_redirected());
  ASSERT_EQ(page.writes.size(), 1u);
  EXPECT_NE(page.writes[0].find("\x1b[?25l"), std::string::npos);  // the cursor hidden

  TextScreen screen(80, 25);
  for (const char c : std::string_view("32.50834")) screen.WriteByte(static_cast<uint8_t>(c));
  terminal.Present(screen);
  ASSERT_EQ(page.writes.size(), 2u);
  EXPECT_NE(page.writes[1].find("32.50834"), std::string::npos);
  terminal.Present(screen);  // nothing changed: nothing but the cursor's state at most
  EXPECT_EQ(page.writes[2].find("32.50834"), std::string::npos);

  terminal.Restore(screen);
  const size_t after_end = page.writes.size();
  EXPECT_NE(page.writes.back().find("\x1b[?25h"), std::string::npos);  // the cursor shown
  terminal.Close();
  terminal.Present(screen);
  EXPECT_EQ(page.writes.size(), after_end);
}

TEST(WebTerminal, CloseWithoutTheEndsFrameStillShowsTheCursor) {
  ScriptedPage page({});
  WebTerminal terminal(page);
  terminal.Open();
  terminal.Close();
  ASSERT_EQ(page.writes.size(), 2u);
  EXPECT_NE(page.writes[1].find("\x1b[?25h"), std::string::npos);
  terminal.Close();
  EXPECT_EQ(page.writes.size(), 2u);
}

}  // namespace
}  // namespace talvexor::platform::web
