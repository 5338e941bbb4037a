#include "platform/web/web_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/keystroke.h"
#include "console/text_screen.h"
#include "key_input_cases.h"
#include "platform/key_decoder.h"

namespace talvexor::platform::web {
namespace {

using cases::Arrival;
using cases::InputCase;

/// A page whose keys arrive on a script. It hands them over as the browser's page does: an
/// arrival in runs of at most 1024 bytes, a break alone. A wait returns at the next arrival or
/// at its timeout, whichever comes first (plus `late_ms` for a timeout, as a busy page resumes
/// late), and the clock moves on to that moment; a wait without a timeout with nothing left to
/// arrive would never return, and ends the test.
class ScriptedPage final : public Page {
 public:
  explicit ScriptedPage(std::vector<Arrival> script, int late_ms = 0)
      : script_(script.begin(), script.end()), late_ms_(late_ms) {
    Arrive();
  }

  int Columns() override { return 80; }
  int Rows() override { return 25; }
  void Write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::optional<bool> Take(std::string& bytes) override {
    if (queue_.empty()) return std::nullopt;
    Arrival& arrival = queue_.front();
    const bool is_break = arrival.is_break;
    const size_t n = std::min<size_t>(1024, arrival.bytes.size());
    bytes.append(arrival.bytes, 0, n);
    arrival.bytes.erase(0, n);
    if (arrival.bytes.empty()) queue_.pop_front();
    taken_since_yield += n;
    most_taken_between_yields = std::max(most_taken_between_yields, taken_since_yield);
    return is_break;
  }
  void Wait(int timeout_ms) override {
    waits.push_back(timeout_ms);
    taken_since_yield = 0;
    if (!queue_.empty()) return;
    if (script_.empty()) {
      if (timeout_ms < 0) throw std::string("waits for ever with no key to come");
      now_ += timeout_ms + late_ms_;
      return;
    }
    const double next = script_.front().at_ms;
    now_ = timeout_ms < 0 || next <= now_ + timeout_ms ? std::max(now_, next)
                                                       : now_ + timeout_ms + late_ms_;
    Arrive();
  }
  void Yield() override {
    ++yields;
    taken_since_yield = 0;
  }
  double Now() override { return now_; }
  void Advance(double ms) { now_ += ms; }

  /// The bytes given and not yet taken.
  size_t untaken() const {
    size_t n = 0;
    for (const Arrival& a : queue_) n += a.bytes.size();
    return n;
  }

  std::vector<int> waits;  // the timeout of every wait, in order (-1: none)
  std::vector<std::string> writes;
  int yields = 0;
  size_t taken_since_yield = 0;  // bytes taken since the last wait or turn of the event loop
  size_t most_taken_between_yields = 0;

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
  int late_ms_;
};

Keystroke Decoded(std::string_view bytes) {
  if (bytes.empty()) return kCtrlBreak;
  return DecodeKey(bytes, true, KeyDecoderOptions{}).keystroke;
}

/// Reads as many keystrokes as the case names, by the wait for a key.
std::vector<Keystroke> ReadKeys(WebTerminal& terminal, size_t count) {
  std::vector<Keystroke> keys;
  try {
    for (size_t i = 0; i < count; ++i) keys.push_back(*terminal.ReadKeystroke());
  } catch (const std::string& failure) {
    ADD_FAILURE() << failure;
  }
  return keys;
}

class WebTerminalInput : public testing::TestWithParam<InputCase> {};

// The cases of the key pipeline that every terminal runs, through the page: the keys in order,
// an unfinished escape sequence resolved by the page's clock, a wait with no sequence
// unfinished without a timeout (nothing wakes the program before a key).
TEST_P(WebTerminalInput, TheKeyPipelinesCasesThroughThePage) {
  const InputCase& c = GetParam();
  ScriptedPage page(c.script);
  WebTerminal terminal(page);
  terminal.Open();
  std::vector<Keystroke> expected;
  for (const std::string& key : c.keys) expected.push_back(Decoded(key));
  EXPECT_EQ(ReadKeys(terminal, c.keys.size()), expected);
  EXPECT_EQ(page.waits, c.waits);
}

INSTANTIATE_TEST_SUITE_P(Table, WebTerminalInput, testing::ValuesIn(cases::KeyInputCases()),
                         [](const testing::TestParamInfo<InputCase>& input) {
                           return input.param.name;
                         });

// A page busy elsewhere resumes the escape timeout's wait late, with the rest of a sequence
// arrived after the timeout: the Escape has timed out alone all the same, and what came after
// it are keys of their own.
TEST(WebTerminal, BytesAfterTheEscapeTimeoutDoNotJoinItWhenTheWaitResumesLate) {
  ScriptedPage page({{0, "\x1b"}, {40, "OP"}}, /*late_ms=*/20);
  WebTerminal terminal(page);
  terminal.Open();
  EXPECT_EQ(ReadKeys(terminal, 3),
            (std::vector<Keystroke>{Decoded("\x1b"), Decoded("O"), Decoded("P")}));
}

/// A paste of `size` bytes: figures and line ends, an escape sequence now and then.
std::string Paste(size_t size) {
  std::string paste;
  while (paste.size() < size) paste += "32.50834\r\x1b[D";
  paste.resize(size);
  return paste;
}

// A paste is taken a slice at a time: the terminal holds no more of it than one slice (so the
// decoding costs time in proportion to the paste), and between two slices the page has a turn
// of its event loop, though keys are waiting all along.
TEST(WebTerminal, APasteIsTakenASliceAtATimeWithTheEventLoopBetweenSlices) {
  const size_t size = size_t{1} << 20;
  const std::string paste = Paste(size);
  ScriptedPage page({{0, paste}});
  WebTerminal terminal(page);
  terminal.Open();
  ASSERT_TRUE(terminal.KeystrokeWaiting());
  EXPECT_GE(page.untaken(), size - WebTerminal::kSliceBytes) << "the first key takes one slice";
  size_t keys = 1;
  while (terminal.KeystrokeWaiting()) {
    terminal.ReadKeystroke();
    ++keys;
  }
  EXPECT_EQ(page.untaken(), 0u);
  EXPECT_GT(keys, size / 16);
  EXPECT_TRUE(page.waits.empty()) << "no wait: the keys were there all along";
  EXPECT_GE(page.yields, static_cast<int>(size / WebTerminal::kSliceBytes) - 1);
  EXPECT_LE(page.most_taken_between_yields, WebTerminal::kSliceBytes + 1024);
}

// The discard before a hold prompt drops the whole of a paste, also what is not yet taken: the
// prompt waits for a key typed after it.
TEST(WebTerminal, TheDiscardDropsTheRestOfAPaste) {
  ScriptedPage page({{0, Paste(size_t{100} * 1024)}, {500, "z"}});
  WebTerminal terminal(page);
  terminal.Open();
  ASSERT_TRUE(terminal.KeystrokeWaiting());
  terminal.DiscardKeystrokes();
  EXPECT_EQ(page.untaken(), 0u);
  EXPECT_EQ(terminal.ReadKeystroke(), Decoded("z"));
}

// Frames skipped for keys that wait (a paste) are shown all the same once 30 ms late by the
// page's clock; a frame starts the count again.
TEST(WebTerminal, AFrameIsOverdueThirtyMillisecondsAfterTheFirstSkip) {
  ScriptedPage page({});
  WebTerminal terminal(page);
  terminal.Open();
  EXPECT_FALSE(terminal.FrameOverdue());
  page.Advance(29);
  EXPECT_FALSE(terminal.FrameOverdue());
  page.Advance(1);
  EXPECT_TRUE(terminal.FrameOverdue());
  TextScreen screen(80, 25);
  terminal.Present(screen);
  page.Advance(100);
  EXPECT_FALSE(terminal.FrameOverdue()) << "the first skip after a frame";
  page.Advance(30);
  EXPECT_TRUE(terminal.FrameOverdue());
}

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
