/*
 * Turns a message code or a bare error number into fixed text by one linear search of a table
 * built at compile time.
 */
#include "console/messages.h"

#include <array>

namespace talvexor {
namespace {

struct MessageRow {
  uint16_t code;
  // Views a string literal, so the view MessageText returns stays valid for the whole run.
  std::string_view text;
};

// Searched from the first row; the first row with the code gives the text.
constexpr std::array kMessageTable{
    MessageRow{message::kSyntaxError, "Syntax error"},
    MessageRow{message::kIllegalFunctionCall, "Illegal function call"},
    MessageRow{message::kOverflow, "Overflow"},
    MessageRow{message::kOutOfMemory, "Out of memory"},
    MessageRow{message::kSubscriptOutOfRange, "Subscript out of range"},
    MessageRow{message::kDivisionByZero, "Division by zero"},
    MessageRow{message::kTypeMismatch, "Type mismatch"},
    MessageRow{message::kOutOfStringSpace, "Out of string space"},
    MessageRow{message::kUnprintableError, "Unprintable error"},
    MessageRow{message::kRedoFromStart, "Redo from start"},
    MessageRow{message::kHitAnyKey, "Hit any key to return to system"},
    MessageRow{message::kIn, " in "},
    MessageRow{message::kModule, "module "},
    MessageRow{message::kAtAddress, " at address "},
    MessageRow{message::kBreak, "*Break*"},
    MessageRow{message::kInternalError, "Internal error"},
    MessageRow{message::kRequiresVersion, "Requires DOS 2.10 or later"},
    MessageRow{message::kLowLevelFailure, "Low-level failure"},
};

}  // namespace

std::string_view MessageText(uint16_t code) {
  // Error 11 becomes 0x100B and finds "Division by zero"; the table's own codes start at 0x1002,
  // so none of them is shifted here.
  if (code < 0x100) code = message::OfError(code);
  for (const MessageRow& row : kMessageTable) {
    if (row.code == code) return row.text;
  }
  // Error 3 becomes 0x1003, matches no row and ends here. The nested call finds the row for
  // 0x10FF; without that row the recursion would not end.
  return MessageText(message::kUnprintableError);
}

}  // namespace talvexor
