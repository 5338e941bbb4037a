// The numbered errors and the message table: the one place where their codes are written.
#pragma once

#include <cstdint>
#include <string_view>

namespace talvexor {

/// Numbered errors: what a fatal error reports, and the `ErrorCode` of the run after it.
inline constexpr uint16_t kErrorSyntax = 2;
inline constexpr uint16_t kErrorIllegalFunctionCall = 5;
inline constexpr uint16_t kErrorOverflow = 6;
inline constexpr uint16_t kErrorOutOfMemory = 7;
inline constexpr uint16_t kErrorSubscriptOutOfRange = 9;
inline constexpr uint16_t kErrorDivisionByZero = 11;
inline constexpr uint16_t kErrorTypeMismatch = 13;
inline constexpr uint16_t kErrorOutOfStringSpace = 14;

/// Codes of the message table. A numbered error n has the code 0x1000 + n.
namespace message {
constexpr uint16_t OfError(uint16_t error) {
  return static_cast<uint16_t>(0x1000 + error);
}
inline constexpr uint16_t kSyntaxError = OfError(kErrorSyntax);
inline constexpr uint16_t kIllegalFunctionCall = OfError(kErrorIllegalFunctionCall);
inline constexpr uint16_t kOverflow = OfError(kErrorOverflow);
inline constexpr uint16_t kOutOfMemory = OfError(kErrorOutOfMemory);
inline constexpr uint16_t kSubscriptOutOfRange = OfError(kErrorSubscriptOutOfRange);
inline constexpr uint16_t kDivisionByZero = OfError(kErrorDivisionByZero);
inline constexpr uint16_t kTypeMismatch = OfError(kErrorTypeMismatch);
inline constexpr uint16_t kOutOfStringSpace = OfError(kErrorOutOfStringSpace);
inline constexpr uint16_t kUnprintableError = OfError(0xFF);
inline constexpr uint16_t kRedoFromStart = 0x8000;
inline constexpr uint16_t kHitAnyKey = 0x8007;
inline constexpr uint16_t kIn = 0x8008;
inline constexpr uint16_t kModule = 0x800B;
inline constexpr uint16_t kAtAddress = 0x800C;
/// "*Break*", and the `ErrorCode` of the run after a break.
inline constexpr uint16_t kBreak = 0x800D;
inline constexpr uint16_t kInternalError = 0x9000;
/// From this code on, the end sequence leaves the display as it is.
inline constexpr uint16_t kRequiresVersion = 0x9800;
inline constexpr uint16_t kLowLevelFailure = 0x9A00;
}  // namespace message

/// The text of a message code (a code below 0x100 is the numbered error 0x1000 + code); an
/// unknown code gives the text of "Unprintable error".
std::string_view MessageText(uint16_t code);

/// The name of the converter's module, as every numbered-error report writes it.
inline constexpr std::string_view kModuleName = "TALVEXOR";

}  // namespace talvexor
