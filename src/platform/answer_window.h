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
  /// After the window has closed with an answer missing (a multiplexer that gave the Primary
  /// DA answer itself before the terminal's own answers, a link slower than the deadline), the
  /// missing answers may still be on their way this long: the key pipeline then holds what may
  /// begin one (a lone ESC) a little longer before taking it as a key, so that an answer split
  /// right after its ESC is not typed.
  static constexpr std::chrono::milliseconds kLateGrace{3000};

  /// The queries have been written.
  void Open(Clock::time_point now) {
    open_ = true;
    opened_ = true;
    answered_ = 0;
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
    answered_ |= Bit(reply.kind);
    if (reply.kind == ReplyKind::kDeviceAttributes) {
      open_ = false;
      closes_at_ = now;
    } else {
      closes_at_ = std::max(closes_at_, now + kAfterAnAnswer);
    }
    return true;
  }
  /// Whether an answer may still come: while the window is open, and for kLateGrace after it
  /// closed while any of the three answers had not come.
  bool MayStillAnswer(Clock::time_point now) const {
    if (Expecting(now)) return true;
    const unsigned all = Bit(ReplyKind::kDeviceAttributes) | Bit(ReplyKind::kCursorStyle) |
                         Bit(ReplyKind::kCursorColour);
    return opened_ && answered_ != all && now < closes_at_ + kLateGrace;
  }

 private:
  static constexpr unsigned Bit(ReplyKind kind) { return 1U << static_cast<unsigned>(kind); }

  bool open_ = false;
  bool opened_ = false;
  unsigned answered_ = 0;  // the kinds of answer taken, as Bit()s
  Clock::time_point opened_at_{};
  Clock::time_point closes_at_{};
};

}  // namespace talvexor::platform
