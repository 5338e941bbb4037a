// The keys and answers that come from the terminal, between its reads and the keystrokes the
// program takes: the bytes read and not yet decoded, the escape timeout of a sequence not yet
// finished, an answer held for its rest while answers are expected, and the keystrokes decoded
// and not yet taken. Pure: the terminal reads the bytes, the clock is given.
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

class KeyInput {
 public:
  using Clock = std::chrono::steady_clock;
  using NowFunction = Clock::time_point (*)();
  /// Takes an answer that came while answers were expected (its views are valid during the
  /// call only).
  using ReplyTaker = std::function<void(const Reply&)>;

  /// `answers` says when answers are expected, and is told of each one taken.
  KeyInput(NowFunction now, AnswerWindow& answers, ReplyTaker take)
      : now_(now), answers_(answers), take_(std::move(take)) {}

  KeyDecoderOptions& options() { return options_; }

  /// Bytes read now. What was held past its timeout (or past the answers' deadline) is
  /// resolved first: bytes that come later do not join it.
  void Add(std::string_view bytes);
  /// Turns the bytes read so far into keystrokes and answers, resolving a lone ESC once it has
  /// waited long enough. `input_ended`: no byte follows (the keyboard has gone), so every
  /// unfinished sequence is resolved at once and no answer is held.
  void Decode(bool input_ended);
  /// Milliseconds until the bytes held must be decoded again, or -1 when none are held.
  int TimeoutMs() const;

  bool has_keystroke() const { return !keystrokes_.empty(); }
  /// The first keystroke decoded and not yet taken.
  std::optional<Keystroke> TakeKeystroke();
  void DropKeystrokes() { keystrokes_.clear(); }
  /// Drops the bytes not yet decoded as well.
  void DropBytes() { pending_.clear(); }

 private:
  bool EscapeTimedOut(Clock::time_point now) const;

  NowFunction now_;
  AnswerWindow& answers_;
  ReplyTaker take_;
  KeyDecoderOptions options_;
  std::string pending_;  // bytes read but not yet decoded
  bool held_ = false;    // pending_ starts with an answer that waits for its rest
  Clock::time_point last_byte_time_{};
  std::deque<Keystroke> keystrokes_;
};

}  // namespace talvexor::platform
