// Code page 437: the glyph of every byte as a Unicode character, its UTF-8 bytes, and the
// nearest plain ASCII character for terminals whose character set is not UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvexor::platform {

/// The Unicode code point of a code page 437 byte's glyph (0x00 shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);
/// The UTF-8 bytes of that glyph.
std::string_view Cp437ToUtf8(uint8_t byte);
/// The nearest printable ASCII character (the double box lines as '+', '=' and '|').
char Cp437ToAscii(uint8_t byte);
/// The code page 437 byte whose glyph is the code point, if there is one. Printable ASCII maps
/// to itself; control characters (below 0x20, and 0x7F) have no glyph byte here.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

}  // namespace talvexor::platform
