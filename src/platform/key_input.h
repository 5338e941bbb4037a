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
  /// Drops every keystroke waiting and every byte that may still become one; while answers are
  /// expected, the bytes that may be an answer stay.
  void Discard();
  /// While answers are expected: waits for them until the answer window closes or the
  /// keyboard goes. The keys that come meanwhile wait to be taken.
  void AwaitAnswers();
  /// Takes what has arrived for the answers in it only: the keys among it are dropped.
  void TakeAnswersOnly();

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
  void DecodeHeld(Resolve resolve);
  bool EscapeTimedOut(TimePoint now) const;
  bool AnswersExpected(TimePoint now) const {
    return answers_ != nullptr && answers_->Expecting(now);
  }

  KeyIntake& intake_;
  const InputClock& clock_;
  AnswerWindow* answers_;
  ReplyTaker take_;
  KeyDecoderOptions options_;
  std::string pending_;  // bytes arrived but not yet decoded
  bool held_ = false;    // pending_ starts with an answer that waits for its rest
  bool ended_ = false;
  TimePoint last_byte_time_{};
  std::deque<Keystroke> keystrokes_;
};

}  // namespace talvexor::platform
