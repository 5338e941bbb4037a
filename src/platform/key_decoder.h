// The key decoder: the bytes that a terminal sends for its keys, turned into the keystrokes of
// the PC keyboard (a code page 437 character byte and a scan code). It is a pure function: the
// terminal reads the bytes and measures the time, the decoder only looks at them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/keystroke.h"

namespace talvexor::platform {

/// A lone ESC becomes Escape once no further byte has followed it for this long.
inline constexpr int kEscapeTimeoutMs = 25;

/// The longest escape sequence the decoder takes. When no sequence ends within this many bytes,
/// that many are dropped (kIgnored) without waiting for the rest.
inline constexpr size_t kMaxSequenceLength = 64;

struct KeyDecoderOptions {
  uint8_t erase = 0x7F;  // the terminal's erase character (termios VERASE): it is Backspace
  bool utf8 = true;      // typed characters arrive as UTF-8; otherwise as ISO 8859-1 bytes
};

enum class DecodeStatus {
  kKeystroke,  // a keystroke was decoded
  kIgnored,    // bytes that give no keystroke were consumed
  kNeedMore,   // the bytes are the start of a longer sequence: wait for more
};

struct Decoded {
  DecodeStatus status;
  Keystroke keystroke;  // valid for kKeystroke
  size_t length;        // bytes consumed (>= 1 for kKeystroke and kIgnored, 0 for kNeedMore)
};

/// Decodes the first keystroke at the front of `input`. kNeedMore only when the bytes are a
/// proper prefix of a longer sequence (or `input` is empty) and `timed_out` is false; with
/// `timed_out` true the prefix is resolved (a lone ESC is Escape, ESC ESC is Alt+Esc, ESC [ and
/// ESC O are Alt+[ and Alt+O, anything else unfinished is dropped as kIgnored). A result once
/// given without the timeout stays the same whatever bytes arrive after it.
Decoded DecodeKey(std::string_view input, bool timed_out, const KeyDecoderOptions& options);

}  // namespace talvexor::platform
