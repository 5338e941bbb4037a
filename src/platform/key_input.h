// The one key pipeline of every terminal: between what the platform's keyboard delivers and the
// keystrokes the program takes. It holds the bytes arrived and not yet decoded, resolves a lone
// ESC at the escape timeout, holds an answer of the terminal that has begun while answers are
// expected, keeps the keystrokes decoded and not yet taken, and puts a break after the keys
// that came before it. The four ways the program takes keys (the poll, the wait for a key, the
// wait for input, the discard) and the wait for the answers at the end are written here once;
// each platform gives only its intake (KeyIntake) and a clock (InputClock).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/keystroke.h"
#include "platform/answer_window.h"
#include "platform/key_decoder.h"

namespace talvexor::platform {

/// The time, as the pipeline reads it for the escape timeout and the answers' window. The
/// system's steady clock in the program; a clock of their own in the tests.
class InputClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~InputClock() = default;
  virtual TimePoint Now() const = 0;
  /// std::chrono::steady_clock.
  static const InputClock& Steady();
};

class KeyInput;

/// How long a lone ESC (or another start of an answer, ESC [, ESC ] 1 ...) waits for its rest
/// before it is a key while a missing answer may still come after the answers' window closed
/// (AnswerWindow::MayStillAnswer): an answer split right after its ESC then joins it and is
/// dropped, never typed as Escape and text. Otherwise the escape timeout (kEscapeTimeoutMs).
inline constexpr int kLateAnswerEscapeTimeoutMs = 200;

/// What one platform gives the pipeline: its keyboard, as two operations.
///
/// Take(input): hands over, without waiting, whatever has arrived since the last call, in the
/// order it arrived, by calling on `input`:
///   - AddBytes(bytes): bytes that a terminal sent for its keys (and its answers). A terminal
///     that sends bytes (POSIX, the web page) hands them in as read; the pipeline decodes.
///   - AddKeystroke(keystroke): a keystroke that the platform decoded itself (a console that
///     reports key events, as Windows does).
///   - AddBreak(): Ctrl+Break, which sends no bytes; it comes after every key handed in before.
///   - EndInput(): the keyboard has gone (the terminal closed, an error no read gets past);
///     called once, after the last of its input.
/// Take may also do the platform's own business that cannot wait (a resize seen, output the
/// terminal takes again).
///
/// Wait(timeout_ms): returns once input may have arrived, after `timeout_ms` milliseconds at
/// most (-1: without limit, 0: at once), or earlier when woken for the platform's own business
/// (a signal, a resize, the terminal taking bytes): the pipeline calls Take after every Wait
/// and decides again, so a wake-up that brought nothing costs nothing but the turn. Wait must
/// not block past its timeout when nothing arrives: the escape timeout depends on it.
///
/// BeforeWait(): called before each wait for a key (not before the wait for the answers at the
/// end): the platform writes out what it has collected, as someone may be about to type.
///
/// DropUntaken(): the discard drops what the system holds typed and not yet taken (POSIX:
/// tcflush); by default nothing.
class KeyIntake {
 public:
  virtual ~KeyIntake() = default;
  virtual void Take(KeyInput& input) = 0;
  virtual void Wait(int timeout_ms) = 0;
  virtual void BeforeWait() {}
  virtual void DropUntaken() {}
};

class KeyInput {
 public:
  using TimePoint = InputClock::TimePoint;
  /// Takes an answer that came while answers were expected (its views are valid during the
  /// call only).
  using ReplyTaker = std::function<void(const Reply&)>;

  /// `answers`, when given, says when the terminal's answers are expected and is told of each
  /// one taken, which then goes to `take`; without it every byte is a key.
  KeyInput(KeyIntake& intake, const InputClock& clock, AnswerWindow* answers = nullptr,
           ReplyTaker take = {})
      : intake_(intake), clock_(clock), answers_(answers), take_(std::move(take)) {}

  KeyDecoderOptions& options() { return options_; }

  // What the intake hands in (see KeyIntake).
  /// Bytes arrived now. What was held past its timeout (or past the answers' deadline) is
  /// resolved first: bytes that come later do not join it.
  void AddBytes(std::string_view bytes);
  void AddKeystroke(Keystroke keystroke);
  void AddBreak();
  void EndInput();
  /// Whether the keyboard has gone: once the keystrokes waiting are taken, none follows.
  bool ended() const { return ended_; }

  // The ways the program takes keys.
  /// True when a keystroke can be taken at once, or the keyboard has gone (the read that
  /// follows then ends the run). Takes what has arrived, without waiting.
  bool Poll();
  /// The next keystroke, waiting for one; empty once the keyboard has gone.
  std::optional<Keystroke> Read();
  /// Waits once, until a keystroke may be waiting (the intake's Wait, for as long as the bytes
  /// held allow), and takes what came.
  void Await();
  /// Drops every keystroke waiting and every byte that may still become one (also while
  /// answers are expected: only the bytes that have begun an answer beyond doubt stay), so
  /// that what follows waits for a key typed after it.
  void Discard();
  /// While answers are expected: waits for them until the answer window closes or the
  /// keyboard goes. The keys that come meanwhile wait to be taken.
  void AwaitAnswers();
  /// Takes what has arrived for the answers in it only: the keys among it are not the
  /// program's (standard input is), and are kept for Untaken.
  void TakeAnswersOnly();
  /// The bytes of what was typed and not taken: the keys set aside by TakeAnswersOnly, the
  /// keystrokes waiting, the bytes not yet decoded (unless they have begun an answer), in the
  /// order they came; for the end to give back to the terminal's input, for the shell.
  std::string Untaken() const;

  // The parts of the above, for the terminals' own loops and the tests.
  /// Turns the bytes arrived so far into keystrokes and answers, resolving a lone ESC once it
  /// has waited long enough; once the input has ended, every unfinished sequence at once.
  void Decode();
  /// Milliseconds until the bytes held must be decoded again, or -1 when none are held.
  int TimeoutMs() const;
  bool has_keystroke() const { return !keystrokes_.empty(); }
  /// The first keystroke decoded and not yet taken.
  std::optional<Keystroke> TakeKeystroke();

 private:
  enum class Resolve { kByTime, kNow };
  /// A keystroke decoded and not yet taken, with the bytes it came as (none when the intake
  /// handed in the keystroke itself).
  struct Waiting {
    Keystroke keystroke;
    std::string bytes;
  };
  /// The bytes of one arrival not yet decoded, and when they came.
  struct Arrival {
    size_t size;
    TimePoint at;
  };

  void DecodeHeld(Resolve resolve);
  /// Decodes as of `now` until the bytes left need more: true when some are left.
  bool DecodeRun(TimePoint now, bool timed_out, bool answers_expected);
  /// Decodes the bytes held for the answers once they are no answer: by the times they came,
  /// as they would have been decoded had no answer been expected.
  void Replay();
  void Append(std::string_view bytes, TimePoint at);
  void ErasePending(size_t position, size_t count);
  bool EscapeTimedOut(TimePoint now) const;
  /// Whether what is held may be the start of an answer still on its way after the window.
  bool MayBeLateAnswer(TimePoint now) const;
  /// How long the bytes held wait for their rest: the escape timeout, longer while
  /// MayBeLateAnswer.
  int HoldMs(TimePoint now) const;
  bool HoldTimedOut(TimePoint now) const;
  bool AnswersExpected(TimePoint now) const {
    return answers_ != nullptr && answers_->Expecting(now);
  }

  KeyIntake& intake_;
  const InputClock& clock_;
  AnswerWindow* answers_;
  ReplyTaker take_;
  KeyDecoderOptions options_;
  std::string pending_;            // bytes arrived but not yet decoded
  std::deque<Arrival> arrivals_;   // pending_'s arrivals, in order
  bool held_ = false;              // pending_ starts with an answer that waits for its rest
  bool held_for_answers_ = false;  // pending_ waited past its timeout as an answer may begin
  bool ended_ = false;
  TimePoint last_byte_time_{};
  std::deque<Waiting> keystrokes_;
  std::string set_aside_;  // keys typed at the terminal while standard input is redirected
};

}  // namespace talvexor::platform
