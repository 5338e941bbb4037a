// Arbitrary terminal input into the key decoder, fed as the terminal feeds it: the bytes arrive
// in reads of any size, each read is decoded until the decoder needs more, and now and then the
// escape timeout passes. Every step consumes at least one byte and no more than there is, "need
// more" comes only before the timeout or for an answer begun beyond doubt, the bytes held back
// stay below the sequence limit (an answer's below the answer limit), and a result given on the
// bytes read so far is the one that the whole input gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace {

using talvexor::platform::AnswerBegun;
using talvexor::platform::AnswerBegunAt;
using talvexor::platform::Decoded;
using talvexor::platform::DecodeKey;
using talvexor::platform::DecodeStatus;
using talvexor::platform::KeyDecoderOptions;
using talvexor::platform::kMaxAnswerLength;
using talvexor::platform::kMaxSequenceLength;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Same(const Decoded& a, const Decoded& b) {
  return a.status == b.status && a.length == b.length &&
         (a.status != DecodeStatus::kKeystroke || a.keystroke == b.keystroke) &&
         (a.status != DecodeStatus::kReply ||
          (a.reply.kind == b.reply.kind && a.reply.cursor_style == b.reply.cursor_style &&
           a.reply.colour == b.reply.colour));
}

// Decodes from `position` up to `received` bytes of `all`; returns the new position.
size_t Drain(std::string_view all, size_t position, size_t received, bool timed_out,
             const KeyDecoderOptions& options) {
  while (position < received) {
    const std::string_view pending = all.substr(position, received - position);
    const Decoded d = DecodeKey(pending, timed_out, options);
    if (d.status == DecodeStatus::kNeedMore) {
      const bool answer = AnswerBegunAt(pending) == AnswerBegun::kYes;
      Check(!timed_out || answer);
      Check(d.length == 0);
      Check(pending.size() < (answer ? kMaxAnswerLength : kMaxSequenceLength));
      return position;
    }
    Check(d.length >= 1);
    Check(d.length <= pending.size());
    // A colour named in an answer lies inside the answer.
    if (d.status == DecodeStatus::kReply && !d.reply.colour.empty()) {
      Check(d.reply.colour.data() >= pending.data() &&
            d.reply.colour.data() + d.reply.colour.size() <= pending.data() + d.length);
    }
    if (!timed_out) {
      // Bytes that arrive later never change a result already given.
      Check(Same(d, DecodeKey(all.substr(position), false, options)));
    }
    position += d.length;
  }
  return position;
}

// While answers are expected: decodes what is pending, as the terminal does, the kept bytes of
// an overlong answer staying in front. An answer may be held through the timeout, but never
// beyond kMaxAnswerLength bytes.
void DrainExpecting(std::string& pending, bool timed_out, const KeyDecoderOptions& options) {
  while (!pending.empty()) {
    const Decoded d = DecodeKey(pending, timed_out, options);
    if (d.status == DecodeStatus::kNeedMore) {
      Check(d.length == 0);
      Check(pending.size() < kMaxAnswerLength);
      return;
    }
    Check(d.length >= 1);
    Check(d.length <= pending.size());
    Check(d.kept < d.length);
    if (d.status == DecodeStatus::kReply && !d.reply.colour.empty()) {
      Check(d.reply.colour.data() >= pending.data() &&
            d.reply.colour.data() + d.reply.colour.size() <= pending.data() + d.length);
    }
    pending.erase(d.kept, d.length - d.kept);
  }
}

}  // namespace

// The first byte chooses the options (bit 3: answers expected); then each record is a control byte
// (the read's length in its low five bits, and in its top bit whether the timeout passes after the
// read) and the read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KeyDecoderOptions options;
  options.utf8 = (data[0] & 1) == 0;
  constexpr uint8_t kErase[] = {0x7F, 0x08, 0x00, 0x15};
  options.erase = kErase[(data[0] >> 1) & 3];

  std::string all;
  struct Read {
    size_t end;
    bool timeout_after;
  };
  std::vector<Read> reads;
  for (size_t i = 1; i < size;) {
    const uint8_t control = data[i++];
    const size_t length = std::min<size_t>(control & 0x1F, size - i);
    all.append(reinterpret_cast<const char*>(data + i), length);
    i += length;
    reads.push_back({all.size(), (control & 0x80) != 0});
  }

  if ((data[0] & 8) != 0) {
    // Answers expected for the first half of the reads, then no longer: whatever is held is
    // resolved once the window has closed and the timeout has passed.
    options.answers_expected = true;
    std::string pending;
    size_t taken = 0;
    for (size_t r = 0; r < reads.size(); ++r) {
      if (r == reads.size() / 2) options.answers_expected = false;
      pending.append(all, taken, reads[r].end - taken);
      taken = reads[r].end;
      DrainExpecting(pending, false, options);
      if (reads[r].timeout_after) DrainExpecting(pending, true, options);
    }
    options.answers_expected = false;
    DrainExpecting(pending, true, options);
    Check(pending.empty() || AnswerBegunAt(pending) == AnswerBegun::kYes);
    return 0;
  }

  size_t position = 0;
  for (const Read& read : reads) {
    position = Drain(all, position, read.end, false, options);
    if (read.timeout_after) position = Drain(all, position, read.end, true, options);
  }
  // The input has ended: whatever is held back is resolved by the timeout, but an answer begun
  // beyond doubt, which waits for its end.
  position = Drain(all, position, all.size(), true, options);
  Check(position == all.size() || AnswerBegunAt(all.substr(position)) == AnswerBegun::kYes);
  return 0;
}
