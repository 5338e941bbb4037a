/*
 * Composes the bytes for taking over the terminal and giving it back, and leaves the writing to
 * the caller. TakeAnswer stores the style and colour answers until the device attributes arrive,
 * which settles the family and may set the program's colour; Setup and Restore then follow that
 * state.
 */
#include "platform/handover.h"

#include <algorithm>
#include <utility>

namespace talvexor::platform {
namespace {

// The PC's light grey, the colour of the text.
constexpr std::string_view kProgramCursorColour = "\x1b]12;rgb:aa/aa/aa\a";

}  // namespace

Handover::Handover(TerminalKind kind, std::vector<TerminalFamily> candidates)
    : kind_(kind), candidates_(std::move(candidates)) {}

std::string Handover::Queries() const {
  if (kind_ == TerminalKind::kLinuxConsole) return "";
  // DECRQSS of DECSCUSR, OSC 12 with "?", Primary DA.
  return "\x1bP$q q\x1b\\\x1b]12;?\a\x1b[c";
}

std::string Handover::Setup() const {
  std::string s = "\x1b[0m\x1b=\x1b[?25l";
  if (colour_set_) s += kProgramCursorColour;
  return s;
}

std::string Handover::TakeAnswer(const Reply& reply) {
  switch (reply.kind) {
    case ReplyKind::kCursorStyle:
      cursor_style_ = reply.cursor_style;
      return "";
    case ReplyKind::kCursorColour:
      cursor_colour_ = std::string(reply.colour);
      return "";
    case ReplyKind::kDeviceAttributes:
      break;
    case ReplyKind::kNone:
      return "";
  }
  // Only the first device attributes answer counts; a repeated one writes nothing.
  if (answers_in_ || kind_ == TerminalKind::kLinuxConsole) return "";
  answers_in_ = true;
  family_ = ConfirmFamily(candidates_, reply.attributes);
  const TerminalQuirks& quirks = QuirksOf(family_);
  if (!quirks.set_cursor_colour || !quirks.colour_controls) return "";
  colour_set_ = true;
  return std::string(kProgramCursorColour);
}

std::string Handover::Restore() const {
  std::string s = "\x1b[0m\x1b>\x1b[?25h";
  // TakeAnswer never sets the colour for this kind, so only the shape needs its reset.
  if (kind_ == TerminalKind::kLinuxConsole) return s + "\x1b[?0c";
  const TerminalQuirks& quirks = QuirksOf(family_);
  // Without an answer the family's fallback applies, and a negative fallback becomes 0: -1 with -1
  // gives 0, the terminal's default shape.
  int style = cursor_style_ >= 0 ? cursor_style_ : std::max(quirks.unanswered_style, 0);
  if (style == quirks.configured_style_answer) style = 0;
  s += "\x1b[" + std::to_string(style) + " q";
  if (colour_set_) {
    // The terminal's configured colour, then the user's own where it was reported.
    s += "\x1b]112\a";
    // An empty colour means no answer came, so the reset above stands alone.
    if (!cursor_colour_.empty() && cursor_colour_ != quirks.configured_colour_answer) {
      s += "\x1b]12;" + cursor_colour_ + "\a";
    }
  }
  return s;
}

bool Handover::draws_own_cursor() const {
  return QuirksOf(family_).draws_own_cursor;
}

}  // namespace talvexor::platform
