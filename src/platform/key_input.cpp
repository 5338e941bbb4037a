#include "platform/key_input.h"

#include <algorithm>

namespace talvexor::platform {

namespace {

class SteadyClock final : public InputClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const InputClock& InputClock::Steady() {
  static const SteadyClock clock;
  return clock;
}

void KeyInput::AddBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  const TimePoint now = clock_.Now();
  if (!pending_.empty() && EscapeTimedOut(now)) Decode();
  pending_.append(bytes);
  last_byte_time_ = now;
}

void KeyInput::AddKeystroke(Keystroke keystroke) {
  Decode();
  keystrokes_.push_back(keystroke);
}

void KeyInput::AddBreak() {
  // After the keys typed before it: an unfinished sequence is resolved as its timeout would.
  DecodeHeld(Resolve::kNow);
  keystrokes_.push_back(kCtrlBreak);
}

void KeyInput::EndInput() {
  ended_ = true;
}

int KeyInput::TimeoutMs() const {
  if (pending_.empty()) return -1;
  const TimePoint now = clock_.Now();
  // An answer that has begun waits for its rest as long as answers are expected.
  if (held_) return answers_ != nullptr ? answers_->LeftMs(now) : 0;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_byte_time_);
  const long long left = kEscapeTimeoutMs - waited.count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool KeyInput::EscapeTimedOut(TimePoint now) const {
  return now - last_byte_time_ >= std::chrono::milliseconds(kEscapeTimeoutMs);
}

void KeyInput::Decode() {
  DecodeHeld(ended_ ? Resolve::kNow : Resolve::kByTime);
}

void KeyInput::DecodeHeld(Resolve resolve) {
  held_ = false;
  const bool now_all = resolve == Resolve::kNow;
  // The bytes decoded are dropped from the front once, at the end: a paste costs time in
  // proportion to its length, not to its length times what is still held.
  size_t start = 0;
  while (start < pending_.size()) {
    const TimePoint now = clock_.Now();
    options_.answers_expected = AnswersExpected(now) && !now_all;
    const bool timed_out = EscapeTimedOut(now) || now_all;
    const std::string_view rest = std::string_view(pending_).substr(start);
    const Decoded decoded = DecodeKey(rest, timed_out, options_);
    if (decoded.status == DecodeStatus::kNeedMore) {
      held_ = timed_out;
      break;
    }
    const size_t length = std::max<size_t>(1, std::min(decoded.length, rest.size()));
    // Answers count only while they are expected: one typed by hand, or one that comes after
    // the deadline, is dropped like any other report.
    if (decoded.status == DecodeStatus::kReply && answers_ != nullptr &&
        answers_->Take(decoded.reply, now) && take_) {
      // A DEL that the line put inside the device attributes is no part of them.
      Reply reply = decoded.reply;
      std::string attributes(reply.attributes);
      attributes.erase(std::remove(attributes.begin(), attributes.end(), '\x7f'), attributes.end());
      reply.attributes = attributes;
      take_(reply);
    }
    const size_t kept = std::min(decoded.kept, length - 1);
    if (kept == 0) {
      start += length;
    } else {
      pending_.erase(start + kept, length - kept);
    }
    if (decoded.status == DecodeStatus::kKeystroke) keystrokes_.push_back(decoded.keystroke);
  }
  pending_.erase(0, start);
}

std::optional<Keystroke> KeyInput::TakeKeystroke() {
  if (keystrokes_.empty()) return std::nullopt;
  const Keystroke keystroke = keystrokes_.front();
  keystrokes_.pop_front();
  return keystroke;
}

bool KeyInput::Poll() {
  if (keystrokes_.empty()) {
    intake_.Take(*this);
    Decode();
  }
  return !keystrokes_.empty() || ended_;
}

std::optional<Keystroke> KeyInput::Read() {
  for (;;) {
    if (keystrokes_.empty()) intake_.Take(*this);
    Decode();
    if (!keystrokes_.empty() || ended_) return TakeKeystroke();
    intake_.BeforeWait();
    intake_.Wait(TimeoutMs());
  }
}

void KeyInput::Await() {
  if (keystrokes_.empty()) intake_.Take(*this);
  Decode();
  if (!keystrokes_.empty() || ended_) return;
  intake_.BeforeWait();
  intake_.Wait(TimeoutMs());
  intake_.Take(*this);
  Decode();
}

void KeyInput::Discard() {
  // The terminal's answers among the bytes waiting are taken in: only keystrokes go.
  intake_.Take(*this);
  Decode();
  keystrokes_.clear();
  // While answers may still come, what is not yet decoded stays: it may be one of them.
  if (AnswersExpected(clock_.Now())) return;
  intake_.DropUntaken();
  pending_.clear();
  held_ = false;
}

void KeyInput::AwaitAnswers() {
  for (;;) {
    Decode();
    const int left = answers_ != nullptr ? answers_->LeftMs(clock_.Now()) : 0;
    if (left == 0 || ended_) return;
    const int pending = TimeoutMs();
    intake_.Wait(pending >= 0 ? std::min(pending, left) : left);
    intake_.Take(*this);
  }
}

void KeyInput::TakeAnswersOnly() {
  intake_.Take(*this);
  Decode();
  keystrokes_.clear();  // typed at the terminal, which is not the program's input
}

}  // namespace talvexor::platform
