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
  // A lone ESC held past the escape timeout for a late answer is marked so by the Decode, to
  // be replayed by its time should what joins it be no answer.
  if (!pending_.empty() && EscapeTimedOut(now)) Decode();
  Append(bytes, now);
}

void KeyInput::Append(std::string_view bytes, TimePoint at) {
  pending_.append(bytes);
  arrivals_.push_back({bytes.size(), at});
  last_byte_time_ = at;
}

void KeyInput::ErasePending(size_t position, size_t count) {
  pending_.erase(position, count);
  // The arrivals' sizes follow: the bytes erased are taken from the arrivals they came in.
  size_t start = 0;
  for (auto it = arrivals_.begin(); it != arrivals_.end() && count > 0;) {
    const size_t end = start + it->size;
    if (end <= position) {
      start = end;
      ++it;
      continue;
    }
    const size_t from = std::max(start, position);
    const size_t taken = std::min(end - from, count);
    it->size -= taken;
    count -= taken;
    if (it->size == 0) {
      it = arrivals_.erase(it);
    } else {
      start += it->size;
      ++it;
    }
  }
  if (pending_.empty()) {
    arrivals_.clear();
    held_for_answers_ = false;
  }
}

void KeyInput::AddKeystroke(Keystroke keystroke) {
  Decode();
  keystrokes_.push_back({keystroke, {}});
}

void KeyInput::AddBreak() {
  // After the keys typed before it: an unfinished sequence is resolved as its timeout would.
  DecodeHeld(Resolve::kNow);
  keystrokes_.push_back({kCtrlBreak, {}});
}

void KeyInput::EndInput() {
  ended_ = true;
}

int KeyInput::TimeoutMs() const {
  if (pending_.empty()) return -1;
  const TimePoint now = clock_.Now();
  // What is held waits for its rest as long as answers are expected; an answer that has begun
  // beyond doubt, once they no longer are, for as long as its rest takes.
  if (held_) return AnswersExpected(now) ? answers_->LeftMs(now) : -1;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_byte_time_);
  const long long left = HoldMs(now) - waited.count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool KeyInput::EscapeTimedOut(TimePoint now) const {
  return now - last_byte_time_ >= std::chrono::milliseconds(kEscapeTimeoutMs);
}

bool KeyInput::MayBeLateAnswer(TimePoint now) const {
  return answers_ != nullptr && !AnswersExpected(now) && answers_->MayStillAnswer(now) &&
         AnswerBegunAt(pending_) == AnswerBegun::kMaybe;
}

int KeyInput::HoldMs(TimePoint now) const {
  return MayBeLateAnswer(now) ? kLateAnswerEscapeTimeoutMs : kEscapeTimeoutMs;
}

bool KeyInput::HoldTimedOut(TimePoint now) const {
  return now - last_byte_time_ >= std::chrono::milliseconds(HoldMs(now));
}

void KeyInput::Decode() {
  DecodeHeld(ended_ ? Resolve::kNow : Resolve::kByTime);
}

void KeyInput::DecodeHeld(Resolve resolve) {
  held_ = false;
  const TimePoint now = clock_.Now();
  if (resolve == Resolve::kNow) {
    // No byte follows, or a break does: everything is resolved, and no answer is held.
    DecodeRun(now, true, false);
    if (ended_) ErasePending(0, pending_.size());
    return;
  }
  const bool window = AnswersExpected(now);
  // Bytes held while an answer might begin, that now are none (or can no longer be one that
  // is expected, nor one still on its way): decoded by the times they came, as if no answer
  // had been expected.
  const AnswerBegun begun = AnswerBegunAt(pending_);
  const bool late = MayBeLateAnswer(now) && !HoldTimedOut(now);
  if (held_for_answers_ && begun != AnswerBegun::kYes &&
      (begun == AnswerBegun::kNo || !(window || late))) {
    Replay();
  }
  const bool timed_out = HoldTimedOut(now);
  if (DecodeRun(now, timed_out, window)) {
    held_ = timed_out;
    // Held past the escape timeout, as an answer may begin, or one still come late.
    if ((timed_out && window) || (!timed_out && EscapeTimedOut(now))) held_for_answers_ = true;
    // Held past the timeout, yet no answer after all: by their times at once.
    if (held_for_answers_ && AnswerBegunAt(pending_) == AnswerBegun::kNo) {
      Replay();
      held_ = DecodeRun(now, timed_out, window) && timed_out;
    }
  }
}

void KeyInput::Replay() {
  std::string bytes;
  bytes.swap(pending_);
  std::deque<Arrival> arrivals;
  arrivals.swap(arrivals_);
  held_for_answers_ = false;
  size_t position = 0;
  for (const Arrival& arrival : arrivals) {
    if (!pending_.empty() && EscapeTimedOut(arrival.at)) DecodeRun(arrival.at, true, false);
    Append(std::string_view(bytes).substr(position, arrival.size), arrival.at);
    position += arrival.size;
  }
}

bool KeyInput::DecodeRun(TimePoint now, bool timed_out, bool answers_expected) {
  // The bytes decoded are dropped from the front once, at the end: a paste costs time in
  // proportion to its length, not to its length times what is still held.
  size_t start = 0;
  bool more = false;
  while (start < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(start);
    // A string that cannot begin an answer is decoded as if none were expected.
    options_.answers_expected = answers_expected && AnswerBegunAt(rest) != AnswerBegun::kNo;
    const Decoded decoded = DecodeKey(rest, timed_out, options_);
    if (decoded.status == DecodeStatus::kNeedMore) {
      more = true;
      break;
    }
    const size_t length = std::max<size_t>(1, std::min(decoded.length, rest.size()));
    // Answers count only while they are expected: one typed by hand, or one that comes after
    // the deadline, is dropped like any other report.
    if (decoded.status == DecodeStatus::kReply && answers_ != nullptr &&
        answers_->Take(decoded.reply, now) && take_) {
      // A DEL that the line put inside an answer is no part of it.
      Reply reply = decoded.reply;
      const std::string attributes = WithoutDel(reply.attributes);
      const std::string colour = WithoutDel(reply.colour);
      reply.attributes = attributes;
      reply.colour = colour;
      take_(reply);
    }
    if (decoded.status == DecodeStatus::kKeystroke) {
      keystrokes_.push_back({decoded.keystroke, std::string(rest.substr(0, length))});
    }
    const size_t kept = std::min(decoded.kept, length - 1);
    if (kept == 0) {
      start += length;
    } else {
      ErasePending(start + kept, length - kept);
    }
  }
  ErasePending(0, start);
  return more;
}

std::optional<Keystroke> KeyInput::TakeKeystroke() {
  if (keystrokes_.empty()) return std::nullopt;
  const Keystroke keystroke = keystrokes_.front().keystroke;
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
  // Of the bytes not yet decoded only an answer's start stays: a key's start (an ESC, ESC [)
  // goes with the keys, though an answer may still begin so.
  if (AnswerBegunAt(pending_) != AnswerBegun::kYes) {
    ErasePending(0, pending_.size());
    held_ = false;
  }
  // What the system holds unread goes too, unless answers may be among it.
  if (!AnswersExpected(clock_.Now()) && pending_.empty()) intake_.DropUntaken();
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
  // Typed at the terminal, which is not the program's input: kept for the shell.
  for (const Waiting& waiting : keystrokes_) set_aside_ += waiting.bytes;
  keystrokes_.clear();
}

std::string KeyInput::Untaken() const {
  std::string bytes = set_aside_;
  for (const Waiting& waiting : keystrokes_) bytes += waiting.bytes;
  if (AnswerBegunAt(pending_) != AnswerBegun::kYes) bytes += pending_;
  return bytes;
}

}  // namespace talvexor::platform
