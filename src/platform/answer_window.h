// When the terminal's answers to the start-up queries are expected: from the queries until the
// Primary DA answer, which terminals send after the others, or until a deadline for a terminal
// that never sends it. Within the window the decoder holds an answer that has begun until it
// ends, and the answers are taken; outside it, bytes are keys, and a string that looks like an
// answer (typed by hand, or late) is dropped without being taken.
#pragma once

#include <chrono>

#include "platform/key_decoder.h"

namespace talvexor::platform {

class AnswerWindow {
 public:
  using Clock = std::chrono::steady_clock;
  /// Long enough for the answers to cross a slow link (a round trip over a congested ssh
  /// connection, a line of 1200 baud: the answers are about 80 bytes), short enough that a
  /// terminal that answers nothing delays the end by no more.
  static constexpr std::chrono::milliseconds kDeadline{2000};

  /// The queries have been written.
  void Open(Clock::time_point now) {
    open_ = true;
    opened_at_ = now;
  }
  bool Expecting(Clock::time_point now) const { return open_ && now - opened_at_ < kDeadline; }
  /// Milliseconds until the deadline (0 once it has passed or the window has closed).
  int LeftMs(Clock::time_point now) const {
    if (!Expecting(now)) return 0;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(opened_at_ + kDeadline - now);
    return static_cast<int>(left.count()) + 1;
  }
  /// Whether an answer that arrived now is taken; the Primary DA answer closes the window.
  bool Take(const Reply& reply, Clock::time_point now) {
    if (!Expecting(now)) return false;
    if (reply.kind == ReplyKind::kDeviceAttributes) open_ = false;
    return true;
  }

 private:
  bool open_ = false;
  Clock::time_point opened_at_{};
};

}  // namespace talvexor::platform
