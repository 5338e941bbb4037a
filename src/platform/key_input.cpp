#include "platform/key_input.h"

#include <algorithm>

namespace talvexor::platform {

void KeyInput::Add(std::string_view bytes) {
  if (!pending_.empty() && EscapeTimedOut(now_())) Decode(false);
  pending_.append(bytes);
  last_byte_time_ = now_();
}

int KeyInput::TimeoutMs() const {
  if (pending_.empty()) return -1;
  // An answer that has begun waits for its rest as long as answers are expected.
  if (held_) return answers_.LeftMs(now_());
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(now_() - last_byte_time_);
  const long long left = kEscapeTimeoutMs - waited.count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool KeyInput::EscapeTimedOut(Clock::time_point now) const {
  return now - last_byte_time_ >= std::chrono::milliseconds(kEscapeTimeoutMs);
}

void KeyInput::Decode(bool input_ended) {
  held_ = false;
  while (!pending_.empty()) {
    const Clock::time_point now = now_();
    options_.answers_expected = answers_.Expecting(now) && !input_ended;
    const bool timed_out = EscapeTimedOut(now) || input_ended;
    const Decoded decoded = DecodeKey(pending_, timed_out, options_);
    if (decoded.status == DecodeStatus::kNeedMore) {
      held_ = timed_out;
      return;
    }
    const size_t length = std::max<size_t>(1, std::min(decoded.length, pending_.size()));
    // Answers count only while they are expected: one typed by hand, or one that comes after
    // the deadline, is dropped like any other report.
    if (decoded.status == DecodeStatus::kReply && answers_.Take(decoded.reply, now)) {
      // A DEL that the line put inside the device attributes is no part of them.
      Reply reply = decoded.reply;
      std::string attributes(reply.attributes);
      attributes.erase(std::remove(attributes.begin(), attributes.end(), '\x7f'), attributes.end());
      reply.attributes = attributes;
      take_(reply);
    }
    const size_t kept = std::min(decoded.kept, length - 1);
    pending_.erase(kept, length - kept);
    if (decoded.status == DecodeStatus::kKeystroke) keystrokes_.push_back(decoded.keystroke);
  }
}

std::optional<Keystroke> KeyInput::TakeKeystroke() {
  if (keystrokes_.empty()) return std::nullopt;
  const Keystroke keystroke = keystrokes_.front();
  keystrokes_.pop_front();
  return keystroke;
}

}  // namespace talvexor::platform
