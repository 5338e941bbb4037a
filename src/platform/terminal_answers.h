// The terminal's answers to the program's start-up queries, as they come among the keys: the
// cursor style (a DECRQSS answer, DCS ... ST), the cursor colour (OSC 12 ; colour, BEL or ST)
// and the Primary DA answer (CSI ? ... c), in their 7-bit and 8-bit (C1) forms. Which bytes
// have begun an answer, where one ends, and what it says. Pure: the key decoder calls here for
// the sequences that may be answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvexor::platform {

/// The longest answer taken; a longer string is dropped as it comes.
inline constexpr size_t kMaxAnswerLength = 1024;

/// The answers that the terminal layer asks for at start.
enum class ReplyKind {
  kNone,
  kDeviceAttributes,  // the Primary DA answer (CSI ? ... c): every answer asked before it is in
  kCursorStyle,       // DECRQSS of DECSCUSR (DCS Ps $ r Pn SP q ST)
  kCursorColour,      // OSC 12 ; colour (BEL or ST)
};

struct Reply {
  ReplyKind kind = ReplyKind::kNone;
  /// kCursorStyle: the DECSCUSR parameter in force; -1 when the terminal called the request
  /// invalid.
  int cursor_style = -1;
  /// kCursorColour: the colour as the terminal names it (a view into the decoded input; a DEL
  /// that the line put inside is still there: WithoutDel drops it).
  std::string_view colour;
  /// kDeviceAttributes: the answer's parameters, "?64;1;2" (a view into the decoded input, its
  /// DELs likewise).
  std::string_view attributes = {};
};

// The bytes of control sequences (ECMA-48).
inline bool IsParameterByte(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
inline bool IsIntermediateByte(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
inline bool IsFinalByte(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

/// The text without its DELs: a terminal's parser drops a DEL wherever it comes in a sequence,
/// and a line may put one anywhere.
std::string WithoutDel(std::string_view text);

/// Whether bytes at the front of the input have begun one of the answers: kYes once they can be
/// nothing else (ESC P or DCS with a digit and '$', ESC ] or OSC with digits and ';', ESC [ or
/// CSI with '?'; no key sends these), kMaybe while they are a proper prefix of such a start,
/// kNo otherwise. DELs anywhere after the ESC are passed over.
enum class AnswerBegun { kNo, kMaybe, kYes };
AnswerBegun AnswerBegunAt(std::string_view input);

/// A DCS or OSC string whose body starts at `start` (after ESC P or ESC ], or the 8-bit DCS or
/// OSC), decoded as an answer.
struct AnswerString {
  enum Status {
    kReply,      // a complete answer to a query: `reply`
    kDropped,    // bytes that are no answer taken (another string, one broken off, overlong)
    kNeedMore,   // the string waits for its rest
    kNotAnswer,  // the introducer starts no string here: it stands alone, the rest are keys
  } status;
  size_t length = 0;  // bytes consumed (kReply, kDropped)
  size_t kept = 0;    // kDropped: the first `kept` bytes stay (an overlong answer's start)
  Reply reply{};
};

/// The string ends with ST (ESC \, or the 8-bit ST while held) or, for OSC, BEL. Answers start
/// with a digit and hold printable ASCII only. The string is held across gaps until its
/// end, however long the link takes, up to kMaxAnswerLength bytes, DELs passed over, while
/// `answers_expected` and whenever it has begun an answer beyond doubt (AnswerBegunAt);
/// otherwise `timed_out` breaks it off and the whole sequence lies within `short_limit` bytes.
/// An answer broken off by a byte that cannot be in it is dropped as far as it came (of a
/// DECRQSS answer as far as its setting goes, of a colour answer as far as the colour's form
/// goes), so that a key typed after it is kept and read anew.
AnswerString DecodeAnswerString(std::string_view s, size_t start, bool osc, bool timed_out,
                                bool answers_expected, size_t short_limit);

/// The Primary DA answer's parameters (from '?', DELs included) when `parameters`, `final_byte`
/// and the absence of intermediates make one.
bool IsDeviceAttributesAnswer(std::string_view parameters, bool has_intermediates,
                              uint8_t final_byte);

}  // namespace talvexor::platform
