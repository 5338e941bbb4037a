// The code page's glyphs: every byte's code point, its UTF-8 bytes and its ASCII stand-in
// against the code page written out as characters, the UTF-8 read back by a decoder of the
// test's own, and the way back from a typed character.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "code_page_437.h"

namespace talvexor::platform {
namespace {

using testing::kCodePageAscii;
using testing::kCodePageGlyphs;

/// The one character that `bytes` encode in well-formed UTF-8 (the shortest form, no
/// surrogate, nothing after it), or nothing.
std::optional<char32_t> DecodeOneCharacter(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto b0 = static_cast<uint8_t>(bytes[0]);
  size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (b0 < 0x80) {
    length = 1, c = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, c = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, c = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, c = b0 & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (bytes.size() != length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
  return c;
}

// Every byte: its code point is the written-out glyph's, its UTF-8 bytes decode to that code
// point alone and are the bytes the compiler made of the glyph, and its ASCII stand-in is the
// expected one.
TEST(CodePage, EveryGlyphAgainstTheCodePageWrittenOut) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    SCOPED_TRACE(b);
    EXPECT_EQ(Cp437ToUnicode(byte), kCodePageGlyphs[b]);
    EXPECT_EQ(DecodeOneCharacter(Cp437ToUtf8(byte)), kCodePageGlyphs[b]);
    EXPECT_EQ(std::string(Cp437ToUtf8(byte)), testing::GlyphUtf8(byte));
    EXPECT_EQ(Cp437ToAscii(byte), kCodePageAscii[b]);
  }
}

// A few glyphs by their bytes, as a terminal receives them.
TEST(CodePage, KnownGlyphsByTheirBytes) {
  struct Case {
    uint8_t byte;
    std::string_view utf8;
  };
  const Case cases[] = {
      {0x00, " "},
      {0x01, "\xE2\x98\xBA"},  // ☺
      {0x03, "\xE2\x99\xA5"},  // ♥
      {0x7F, "\xE2\x8C\x82"},  // ⌂
      {0x81, "\xC3\xBC"},      // ü
      {0xB0, "\xE2\x96\x91"},  // ░
      {0xC9, "\xE2\x95\x94"},  // ╔
      {0xE1, "\xC3\x9F"},      // ß
      {0xFF, "\xC2\xA0"},      // the no-break space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.byte});
    EXPECT_EQ(Cp437ToUtf8(c.byte), c.utf8);
  }
}

// The way back: the glyph of every byte from 0x20 on gives that byte; the blank of 0x00 is a
// typed space, the control characters have no byte, and a character outside the code page has
// none either.
TEST(CodePage, TypedCharactersToTheirBytes) {
  for (int b = 0x20; b < 256; ++b) {
    SCOPED_TRACE(b);
    if (b == 0x7F) {
      EXPECT_EQ(UnicodeToCp437(0x7F), std::nullopt);
      EXPECT_EQ(UnicodeToCp437(kCodePageGlyphs[b]), 0x7F);
      continue;
    }
    EXPECT_EQ(UnicodeToCp437(kCodePageGlyphs[b]), b);
  }
  for (int b = 0x01; b < 0x20; ++b) EXPECT_EQ(UnicodeToCp437(kCodePageGlyphs[b]), b) << b;
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);
  EXPECT_EQ(UnicodeToCp437(0x0A), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(0x1F600), std::nullopt);
}

}  // namespace
}  // namespace talvexor::platform
