// The key decoder: the bytes that a terminal sends for its keys, turned into the keystrokes of
// the PC keyboard (a code page 437 character byte and a scan code), and the terminal's answers
// to the program's queries taken out of the same stream. It is a pure function: the terminal
// reads the bytes and measures the time, the decoder only looks at them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/keystroke.h"
#include "platform/terminal_answers.h"

namespace talvexor::platform {

/// A lone ESC becomes Escape once no further byte has followed it for this long.
inline constexpr int kEscapeTimeoutMs = 25;

/// The longest escape sequence the decoder takes. When no sequence ends within this many bytes,
/// that many are dropped (kIgnored) without waiting for the rest.
inline constexpr size_t kMaxSequenceLength = 64;

struct KeyDecoderOptions {
  uint8_t erase = 0x7F;  // the terminal's erase character (termios VERASE): it is Backspace
  bool utf8 = true;      // typed characters arrive as UTF-8; otherwise as ISO 8859-1 bytes
  /// The terminal's answers to the start-up queries may still come: a string that may be one
  /// (DCS, OSC, CSI, and their 8-bit forms) is held until it ends, however long the gaps in
  /// it, and is never typed; a lone ESC waits too, as it may begin one. Whether or not they
  /// are expected, an answer that has begun beyond doubt (AnswerBegunAt) is held until its end
  /// or kMaxAnswerLength, DELs passed over, and never typed.
  bool answers_expected = false;
};

enum class DecodeStatus {
  kKeystroke,  // a keystroke was decoded
  kIgnored,    // bytes that give no keystroke were consumed
  kNeedMore,   // the bytes are the start of a longer sequence: wait for more
  kReply,      // an answer of the terminal to one of the program's queries was consumed
};

struct Decoded {
  DecodeStatus status;
  Keystroke keystroke;  // valid for kKeystroke
  size_t length;        // bytes consumed (>= 1 unless kNeedMore, 0 for kNeedMore)
  Reply reply{};        // valid for kReply
  /// kIgnored: the first `kept` of the consumed bytes stay at the front of the input (an
  /// overlong answer's introducer and start, so that its rest is dropped as well).
  size_t kept = 0;
};

/// Decodes the first keystroke or reply at the front of `input`. kNeedMore only when the bytes
/// are a proper prefix of a longer sequence (or `input` is empty) and `timed_out` is false;
/// with `timed_out` true the prefix is resolved: an ESC that starts no complete sequence is
/// Escape on its own and the bytes after it are keys of their own, a longer unfinished control
/// sequence is dropped as kIgnored. A result once given without the timeout stays the same
/// whatever bytes arrive after it.
///
/// ESC before a key that is not a sequence of its own (ESC x, ESC ESC [ A) is what Alt with
/// that key sends in many terminals, and also what Escape typed just before that key gives when
/// a multiplexer passes both on in one write. It is read as Escape followed by the key, so that
/// no typing is lost; Alt arrives as Alt where the terminal says so unambiguously (the modifier
/// parameter of a sequence, the CSI u and modifyOtherKeys forms).
Decoded DecodeKey(std::string_view input, bool timed_out, const KeyDecoderOptions& options);

}  // namespace talvexor::platform
