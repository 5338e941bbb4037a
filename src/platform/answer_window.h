// When the terminal's answers to the start-up queries are expected: from the queries until the
// Primary DA answer, which terminals send after the others, or until a deadline for a terminal
// that never sends it. Within the window the decoder holds an answer that has begun until it
// ends, and the answers are taken; outside it, bytes are keys, and a string that looks like an
// answer (typed by hand, or late) is dropped without being taken.
#pragma once

#include <algorithm>
#include <chrono>

#include "platform/terminal_answers.h"

namespace talvexor::platform {

class AnswerWindow {
 public:
  using Clock = std::chrono::steady_clock;
  /// Long enough for the answers to cross a slow link (a round trip over a congested ssh
  /// connection, a line of 1200 baud: the answers are about 80 bytes), short enough that a
  /// terminal that answers nothing delays the end by no more.
  static constexpr std::chrono::milliseconds kDeadline{2000};
  /// Once an answer has come, the terminal answers: the Primary DA answer follows the others,
  /// and is waited for this much longer after the last answer taken, past the deadline, for a
  /// link slow enough to spread the answers out.
  static constexpr std::chrono::milliseconds kAfterAnAnswer{3000};

  /// The queries have been written.
  void Open(Clock::time_point now) {
    open_ = true;
    opened_at_ = now;
    closes_at_ = now + kDeadline;
  }
  bool Expecting(Clock::time_point now) const { return open_ && now < closes_at_; }
  /// Milliseconds until the deadline (0 once it has passed or the window has closed).
  int LeftMs(Clock::time_point now) const {
    if (!Expecting(now)) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(closes_at_ - now);
    return static_cast<int>(left.count()) + 1;
  }
  /// Whether an answer that arrived now is taken; the Primary DA answer closes the window, any
  /// other keeps it open for the DA answer a while longer.
  bool Take(const Reply& reply, Clock::time_point now) {
    if (!Expecting(now)) return false;
    if (reply.kind == ReplyKind::kDeviceAttributes) {
      open_ = false;
    } else {
      closes_at_ = std::max(closes_at_, now + kAfterAnAnswer);
    }
    return true;
  }

 private:
  bool open_ = false;
  Clock::time_point opened_at_{};
  Clock::time_point closes_at_{};
};

}  // namespace talvexor::platform
