#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace talvexor::platform {
namespace {

struct Glyph {
  char32_t code_point;
  char ascii;  // for a terminal whose character set is not UTF-8
};

constexpr std::array<Glyph, 256> kGlyphs{{
    {0x0020, ' '},   // 00
    {0x263A, '@'},   // 01
    {0x263B, '@'},   // 02
    {0x2665, '*'},   // 03
    {0x2666, '*'},   // 04
    {0x2663, '*'},   // 05
    {0x2660, '*'},   // 06
    {0x2022, '*'},   // 07
    {0x25D8, '*'},   // 08
    {0x25CB, 'o'},   // 09
    {0x25D9, 'o'},   // 0A
    {0x2642, '*'},   // 0B
    {0x2640, '*'},   // 0C
    {0x266A, '*'},   // 0D
    {0x266B, '*'},   // 0E
    {0x263C, '*'},   // 0F
    {0x25BA, '>'},   // 10
    {0x25C4, '<'},   // 11
    {0x2195, '|'},   // 12
    {0x203C, '!'},   // 13
    {0x00B6, 'P'},   // 14
    {0x00A7, 'S'},   // 15
    {0x25AC, '#'},   // 16
    {0x21A8, '|'},   // 17
    {0x2191, '^'},   // 18
    {0x2193, 'v'},   // 19
    {0x2192, '>'},   // 1A
    {0x2190, '<'},   // 1B
    {0x221F, 'L'},   // 1C
    {0x2194, '-'},   // 1D
    {0x25B2, '^'},   // 1E
    {0x25BC, 'v'},   // 1F
    {0x0020, ' '},   // 20
    {0x0021, '!'},   // 21
    {0x0022, '"'},   // 22
    {0x0023, '#'},   // 23
    {0x0024, '$'},   // 24
    {0x0025, '%'},   // 25
    {0x0026, '&'},   // 26
    {0x0027, '\''},  // 27
    {0x0028, '('},   // 28
    {0x0029, ')'},   // 29
    {0x002A, '*'},   // 2A
    {0x002B, '+'},   // 2B
    {0x002C, ','},   // 2C
    {0x002D, '-'},   // 2D
    {0x002E, '.'},   // 2E
    {0x002F, '/'},   // 2F
    {0x0030, '0'},   // 30
    {0x0031, '1'},   // 31
    {0x0032, '2'},   // 32
    {0x0033, '3'},   // 33
    {0x0034, '4'},   // 34
    {0x0035, '5'},   // 35
    {0x0036, '6'},   // 36
    {0x0037, '7'},   // 37
    {0x0038, '8'},   // 38
    {0x0039, '9'},   // 39
    {0x003A, ':'},   // 3A
    {0x003B, ';'},   // 3B
    {0x003C, '<'},   // 3C
    {0x003D, '='},   // 3D
    {0x003E, '>'},   // 3E
    {0x003F, '?'},   // 3F
    {0x0040, '@'},   // 40
    {0x0041, 'A'},   // 41
    {0x0042, 'B'},   // 42
    {0x0043, 'C'},   // 43
    {0x0044, 'D'},   // 44
    {0x0045, 'E'},   // 45
    {0x0046, 'F'},   // 46
    {0x0047, 'G'},   // 47
    {0x0048, 'H'},   // 48
    {0x0049, 'I'},   // 49
    {0x004A, 'J'},   // 4A
    {0x004B, 'K'},   // 4B
    {0x004C, 'L'},   // 4C
    {0x004D, 'M'},   // 4D
    {0x004E, 'N'},   // 4E
    {0x004F, 'O'},   // 4F
    {0x0050, 'P'},   // 50
    {0x0051, 'Q'},   // 51
    {0x0052, 'R'},   // 52
    {0x0053, 'S'},   // 53
    {0x0054, 'T'},   // 54
    {0x0055, 'U'},   // 55
    {0x0056, 'V'},   // 56
    {0x0057, 'W'},   // 57
    {0x0058, 'X'},   // 58
    {0x0059, 'Y'},   // 59
    {0x005A, 'Z'},   // 5A
    {0x005B, '['},   // 5B
    {0x005C, '\\'},  // 5C
    {0x005D, ']'},   // 5D
    {0x005E, '^'},   // 5E
    {0x005F, '_'},   // 5F
    {0x0060, '`'},   // 60
    {0x0061, 'a'},   // 61
    {0x0062, 'b'},   // 62
    {0x0063, 'c'},   // 63
    {0x0064, 'd'},   // 64
    {0x0065, 'e'},   // 65
    {0x0066, 'f'},   // 66
    {0x0067, 'g'},   // 67
    {0x0068, 'h'},   // 68
    {0x0069, 'i'},   // 69
    {0x006A, 'j'},   // 6A
    {0x006B, 'k'},   // 6B
    {0x006C, 'l'},   // 6C
    {0x006D, 'm'},   // 6D
    {0x006E, 'n'},   // 6E
    {0x006F, 'o'},   // 6F
    {0x0070, 'p'},   // 70
    {0x0071, 'q'},   // 71
    {0x0072, 'r'},   // 72
    {0x0073, 's'},   // 73
    {0x0074, 't'},   // 74
    {0x0075, 'u'},   // 75
    {0x0076, 'v'},   // 76
    {0x0077, 'w'},   // 77
    {0x0078, 'x'},   // 78
    {0x0079, 'y'},   // 79
    {0x007A, 'z'},   // 7A
    {0x007B, '{'},   // 7B
    {0x007C, '|'},   // 7C
    {0x007D, '}'},   // 7D
    {0x007E, '~'},   // 7E
    {0x2302, '^'},   // 7F
    {0x00C7, 'C'},   // 80
    {0x00FC, 'u'},   // 81
    {0x00E9, 'e'},   // 82
    {0x00E2, 'a'},   // 83
    {0x00E4, 'a'},   // 84
    {0x00E0, 'a'},   // 85
    {0x00E5, 'a'},   // 86
    {0x00E7, 'c'},   // 87
    {0x00EA, 'e'},   // 88
    {0x00EB, 'e'},   // 89
    {0x00E8, 'e'},   // 8A
    {0x00EF, 'i'},   // 8B
    {0x00EE, 'i'},   // 8C
    {0x00EC, 'i'},   // 8D
    {0x00C4, 'A'},   // 8E
    {0x00C5, 'A'},   // 8F
    {0x00C9, 'E'},   // 90
    {0x00E6, '?'},   // 91
    {0x00C6, '?'},   // 92
    {0x00F4, 'o'},   // 93
    {0x00F6, 'o'},   // 94
    {0x00F2, 'o'},   // 95
    {0x00FB, 'u'},   // 96
    {0x00F9, 'u'},   // 97
    {0x00FF, 'y'},   // 98
    {0x00D6, 'O'},   // 99
    {0x00DC, 'U'},   // 9A
    {0x00A2, 'c'},   // 9B
    {0x00A3, 'L'},   // 9C
    {0x00A5, 'Y'},   // 9D
    {0x20A7, 'P'},   // 9E
    {0x0192, 'f'},   // 9F
    {0x00E1, 'a'},   // A0
    {0x00ED, 'i'},   // A1
    {0x00F3, 'o'},   // A2
    {0x00FA, 'u'},   // A3
    {0x00F1, 'n'},   // A4
    {0x00D1, 'N'},   // A5
    {0x00AA, 'a'},   // A6
    {0x00BA, 'o'},   // A7
    {0x00BF, '?'},   // A8
    {0x2310, '-'},   // A9
    {0x00AC, '-'},   // AA
    {0x00BD, '1'},   // AB
    {0x00BC, '1'},   // AC
    {0x00A1, '!'},   // AD
    {0x00AB, '<'},   // AE
    {0x00BB, '>'},   // AF
    {0x2591, '#'},   // B0
    {0x2592, '#'},   // B1
    {0x2593, '#'},   // B2
    {0x2502, '|'},   // B3
    {0x2524, '+'},   // B4
    {0x2561, '+'},   // B5
    {0x2562, '+'},   // B6
    {0x2556, '+'},   // B7
    {0x2555, '+'},   // B8
    {0x2563, '+'},   // B9
    {0x2551, '|'},   // BA
    {0x2557, '+'},   // BB
    {0x255D, '+'},   // BC
    {0x255C, '+'},   // BD
    {0x255B, '+'},   // BE
    {0x2510, '+'},   // BF
    {0x2514, '+'},   // C0
    {0x2534, '+'},   // C1
    {0x252C, '+'},   // C2
    {0x251C, '+'},   // C3
    {0x2500, '-'},   // C4
    {0x253C, '+'},   // C5
    {0x255E, '+'},   // C6
    {0x255F, '+'},   // C7
    {0x255A, '+'},   // C8
    {0x2554, '+'},   // C9
    {0x2569, '+'},   // CA
    {0x2566, '+'},   // CB
    {0x2560, '+'},   // CC
    {0x2550, '='},   // CD
    {0x256C, '+'},   // CE
    {0x2567, '+'},   // CF
    {0x2568, '+'},   // D0
    {0x2564, '+'},   // D1
    {0x2565, '+'},   // D2
    {0x2559, '+'},   // D3
    {0x2558, '+'},   // D4
    {0x2552, '+'},   // D5
    {0x2553, '+'},   // D6
    {0x256B, '+'},   // D7
    {0x256A, '+'},   // D8
    {0x2518, '+'},   // D9
    {0x250C, '+'},   // DA
    {0x2588, '#'},   // DB
    {0x2584, '#'},   // DC
    {0x258C, '#'},   // DD
    {0x2590, '#'},   // DE
    {0x2580, '#'},   // DF
    {0x03B1, 'a'},   // E0
    {0x00DF, 'B'},   // E1
    {0x0393, 'G'},   // E2
    {0x03C0, 'p'},   // E3
    {0x03A3, 'S'},   // E4
    {0x03C3, 's'},   // E5
    {0x00B5, 'u'},   // E6
    {0x03C4, 't'},   // E7
    {0x03A6, 'F'},   // E8
    {0x0398, 'O'},   // E9
    {0x03A9, 'O'},   // EA
    {0x03B4, 'd'},   // EB
    {0x221E, '8'},   // EC
    {0x03C6, 'f'},   // ED
    {0x03B5, 'e'},   // EE
    {0x2229, 'n'},   // EF
    {0x2261, '='},   // F0
    {0x00B1, '+'},   // F1
    {0x2265, '>'},   // F2
    {0x2264, '<'},   // F3
    {0x2320, '|'},   // F4
    {0x2321, '|'},   // F5
    {0x00F7, '/'},   // F6
    {0x2248, '~'},   // F7
    {0x00B0, 'o'},   // F8
    {0x2219, '.'},   // F9
    {0x00B7, '.'},   // FA
    {0x221A, 'V'},   // FB
    {0x207F, 'n'},   // FC
    {0x00B2, '2'},   // FD
    {0x25A0, '#'},   // FE
    {0x00A0, ' '},   // FF
}};

/// A glyph's UTF-8 bytes, made from its code point.
struct Utf8 {
  std::array<char, 4> bytes{};
  uint8_t size = 0;
};

constexpr Utf8 EncodeUtf8(char32_t c) {
  Utf8 u;
  const auto put = [&u](char32_t byte) { u.bytes[u.size++] = static_cast<char>(byte); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return u;
}

// Three bytes are enough: every glyph of the code page is a character of the basic
// multilingual plane, none of them a surrogate.
static_assert(std::all_of(kGlyphs.begin(), kGlyphs.end(), [](const Glyph& g) {
  return g.code_point < 0x10000 && !(g.code_point >= 0xD800 && g.code_point < 0xE000);
}));

constexpr std::array<Utf8, 256> EncodeGlyphs() {
  std::array<Utf8, 256> table{};
  for (size_t byte = 0; byte < 256; ++byte) table[byte] = EncodeUtf8(kGlyphs[byte].code_point);
  return table;
}

constexpr std::array<Utf8, 256> kUtf8 = EncodeGlyphs();

// (code point, byte) pairs sorted by code point, for the way back from typed characters.
struct ReverseTable {
  std::array<std::pair<char32_t, uint8_t>, 256> entries{};
  ReverseTable() {
    for (int byte = 0; byte < 256; ++byte) {
      entries[static_cast<size_t>(byte)] = {kGlyphs[static_cast<size_t>(byte)].code_point,
                                            static_cast<uint8_t>(byte)};
    }
    std::sort(entries.begin(), entries.end());
  }
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  return kGlyphs[byte].code_point;
}

std::string_view Cp437ToUtf8(uint8_t byte) {
  const Utf8& u = kUtf8[byte];
  return std::string_view(u.bytes.data(), u.size);
}

char Cp437ToAscii(uint8_t byte) {
  return kGlyphs[byte].ascii;
}

std::optional<uint8_t> UnicodeToCp437(char32_t code_point) {
  if (code_point < 0x20 || code_point == 0x7F) return std::nullopt;
  // Printable ASCII is its own byte: a typed space is the space, not the blank of 0x00.
  if (code_point < 0x7F) return static_cast<uint8_t>(code_point);
  static const ReverseTable reverse;
  const auto it = std::lower_bound(reverse.entries.begin(), reverse.entries.end(),
                                   std::pair<char32_t, uint8_t>{code_point, 0});
  if (it == reverse.entries.end() || it->first != code_point) return std::nullopt;
  return it->second;
}

}  // namespace talvexor::platform
