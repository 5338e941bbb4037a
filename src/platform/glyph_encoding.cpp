/*
 * Builds, on first use, the table that turns code page bytes into ASCII when output is not UTF-8.
 */
#include "platform/glyph_encoding.h"

#include <cstddef>

namespace talvexor::platform {
namespace {

std::array<char, 256> MakeAsciiGlyphs() {
  std::array<char, 256> glyphs{};
  for (int byte = 0; byte < 256; ++byte) {
    const char c = Cp437ToAscii(static_cast<uint8_t>(byte));
    // A control character would act on the terminal instead of filling one cell.
    glyphs[static_cast<size_t>(byte)] = (c < 0x20 || c == 0x7F) ? '?' : c;
  }
  return glyphs;
}

}  // namespace

const std::array<char, 256>& GlyphEncoding::AsciiGlyphs() {
  static const std::array<char, 256> table = MakeAsciiGlyphs();
  return table;
}

}  // namespace talvexor::platform
