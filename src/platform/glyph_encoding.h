// How the terminal is given the code page's glyphs: as UTF-8, or as their nearest ASCII
// characters where its character set is not UTF-8; and so which cells look the same on it.
// Inline: the renderer asks for every cell it compares or writes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/text_screen.h"
#include "platform/cp437.h"

namespace talvexor::platform {

class GlyphEncoding {
 public:
  explicit GlyphEncoding(bool utf8) : utf8_(utf8) {}

  /// The bytes that write the glyph of a code page byte.
  std::string_view Bytes(uint8_t glyph) const {
    if (utf8_) return Cp437ToUtf8(glyph);
    return std::string_view(&AsciiGlyphs()[glyph], 1);
  }
  /// The cell as the terminal shows it: cells that look the same compare equal (the blank of
  /// 0x00 is a space; in ASCII, every glyph its nearest character). Never glyph 0x00.
  Cell Displayed(const Cell& cell) const {
    if (utf8_) return Cell{cell.glyph == 0x00 ? uint8_t{' '} : cell.glyph, cell.attribute};
    return Cell{static_cast<uint8_t>(AsciiGlyphs()[cell.glyph]), cell.attribute};
  }

 private:
  /// The nearest ASCII character of every byte, never a control character.
  static const std::array<char, 256>& AsciiGlyphs();

  bool utf8_;
};

}  // namespace talvexor::platform
