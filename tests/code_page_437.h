// Code page 437 as the tests expect the terminal to show it, written out as the characters
// themselves (the compiler makes their code points and UTF-8 bytes), and the plain ASCII
// character shown for each byte where the terminal's character set is not UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The 256 glyphs in the order of their bytes, 16 to a line from 0x00: 0x00 shows as a blank,
// 0x7F is the house, 0xFF the no-break space.
#define TALVEXOR_TEST_CODE_PAGE                      \
  " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"   \
  "►◄↕‼¶§▬↨↑↓→←∟↔▲▼"   \
  " !\"#$%&'()*+,-./"                                \
  "0123456789:;<=>?"                                 \
  "@ABCDEFGHIJKLMNO"                                 \
  "PQRSTUVWXYZ[\\]^_"                                \
  "`abcdefghijklmno"                                 \
  "pqrstuvwxyz{|}~⌂"                               \
  "ÇüéâäàåçêëèïîìÄÅ"                 \
  "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"                \
  "áíóúñÑªº¿⌐¬½¼¡«»"                \
  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" \
  "└┴┬├─┼╞╟╚╔╩╦╠═╬╧" \
  "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" \
  "αßΓπΣσµτΦΘΩδ∞φε∩"               \
  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"

namespace talvexor::testing {

/// The code point of each byte's glyph.
inline constexpr char32_t kCodePageGlyphs[257] = U"" TALVEXOR_TEST_CODE_PAGE;
/// The same glyphs in UTF-8, one after the other.
inline constexpr char8_t kCodePageUtf8[] = u8"" TALVEXOR_TEST_CODE_PAGE;

/// The nearest ASCII character of each byte's glyph.
inline constexpr char kCodePageAscii[257] =
    " @@******oo*****"   // 00
    "><|!PS#|^v><L-^v"   // 10
    " !\"#$%&'()*+,-./"  // 20
    "0123456789:;<=>?"   // 30
    "@ABCDEFGHIJKLMNO"   // 40
    "PQRSTUVWXYZ[\\]^_"  // 50
    "`abcdefghijklmno"   // 60
    "pqrstuvwxyz{|}~^"   // 70
    "CueaaaaceeeiiiAA"   // 80
    "E??ooouuyOUcLYPf"   // 90
    "aiounNao?--11!<>"   // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "aBGpSsutFOOd8fen"   // E0
    "=+><||/~o..Vn2# "   // F0
    ;

/// The UTF-8 bytes of the glyph of `byte`, cut out of kCodePageUtf8 where each of its
/// characters begins.
inline std::string GlyphUtf8(uint8_t byte) {
  std::string glyph;
  int index = -1;
  for (size_t i = 0; i + 1 < sizeof kCodePageUtf8; ++i) {
    if ((kCodePageUtf8[i] & 0xC0) != 0x80) ++index;
    if (index == byte) glyph += static_cast<char>(kCodePageUtf8[i]);
  }
  return glyph;
}

/// Code page 437 bytes (a row of the screen model) as the UTF-8 text of their glyphs.
inline std::string GlyphsUtf8(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) text += GlyphUtf8(static_cast<uint8_t>(byte));
  return text;
}

}  // namespace talvexor::testing
