// The bytes read from the terminal as keystrokes and answers, by a clock the test moves: the
// escape timeout, answers held across gaps while they are expected, and the end of the input.
#include "platform/key_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/answer_window.h"

namespace talvexor::platform {
namespace {

using Clock = KeyInput::Clock;

Clock::time_point g_now{};
Clock::time_point Now() {
  return g_now;
}

constexpr Keystroke kEscape{0x1B, 0x01};
constexpr Keystroke kUp{0, 0x48};
constexpr Keystroke Char(uint8_t c) {
  return {c, 0};
}

// Each step at its time since the start: bytes read (none: the terminal's wait ran out), then
// the bytes decoded unless `decoded` is false (a busy program that read before it decoded).
struct Step {
  int at_ms;
  std::string bytes;
  bool decoded = true;
};

struct Played {
  std::vector<Keystroke> keys;
  std::vector<ReplyKind> replies;
  std::vector<std::string> attributes;  // of the device attributes taken
  int cursor_style = -1;
  int timeout_ms = 0;  // TimeoutMs() after the last step
};

// The answer window is opened at the start when `answers` is true.
Played Play(const std::vector<Step>& steps, bool answers) {
  g_now = Clock::time_point{};
  const Clock::time_point start = g_now;
  AnswerWindow window;
  if (answers) window.Open(start);
  Played run;
  KeyInput input(&Now, window, [&run](const Reply& reply) {
    run.replies.push_back(reply.kind);
    if (reply.kind == ReplyKind::kDeviceAttributes) run.attributes.emplace_back(reply.attributes);
    if (reply.kind == ReplyKind::kCursorStyle) run.cursor_style = reply.cursor_style;
  });
  for (const Step& step : steps) {
    g_now = start + std::chrono::milliseconds(step.at_ms);
    if (!step.bytes.empty()) input.Add(step.bytes);
    if (step.decoded) input.Decode(false);
  }
  run.timeout_ms = input.TimeoutMs();
  while (const auto key = input.TakeKeystroke()) run.keys.push_back(*key);
  return run;
}

TEST(KeyInput, EscapeTimeout) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Keystroke> keys;
    int timeout_ms;  // until the bytes held are decoded again; -1: none held
  };
  const Case cases[] = {
      {"nothing read", {{0, ""}}, {}, -1},
      {"a lone ESC before its timeout", {{0, "\033"}, {24, ""}}, {}, 1},
      {"a lone ESC at its timeout", {{0, "\033"}, {25, ""}}, {kEscape}, -1},
      {"a sequence's rest within the timeout", {{0, "\033"}, {10, "[A"}}, {kUp}, -1},
      {"the timeout counts from the last byte", {{0, "\033"}, {20, "["}, {40, "A"}}, {kUp}, -1},
      {"a key read after the timeout, not yet decoded",
       {{0, "\033", false}, {30, "5"}},
       {kEscape, Char('5')},
       -1},
      {"a sequence's rest read after the timeout",
       {{0, "\033", false}, {30, "[A"}},
       {kEscape, Char('['), Char('A')},
       -1},
      {"keys in order",
       {{0, "12"}, {1, ".5\r"}},
       {Char('1'), Char('2'), Char('.'), Char('5'), Keystroke{0x0D, 0x1C}},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Played run = Play(c.steps, false);
    EXPECT_EQ(run.keys, c.keys);
    EXPECT_EQ(run.timeout_ms, c.timeout_ms);
    EXPECT_TRUE(run.replies.empty());
  }
}

TEST(KeyInput, AnswersHeldWhileExpectedAndTakenOnlyThen) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<ReplyKind> replies;
    std::vector<Keystroke> keys;
  };
  const Case cases[] = {
      {"a cursor style across a gap of 0.6 s",
       {{100, "\033P1$r2 "}, {700, "q\033\\5"}},
       {ReplyKind::kCursorStyle},
       {Char('5')}},
      {"a lone ESC held for the device attributes",
       {{100, "\033"}, {400, "[?62;22c"}},
       {ReplyKind::kDeviceAttributes},
       {}},
      {"after the device attributes, the ESC is a key again",
       {{100, "\033[?62c"}, {200, "\033"}, {225, ""}},
       {ReplyKind::kDeviceAttributes},
       {kEscape}},
      {"an answer after the deadline", {{2000, "\033P1$r2 q\033\\"}}, {}, {}},
      {"an answer cut by the deadline",
       {{1900, "\033P1$r2 "}, {2100, "q7"}},
       {},
       {Char('q'), Char('7')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Played run = Play(c.steps, true);
    EXPECT_EQ(run.replies, c.replies);
    EXPECT_EQ(run.keys, c.keys);
    if (!c.replies.empty() && c.replies[0] == ReplyKind::kCursorStyle) {
      EXPECT_EQ(run.cursor_style, 2);
    }
  }
  // While held, the answer waits until the deadline, not the escape timeout.
  const Played held = Play({{500, "\033P1$r2 "}, {525, ""}}, true);
  EXPECT_EQ(held.timeout_ms, 1476);
  // A DEL that the line put inside the device attributes is no part of them.
  const Played del = Play({{100, "\033[?6\1772;22c"}}, true);
  EXPECT_EQ(del.attributes, std::vector<std::string>{"?62;22"});
}

// Once the keyboard has gone, no byte follows: what is held is resolved at once.
TEST(KeyInput, TheEndOfTheInputResolvesWhatIsHeld) {
  g_now = Clock::time_point{};
  AnswerWindow window;
  window.Open(g_now);
  int replies = 0;
  KeyInput input(&Now, window, [&replies](const Reply&) { ++replies; });
  input.Add("5\033");
  input.Decode(false);
  EXPECT_EQ(input.TakeKeystroke(), Char('5'));
  EXPECT_EQ(input.TakeKeystroke(), std::nullopt) << "the ESC may begin an answer";
  input.Decode(true);
  EXPECT_EQ(input.TakeKeystroke(), kEscape);
  EXPECT_EQ(input.TimeoutMs(), -1);
  EXPECT_EQ(replies, 0);
}

}  // namespace
}  // namespace talvexor::platform
