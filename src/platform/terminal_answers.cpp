#include "platform/terminal_answers.h"

#include <algorithm>
#include <optional>

#include "platform/control_bytes.h"

namespace talvexor::platform {
namespace {

using control_bytes::kCsi;
using control_bytes::kDcs;
using control_bytes::kDel;
using control_bytes::kEsc;
using control_bytes::kOsc;
using control_bytes::kSt;
// The highest cursor style that DECSCUSR sets (0 the terminal's default, 1 to 6 the shapes).
constexpr int kMaxCursorStyle = 6;
// The most digits of an OSC number that begins an answer ("12").
constexpr size_t kMaxOscNumberDigits = 3;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A colour in the X forms that terminals answer in: rgb:R/G/B with 1 to 4 hex digits a
// channel, or # and 3, 6, 9 or 12 hex digits.
bool WellFormedColour(std::string_view colour) {
  if (colour.substr(0, 1) == "#") {
    const std::string_view digits = colour.substr(1);
    return !digits.empty() && digits.size() <= 12 && digits.size() % 3 == 0 &&
           std::all_of(digits.begin(), digits.end(), IsHexDigit);
  }
  if (colour.substr(0, 4) != "rgb:") return false;
  std::string_view rest = colour.substr(4);
  for (int channel = 0; channel < 3; ++channel) {
    const size_t slash = rest.find('/');
    const std::string_view digits = rest.substr(0, slash);
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
      return false;
    }
    if ((slash == std::string_view::npos) != (channel == 2)) return false;
    if (slash != std::string_view::npos) rest.remove_prefix(slash + 1);
  }
  return true;
}

// The answer in a complete DCS string (without ESC P and ST, nor its DELs): DECRQSS, "Ps $ r"
// and the setting, of which only the cursor style is asked for. Empty for any other string.
std::optional<Reply> DeviceControlReply(std::string_view body) {
  if (body.size() < 3 || body[0] < '0' || body[0] > '1' || body.substr(1, 2) != "$r") {
    return std::nullopt;
  }
  const std::string_view setting = body.substr(3);
  // An empty setting is the terminal's "not valid".
  if (setting.empty()) return Reply{ReplyKind::kCursorStyle, -1, {}};
  if (setting.size() < 2 || setting.substr(setting.size() - 2) != " q") return std::nullopt;
  const std::string_view digits = setting.substr(0, setting.size() - 2);
  if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int style = 0;  // no number is the default style, 0
  for (char c : digits) style = style * 10 + (c - '0');
  // Only a style that DECSCUSR sets is ever given back.
  if (style > kMaxCursorStyle) return std::nullopt;
  return Reply{ReplyKind::kCursorStyle, style, {}};
}

// The answer in a complete OSC string (`body` without ESC ] and its end, `raw` the same with
// its DELs): the cursor colour, when it is a colour written back to the terminal can only set.
std::optional<Reply> OperatingSystemReply(std::string_view body, std::string_view raw) {
  if (body.substr(0, 3) != "12;") return std::nullopt;
  if (!WellFormedColour(body.substr(3))) return std::nullopt;
  return Reply{ReplyKind::kCursorColour, -1, raw.substr(raw.find(';') + 1)};
}

// The length of the start of a DCS or OSC body (without DELs) that marks an answer beyond
// doubt ("1$", "12;"), which nobody types after Escape; 0 when the body does not start so.
size_t AnswerPrefixLength(std::string_view body, bool osc) {
  if (!osc) return body.size() >= 2 && IsDigit(body[0]) && body[1] == '$' ? 2 : 0;
  const size_t digits = body.find_first_not_of("0123456789");
  return digits != std::string_view::npos && digits > 0 && body[digits] == ';' ? digits + 1 : 0;
}

// Where the `count`th byte that is not a DEL ends in `raw`.
size_t RawLength(std::string_view raw, size_t count) {
  size_t i = 0;
  for (; i < raw.size() && count > 0; ++i) {
    if (static_cast<uint8_t>(raw[i]) != kDel) --count;
  }
  return i;
}

// How far a DECRQSS answer's body goes in the form of the one answer asked for, the cursor
// style ("1$r", up to 3 digits, " q"; older terminals write 0 for 1, and "0$r" alone refuses the
// request): the place of the
// first byte that cannot continue it, where a key typed after it begins, or the whole length.
// A DEL is passed over.
size_t StyleFormEnd(std::string_view body) {
  constexpr std::string_view kValid = "1$r";
  constexpr size_t kMaxDigits = 3;
  size_t taken = 0;  // the bytes of the form so far, DELs not counted
  size_t digits = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == 0x7F) continue;
    bool fits = false;
    if (taken == 0) {
      fits = c == '0' || c == '1';
    } else if (taken < kValid.size()) {
      fits = c == kValid[taken];
    } else if (taken == kValid.size() + digits && IsDigit(c) && digits < kMaxDigits) {
      fits = true;
      ++digits;
    } else if (taken == kValid.size() + digits) {
      fits = c == ' ';
    } else {
      fits = taken == kValid.size() + digits + 1 && c == 'q';
    }
    if (!fits) return i;
    ++taken;
  }
  return body.size();
}

// How far `colour` goes in one of the forms that WellFormedColour takes, whole or begun: the
// place of the first byte that cannot continue the form, or its whole length. A DEL is passed
// over.
size_t ColourFormEnd(std::string_view colour) {
  constexpr std::string_view kRgb = "rgb:";
  constexpr size_t kMaxHexDigits = 12;  // after #
  constexpr int kMaxChannelDigits = 4;  // in each channel of rgb:
  size_t taken = 0;                     // the bytes of the form so far, DELs not counted
  bool hash = false;
  int channel = 0;
  int digits = 0;  // in the channel
  for (size_t i = 0; i < colour.size(); ++i) {
    const char c = colour[i];
    if (c == 0x7F) continue;
    bool fits = false;
    if (taken == 0) {
      hash = c == '#';
      fits = hash || c == kRgb[0];
    } else if (hash) {
      fits = IsHexDigit(c) && taken <= kMaxHexDigits;
    } else if (taken < kRgb.size()) {
      fits = c == kRgb[taken];
    } else if (c == '/') {
      fits = digits > 0 && channel < 2;
      ++channel;
      digits = 0;
    } else {
      fits = IsHexDigit(c) && digits < kMaxChannelDigits;
      ++digits;
    }
    if (!fits) return i;
    ++taken;
  }
  return colour.size();
}

// The end of what an OSC answer broken off can have held: of a colour answer ("12;" and a
// colour) as far as the colour's form goes, where a key typed after it begins; of any other
// string the whole body.
size_t OscAnswerEnd(std::string_view body) {
  constexpr std::string_view kColourAnswer = "12;";
  if (body.substr(0, kColourAnswer.size()) != kColourAnswer) return body.size();
  return kColourAnswer.size() + ColourFormEnd(body.substr(kColourAnswer.size()));
}

// Where a string whose body starts at `start` ends within the first `end` bytes: at its
// terminator (`length` the bytes up to and with it), or where a byte that cannot be in an
// answer breaks it off; or not yet.
struct StringEnd {
  enum How { kTerminated, kBroken, kOpen } how;
  size_t at;
  size_t length;
};
StringEnd FindStringEnd(std::string_view s, size_t start, size_t end, bool osc, bool held) {
  for (size_t i = start; i < end; ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (osc && b == 0x07) return {StringEnd::kTerminated, i, i + 1};
    if (b == kEsc) {
      if (i + 1 == end) break;
      if (s[i + 1] != '\\') return {StringEnd::kBroken, i, 0};
      return {StringEnd::kTerminated, i, i + 2};
    }
    if (held && b == kSt) return {StringEnd::kTerminated, i, i + 1};
    if (held && b == kDel) continue;
    if (b < 0x20 || b > 0x7E) return {StringEnd::kBroken, i, 0};
  }
  return {StringEnd::kOpen, end, 0};
}

AnswerString Dropped(size_t length, size_t kept = 0) {
  return {AnswerString::kDropped, length, kept, {}};
}

// The most DELs passed over where an answer's start is looked for: a line puts one in now and
// then, and a run of them is typed (Backspace held), not an answer.
constexpr size_t kMostDels = 8;

// The first bytes of a body from `start`, DELs left out: enough to tell whether an answer has
// begun. `whole`: the input ended before enough of them, or of the DELs allowed, were seen.
std::string BodyStart(std::string_view input, size_t start, bool& whole) {
  constexpr size_t kEnough = kMaxOscNumberDigits + 1;
  std::string body;
  size_t dels = 0;
  size_t i = start;
  for (; i < input.size() && body.size() < kEnough && dels <= kMostDels; ++i) {
    if (static_cast<uint8_t>(input[i]) == kDel) {
      ++dels;
    } else {
      body += input[i];
    }
  }
  whole = i == input.size();
  return body;
}

AnswerBegun BodyBegun(char introducer, std::string_view body) {
  if (body.empty()) return AnswerBegun::kMaybe;
  switch (introducer) {
    case '[':
      return body[0] == '?' ? AnswerBegun::kYes : AnswerBegun::kNo;
    case 'P':
      if (!IsDigit(body[0])) return AnswerBegun::kNo;
      if (body.size() == 1) return AnswerBegun::kMaybe;
      return body[1] == '$' ? AnswerBegun::kYes : AnswerBegun::kNo;
    default: {  // ']'
      size_t digits = 0;
      while (digits < body.size() && IsDigit(body[digits])) ++digits;
      if (digits == 0 || digits > kMaxOscNumberDigits) return AnswerBegun::kNo;
      if (digits == body.size()) return AnswerBegun::kMaybe;
      return body[digits] == ';' ? AnswerBegun::kYes : AnswerBegun::kNo;
    }
  }
}

// An answer broken off at `at` is dropped as far as it came; of a DECRQSS answer only as far
// as its setting goes, of a colour answer as far as the colour's form goes, so that a key typed
// after an answer without its end is kept (a key that could continue the colour, a hex digit
// within its form, cannot be told from it and goes with it). A string that is no answer beyond
// doubt is the introducer alone.
AnswerString BrokenOff(std::string_view s, size_t start, size_t at, bool osc) {
  const std::string_view body = s.substr(start, at - start);
  if (AnswerPrefixLength(WithoutDel(body), osc) == 0) return {AnswerString::kNotAnswer};
  return Dropped(start + (osc ? OscAnswerEnd(body) : StyleFormEnd(body)));
}

// Whether a held answer of the kinds asked for can no longer go on (a key typed after it):
// the whole body while it may, an ESC at its end waiting to be seen as the ST.
bool FormBroken(std::string_view body, bool osc) {
  if (!body.empty() && static_cast<uint8_t>(body.back()) == kEsc) body.remove_suffix(1);
  const std::string clean = WithoutDel(body.substr(0, 4));
  const bool style = !osc && clean.size() >= 3 && clean.compare(1, 2, "$r") == 0;
  const bool colour = osc && clean.substr(0, 3) == "12;";
  if (!style && !colour) return false;
  return (osc ? OscAnswerEnd(body) : StyleFormEnd(body)) < body.size();
}

}  // namespace

std::string WithoutDel(std::string_view text) {
  std::string clean(text);
  clean.erase(std::remove(clean.begin(), clean.end(), '\x7f'), clean.end());
  return clean;
}

AnswerBegun AnswerBegunAt(std::string_view input) {
  if (input.empty()) return AnswerBegun::kNo;
  const auto b0 = static_cast<uint8_t>(input[0]);
  char introducer = 0;
  size_t start = 1;
  if (b0 == kEsc) {
    while (start < input.size() && static_cast<uint8_t>(input[start]) == kDel) ++start;
    if (start > kMostDels + 1) return AnswerBegun::kNo;
    if (start == input.size()) return AnswerBegun::kMaybe;
    introducer = input[start++];
    if (introducer != '[' && introducer != 'P' && introducer != ']') return AnswerBegun::kNo;
  } else if (b0 == kCsi || b0 == kDcs || b0 == kOsc) {
    introducer = b0 == kCsi ? '[' : b0 == kDcs ? 'P' : ']';
  } else {
    return AnswerBegun::kNo;
  }
  bool whole = false;
  const AnswerBegun begun = BodyBegun(introducer, BodyStart(input, start, whole));
  // Still undecided where the input goes on: too many DELs for an answer.
  return begun == AnswerBegun::kMaybe && !whole ? AnswerBegun::kNo : begun;
}

AnswerString DecodeAnswerString(std::string_view s, size_t start, bool osc, bool timed_out,
                                bool answers_expected, size_t short_limit) {
  const AnswerBegun begun = AnswerBegunAt(s);
  // Bytes that may yet begin an answer wait for the next (a result given stands).
  if (begun == AnswerBegun::kMaybe && !timed_out) return {AnswerString::kNeedMore};
  const bool held = answers_expected || begun == AnswerBegun::kYes;
  const size_t limit = held ? kMaxAnswerLength : short_limit;
  const bool cut_by_timeout = timed_out && !held;
  const size_t end = std::min(s.size(), limit);
  size_t first = start;
  while (held && first < s.size() && static_cast<uint8_t>(s[first]) == kDel) ++first;
  if (first == s.size()) {
    return {cut_by_timeout ? AnswerString::kNotAnswer : AnswerString::kNeedMore};
  }
  if (!IsDigit(s[first])) return {AnswerString::kNotAnswer};
  const StringEnd found = FindStringEnd(s, start, end, osc, held);
  if (found.how == StringEnd::kBroken) return BrokenOff(s, start, found.at, osc);
  if (found.how == StringEnd::kTerminated) {
    const std::string_view raw = s.substr(start, found.at - start);
    const std::string body = WithoutDel(raw);
    const auto reply = osc ? OperatingSystemReply(body, raw) : DeviceControlReply(body);
    if (!reply) return Dropped(found.length);
    return {AnswerString::kReply, found.length, 0, *reply};
  }
  if (end == limit) {
    const std::string_view raw = s.substr(start, end - start);
    const size_t prefix = AnswerPrefixLength(WithoutDel(raw), osc);
    // Dropped as it comes: its introducer and start stay, so that its rest is dropped too.
    if (held && prefix != 0) return Dropped(end, start + RawLength(raw, prefix));
    return BrokenOff(s, start, end, osc);
  }
  // A held answer whose bytes went past a key that cannot continue it is broken off there
  // once the escape timeout has passed (a result given before it stands whatever follows).
  if (cut_by_timeout || (held && timed_out && FormBroken(s.substr(start, end - start), osc))) {
    return BrokenOff(s, start, end, osc);
  }
  return {AnswerString::kNeedMore};
}

bool IsDeviceAttributesAnswer(std::string_view parameters, bool has_intermediates,
                              uint8_t final_byte) {
  const size_t first = parameters.find_first_not_of('\x7f');
  return final_byte == 'c' && !has_intermediates && first != std::string_view::npos &&
         parameters[first] == '?';
}

}  // namespace talvexor::platform
