// The key pipeline by a clock and an intake of the test's own: the escape timeout, answers held
// across gaps while they are expected, the break's place, the four ways of taking keys, and the
// end of the input.
#include "platform/key_input.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "key_input_cases.h"
#include "platform/answer_window.h"
#include "test_clock.h"

namespace talvexor::platform {
namespace {

using cases::Arrival;
using cases::InputCase;

constexpr Keystroke kEscape{0x1B, 0x01};
constexpr Keystroke kUp{0, 0x48};
constexpr Keystroke Char(uint8_t c) {
  return {c, 0};
}

/// An intake whose input arrives on a script by the test's clock. A wait returns at the next
/// arrival or at its timeout, whichever comes first (`late_ms` later when the arrival does not
/// come first: a wake-up the system gave late), and the clock moves on to that moment; a wait
/// without a timeout with nothing left to arrive would never return, and ends the test.
class ScriptedIntake final : public KeyIntake {
 public:
  ScriptedIntake(TestClock& clock, std::vector<Arrival> script, int late_ms = 0)
      : clock_(clock), script_(script.begin(), script.end()), late_ms_(late_ms) {}

  void Take(KeyInput& input) override {
    ++takes;
    while (!script_.empty() && Ms(clock_.Now()) >= script_.front().at_ms) {
      const Arrival arrival = script_.front();
      script_.pop_front();
      if (arrival.is_break) {
        input.AddBreak();
      } else {
        input.AddBytes(arrival.bytes);
      }
    }
    if (end_when_done && script_.empty()) input.EndInput();
  }
  void Wait(int timeout_ms) override {
    waits.push_back(timeout_ms);
    const int now = Ms(clock_.Now());
    if (script_.empty()) {
      if (timeout_ms < 0) throw std::string("waits for ever with nothing to come");
      clock_.Advance(timeout_ms + late_ms_);
      return;
    }
    const int next = script_.front().at_ms;
    if (timeout_ms < 0 || next <= now + timeout_ms) {
      clock_.Advance(std::max(0, next - now));
    } else {
      clock_.Advance(timeout_ms + late_ms_);
    }
  }
  void BeforeWait() override { ++flushes; }
  void DropUntaken() override { ++drops; }

  std::vector<int> waits;  // the timeout of every wait, in order (-1: none)
  int takes = 0;
  int flushes = 0;
  int drops = 0;
  bool end_when_done = false;  // the keyboard goes once the script has all arrived

 private:
  static int Ms(InputClock::TimePoint t) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
  }

  TestClock& clock_;
  std::deque<Arrival> script_;
  int late_ms_;
};

Keystroke KeyOf(const std::string& bytes) {
  if (bytes.empty()) return kCtrlBreak;
  return DecodeKey(bytes, true, KeyDecoderOptions{}).keystroke;
}

class KeyInputCases : public testing::TestWithParam<InputCase> {};

// The table every terminal runs: each key read by the wait for a key, without an answer window.
TEST_P(KeyInputCases, KeysReadByTheWaitForAKey) {
  const InputCase& c = GetParam();
  TestClock clock;
  ScriptedIntake intake(clock, c.script);
  KeyInput input(intake, clock);
  std::vector<Keystroke> keys;
  std::vector<Keystroke> expected;
  for (const std::string& bytes : c.keys) expected.push_back(KeyOf(bytes));
  try {
    for (size_t i = 0; i < c.keys.size(); ++i) keys.push_back(input.Read().value_or(Keystroke{}));
  } catch (const std::string& failure) {
    ADD_FAILURE() << failure;
  }
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(intake.waits, c.waits);
  EXPECT_EQ(intake.flushes, static_cast<int>(c.waits.size())) << "output written before each wait";
}

INSTANTIATE_TEST_SUITE_P(Table, KeyInputCases, testing::ValuesIn(cases::KeyInputCases()),
                         [](const testing::TestParamInfo<InputCase>& input_case) {
                           return std::string(input_case.param.name);
                         });

// A wait resumed late (the system woke the program after the rest had come): the bytes that
// came after the timeout are keys of their own, as they are when the wake-up is on time.
TEST(KeyInput, AWakeUpLateByTheArrivalDoesNotJoinTheSequence) {
  TestClock clock;
  ScriptedIntake intake(clock, {{0, "\x1b"}, {40, "OP"}}, 20);
  KeyInput input(intake, clock);
  EXPECT_EQ(input.Read(), kEscape);
  EXPECT_EQ(input.Read(), Char('O'));
  EXPECT_EQ(input.Read(), Char('P'));
}

// The poll takes what has come and never waits; the wait for input waits once, without a
// timeout when nothing is held; a keyboard that has gone ends every wait at once.
TEST(KeyInput, PollNeverWaitsAndAwaitWaitsOnce) {
  TestClock clock;
  ScriptedIntake intake(clock, {{100, "x"}, {200, "\x1b"}});
  KeyInput input(intake, clock);
  EXPECT_FALSE(input.Poll());
  EXPECT_TRUE(intake.waits.empty());
  input.Await();
  EXPECT_EQ(intake.waits, std::vector<int>{-1});
  EXPECT_TRUE(input.Poll());
  EXPECT_EQ(input.Read(), Char('x'));
  input.Await();  // the ESC comes; the wait for its rest is the next one
  EXPECT_FALSE(input.Poll());
  input.Await();
  EXPECT_EQ(intake.waits, (std::vector<int>{-1, -1, 25}));
  EXPECT_EQ(input.Read(), kEscape);
  intake.end_when_done = true;
  EXPECT_TRUE(input.Poll()) << "the keyboard gone is reported at once";
  EXPECT_EQ(input.Read(), std::nullopt);
  EXPECT_EQ(intake.waits.size(), 3u);
}

// Keystrokes a console decodes itself go through the same queue, in order with bytes.
TEST(KeyInput, KeystrokesHandedInJoinTheBytesInOrder) {
  TestClock clock;
  ScriptedIntake intake(clock, {});
  KeyInput input(intake, clock);
  input.AddBytes("a");
  input.AddKeystroke(kUp);
  input.AddBytes("b");
  EXPECT_EQ(input.Read(), Char('a'));
  EXPECT_EQ(input.Read(), kUp);
  EXPECT_EQ(input.Read(), Char('b'));
}

// The discard drops the keys waiting and an unfinished sequence, and what the system holds;
// what follows the dropped ESC is not taken for the rest of its sequence.
TEST(KeyInput, DiscardDropsTheKeysWaitingAndAnUnfinishedSequence) {
  TestClock clock;
  ScriptedIntake intake(clock, {{0, "ab\x1b"}, {10, "[A"}, {50, "z"}});
  KeyInput input(intake, clock);
  EXPECT_TRUE(input.Poll());
  input.Discard();
  EXPECT_EQ(intake.drops, 1);
  EXPECT_EQ(input.Read(), Char('['));
  EXPECT_EQ(input.Read(), Char('A'));
  EXPECT_EQ(input.Read(), Char('z'));
}

// The answer window open from the start (a terminal asked, that may be slow to answer or never
// answer): what the pipeline reads, by the scripted intake.
struct WindowRun {
  TestClock clock;
  AnswerWindow window;
  std::vector<ReplyKind> replies;
  ScriptedIntake intake;
  KeyInput input;
  explicit WindowRun(std::vector<Arrival> script)
      : intake(clock, std::move(script)),
        input(intake, clock, &window, [this](const Reply& r) { replies.push_back(r.kind); }) {
    window.Open(clock.Now());
  }
  int Ms() const {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch())
            .count());
  }
  // The keys the pipeline reads, as many as `typed` has, each checked against the key its bytes
  // are typed as; a read that runs past the script is a failure of its own.
  void ExpectKeys(const std::vector<std::string>& typed) {
    std::vector<Keystroke> keys;
    std::vector<Keystroke> expected;
    for (const std::string& bytes : typed) expected.push_back(KeyOf(bytes));
    try {
      for (size_t i = 0; i < typed.size(); ++i) keys.push_back(input.Read().value_or(kUp));
    } catch (const std::string& failure) {
      ADD_FAILURE() << failure;
    }
    EXPECT_EQ(keys, expected);
  }
};

// Keys typed slowly while an answer may begin are held only as long as they may be one: once
// they cannot (or the window closes), they are the keys they were typed as, by their times.
TEST(KeyInputAnswers, KeysTypedSlowlyWhileAnswersAreExpectedAreNotDropped) {
  struct Case {
    const char* name;
    std::vector<Arrival> script;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"Esc [ 1 2, 100 ms apart",
       {{100, "\x1b"}, {200, "["}, {300, "1"}, {400, "2"}},
       {"\x1b", "[", "1", "2"}},
      {"Esc [ alone, up to the deadline", {{100, "\x1b"}, {200, "["}}, {"\x1b", "["}},
      {"Esc then F1 in one piece", {{100, "\x1b"}, {200, "\x1bOP"}}, {"\x1b", "\x1bOP"}},
      {"an F-key's sequence in pieces within the timeout",
       {{100, "\x1b["}, {110, "1"}, {120, "2~"}},
       {"\x1b[12~"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRun run(c.script);
    run.ExpectKeys(c.keys);
    EXPECT_TRUE(run.replies.empty());
  }
}

// An answer that has begun beyond doubt is held whole whenever it comes, however long its
// pieces take, in the 7-bit and 8-bit forms and with a DEL anywhere: never typed. Within the
// window it is taken; after it, dropped.
TEST(KeyInputAnswers, BegunAnswersAreNeverTypedHoweverLate) {
  struct Case {
    const char* name;
    std::vector<Arrival> script;  // "5" typed at the end of each
    std::vector<ReplyKind> replies;
  };
  const Case cases[] = {
      {"the device attributes straddling the deadline",
       {{1990, "\x1b[?64;1;2;6"}, {2050, ";9;15c"}},
       {}},
      {"after the deadline, 100 ms between pieces",
       {{2500, "\x1b[?6"}, {2600, "4;1"}, {2700, ";2c"}},
       {}},
      {"the style and colour after the device attributes",
       {{100, "\x1b[?64c"},
        {200, "\x1bP1$r"},
        {400, "2 q\x1b\\"},
        {500, "\x1b]12;rgb:1"},
        {700, "/2/3\x07"}},
       {ReplyKind::kDeviceAttributes}},
      {"8-bit forms, late",
       {{2500, "\2201$"}, {2600, "r2 q\234"}, {2700, "\233?6"}, {2800, "c"}},
       {}},
      {"a DEL inside the style, in time",
       {{100, "\x1bP1$r\1772"}, {150, " q\x1b\\\x1b[?6c"}},
       {ReplyKind::kCursorStyle, ReplyKind::kDeviceAttributes}},
      {"a DEL between ESC and [, in time",
       {{100, "\x1b\177[?64;1c"}},
       {ReplyKind::kDeviceAttributes}},
      {"after the deadline, split right after the ESC", {{2500, "\x1b"}, {2600, "[?64;1;2c"}}, {}},
      {"split right after the ESC that came in time, its rest after the deadline",
       {{1990, "\x1b"}, {2100, "[?64;1;2c"}},
       {}},
      {"the colour and style after the device attributes, each split right after its ESC",
       {{100, "\x1b[?64c"},
        {200, "\x1b"},
        {350, "]12;rgb:1/2/3\x07"},
        {450, "\x1b"},
        {600, "P1$r2 q\x1b\\"}},
       {ReplyKind::kDeviceAttributes}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Arrival> script = c.script;
    script.push_back({script.back().at_ms + 100, "5"});
    WindowRun run(script);
    EXPECT_EQ(run.input.Read(), Char('5')) << "only the typed key";
    EXPECT_EQ(run.replies, c.replies);
  }
}

// While a missing answer may still come after the window closed, a lone ESC waits longer for
// its rest; an Esc typed by hand is still the key, that much later, and keys typed after it
// are the keys they were by their times. Once every answer has come, or the grace is over, the
// escape timeout is as ever.
TEST(KeyInputAnswers, AnEscTypedWhileAnAnswerMayStillComeIsTheKeyALittleLater) {
  struct Case {
    const char* name;
    std::vector<Arrival> script;
    std::vector<std::string> keys;
    int last_read_at_ms;  // when the last key is read
  };
  constexpr int kLate = kLateAnswerEscapeTimeoutMs;
  constexpr int kGraceEnd =
      static_cast<int>((AnswerWindow::kDeadline + AnswerWindow::kLateGrace).count());
  const Case cases[] = {
      {"Esc after the deadline, nothing answered", {{2500, "\x1b"}}, {"\x1b"}, 2500 + kLate},
      {"Esc, then 1 a while later (the menu's F1)",
       {{2500, "\x1b"}, {2800, "1"}},
       {"\x1b", "1"},
       2800},
      {"Esc, then 1 before the longer hold ends",
       {{2500, "\x1b"}, {2600, "1"}},
       {"\x1b", "1"},
       2600},
      {"Esc [ 1 2, 100 ms apart, after the deadline",
       {{2500, "\x1b"}, {2600, "["}, {2700, "1"}, {2800, "2"}},
       {"\x1b", "[", "1", "2"},
       2800},
      {"Esc after the device attributes alone",
       {{100, "\x1b[?64c"}, {500, "\x1b"}},
       {"\x1b"},
       500 + kLate},
      {"Esc once every answer has come",
       {{100, "\x1bP1$r2 q\x1b\\\x1b]12;rgb:1/2/3\x07\x1b[?64c"}, {500, "\x1b"}},
       {"\x1b"},
       500 + kEscapeTimeoutMs},
      {"Esc after the grace",
       {{kGraceEnd + 100, "\x1b"}},
       {"\x1b"},
       kGraceEnd + 100 + kEscapeTimeoutMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRun run(c.script);
    run.ExpectKeys(c.keys);
    EXPECT_EQ(run.Ms(), c.last_read_at_ms);
  }
}

// The window stays open for the device attributes a while after another answer came, so that a
// slow link's late DA answer is taken, not left; with nothing come back it closes at the
// deadline; a terminal that answered has its window closed at once.
TEST(KeyInputAnswers, TheEndWaitsForTheAnswersStillDue) {
  struct Case {
    const char* name;
    std::vector<Arrival> script;
    int end_at_ms;  // when the end's wait for the answers returns (a wait for the window's end
                    // ends a millisecond past it)
    std::vector<ReplyKind> replies;
  };
  const Case cases[] = {
      {"nothing comes back", {}, 2001, {}},
      {"every answer at once",
       {{30, "\x1bP1$r2 q\x1b\\\x1b[?64c"}},
       30,
       {ReplyKind::kCursorStyle, ReplyKind::kDeviceAttributes}},
      {"the style in time, the device attributes at 4 s",
       {{1500, "\x1bP1$r2 q\x1b\\"}, {4000, "\x1b[?64c"}},
       4000,
       {ReplyKind::kCursorStyle, ReplyKind::kDeviceAttributes}},
      {"the style in time, no device attributes ever",
       {{1500, "\x1bP1$r2 q\x1b\\"}},
       1501 + static_cast<int>(AnswerWindow::kAfterAnAnswer.count()),
       {ReplyKind::kCursorStyle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRun run(c.script);
    run.input.AwaitAnswers();
    EXPECT_EQ(run.Ms(), c.end_at_ms);
    EXPECT_EQ(run.replies, c.replies);
  }
}

// The discard drops every key typed, also while answers are expected: a lone ESC, ESC [, keys;
// only an answer's begun start stays, and its rest is taken.
TEST(KeyInputAnswers, TheDiscardKeepsOnlyAnAnswersStart) {
  for (const char* const typed : {"\x1b", "\x1b[", "ab\x1b", "\x1bO"}) {
    SCOPED_TRACE(typed);
    WindowRun run({{100, typed}, {200, "\x1b[?64c"}, {300, "5"}});
    run.clock.Advance(100);
    run.input.Discard();
    EXPECT_EQ(run.input.Read(), Char('5'));
    EXPECT_EQ(run.replies, std::vector<ReplyKind>{ReplyKind::kDeviceAttributes});
  }
  WindowRun begun({{100, "\x1bP1$"}, {200, "r2 q\x1b\\5"}});
  begun.clock.Advance(100);
  begun.input.Discard();
  EXPECT_EQ(begun.input.Read(), Char('5'));
  EXPECT_EQ(begun.replies, std::vector<ReplyKind>{ReplyKind::kCursorStyle});
  EXPECT_EQ(begun.intake.drops, 0) << "nothing unread dropped while answers may be among it";
}

// What was typed and not taken, in the order typed, for the end to give back: the keys after
// the last one taken, and those typed at the terminal while standard input is redirected; an
// answer's start is not among them.
TEST(KeyInputAnswers, WhatWasTypedAndNotTakenIsKeptForTheShell) {
  TestClock clock;
  ScriptedIntake intake(clock, {{0, "xls\r"}});
  KeyInput input(intake, clock);
  EXPECT_EQ(input.Read(), Char('x'));
  EXPECT_EQ(input.Untaken(), "ls\r");

  WindowRun redirected({{100, "ab\x1bP1$r2 q\x1b\\c"}, {200, "\x1b[?6"}});
  redirected.clock.Advance(100);
  redirected.input.TakeAnswersOnly();
  redirected.clock.Advance(100);
  redirected.input.TakeAnswersOnly();
  EXPECT_EQ(redirected.input.Untaken(), "abc");
  EXPECT_EQ(redirected.replies, std::vector<ReplyKind>{ReplyKind::kCursorStyle});
  // The end's wait for the answers: the keys typed meanwhile come after those set aside.
  WindowRun ending({{100, "ab"}, {200, "\x1b[?64cde"}});
  ending.clock.Advance(100);
  ending.input.TakeAnswersOnly();
  ending.input.AwaitAnswers();
  EXPECT_EQ(ending.input.Untaken(), "abde");
}

// Each step at its time since the start: bytes arrived (none: the terminal's wait ran out),
// then the bytes decoded unless `decoded` is false (a busy program that read before it decoded).
struct Step {
  int at_ms;
  std::string bytes;
  bool decoded = true;
};

struct Played {
  std::vector<Keystroke> keys;
  std::vector<ReplyKind> replies;
  std::vector<std::string> attributes;  // of the device attributes taken
  std::vector<std::string> colours;     // of the cursor colours taken
  int cursor_style = -1;
  int timeout_ms = 0;  // TimeoutMs() after the last step
};

// The answer window is opened at the start when `answers` is true.
Played Play(const std::vector<Step>& steps, bool answers) {
  TestClock clock;
  ScriptedIntake intake(clock, {});
  const InputClock::TimePoint start = clock.Now();
  AnswerWindow window;
  if (answers) window.Open(start);
  Played run;
  KeyInput input(intake, clock, &window, [&run](const Reply& reply) {
    run.replies.push_back(reply.kind);
    if (reply.kind == ReplyKind::kDeviceAttributes) run.attributes.emplace_back(reply.attributes);
    if (reply.kind == ReplyKind::kCursorStyle) run.cursor_style = reply.cursor_style;
    if (reply.kind == ReplyKind::kCursorColour) run.colours.emplace_back(reply.colour);
  });
  for (const Step& step : steps) {
    clock.Set(start + std::chrono::milliseconds(step.at_ms));
    input.AddBytes(step.bytes);
    if (step.decoded) input.Decode();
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
      {"after the device attributes, the ESC is a key again (held a little longer, as the "
       "other answers may still come)",
       {{100, "\033[?62c"}, {200, "\033"}, {200 + kLateAnswerEscapeTimeoutMs, ""}},
       {ReplyKind::kDeviceAttributes},
       {kEscape}},
      {"an answer after the deadline", {{2000, "\033P1$r2 q\033\\"}}, {}, {}},
      {"an answer that straddles the deadline: none of it typed, not taken",
       {{1900, "\033P1$r2 "}, {2100, "q7"}, {2125, ""}},
       {},
       {Char('7')}},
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
  // A DEL that the line put inside an answer is no part of it.
  const Played del = Play({{100, "\033[?6\1772;22c"}}, true);
  EXPECT_EQ(del.attributes, std::vector<std::string>{"?62;22"});
  const Played colour = Play({{100, "\033]12;rgb:1\177/2/3\007"}}, true);
  EXPECT_EQ(colour.colours, std::vector<std::string>{"rgb:1/2/3"});
}

// Once the keyboard has gone, no byte follows: what is held is resolved at once.
TEST(KeyInput, TheEndOfTheInputResolvesWhatIsHeld) {
  TestClock clock;
  ScriptedIntake intake(clock, {});
  AnswerWindow window;
  window.Open(clock.Now());
  int replies = 0;
  KeyInput input(intake, clock, &window, [&replies](const Reply&) { ++replies; });
  input.AddBytes("5\033");
  input.Decode();
  EXPECT_EQ(input.TakeKeystroke(), Char('5'));
  EXPECT_EQ(input.TakeKeystroke(), std::nullopt) << "the ESC may begin an answer";
  input.EndInput();
  input.Decode();
  EXPECT_EQ(input.TakeKeystroke(), kEscape);
  EXPECT_EQ(input.TimeoutMs(), -1);
  EXPECT_EQ(replies, 0);
}

}  // namespace
}  // namespace talvexor::platform
