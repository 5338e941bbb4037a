#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace talvexor::platform {
namespace {

struct Glyph {
  char32_t code_point;
  const char* utf8;
  char ascii;
};

constexpr std::array<Glyph, 256> kGlyphs{{
    {0x0020, "\x20", ' '},          // 00
    {0x263A, "\xE2\x98\xBA", '@'},  // 01
    {0x263B, "\xE2\x98\xBB", '@'},  // 02
    {0x2665, "\xE2\x99\xA5", '*'},  // 03
    {0x2666, "\xE2\x99\xA6", '*'},  // 04
    {0x2663, "\xE2\x99\xA3", '*'},  // 05
    {0x2660, "\xE2\x99\xA0", '*'},  // 06
    {0x2022, "\xE2\x80\xA2", '*'},  // 07
    {0x25D8, "\xE2\x97\x98", '*'},  // 08
    {0x25CB, "\xE2\x97\x8B", 'o'},  // 09
    {0x25D9, "\xE2\x97\x99", 'o'},  // 0A
    {0x2642, "\xE2\x99\x82", '*'},  // 0B
    {0x2640, "\xE2\x99\x80", '*'},  // 0C
    {0x266A, "\xE2\x99\xAA", '*'},  // 0D
    {0x266B, "\xE2\x99\xAB", '*'},  // 0E
    {0x263C, "\xE2\x98\xBC", '*'},  // 0F
    {0x25BA, "\xE2\x96\xBA", '>'},  // 10
    {0x25C4, "\xE2\x97\x84", '<'},  // 11
    {0x2195, "\xE2\x86\x95", '|'},  // 12
    {0x203C, "\xE2\x80\xBC", '!'},  // 13
    {0x00B6, "\xC2\xB6", 'P'},      // 14
    {0x00A7, "\xC2\xA7", 'S'},      // 15
    {0x25AC, "\xE2\x96\xAC", '#'},  // 16
    {0x21A8, "\xE2\x86\xA8", '|'},  // 17
    {0x2191, "\xE2\x86\x91", '^'},  // 18
    {0x2193, "\xE2\x86\x93", 'v'},  // 19
    {0x2192, "\xE2\x86\x92", '>'},  // 1A
    {0x2190, "\xE2\x86\x90", '<'},  // 1B
    {0x221F, "\xE2\x88\x9F", 'L'},  // 1C
    {0x2194, "\xE2\x86\x94", '-'},  // 1D
    {0x25B2, "\xE2\x96\xB2", '^'},  // 1E
    {0x25BC, "\xE2\x96\xBC", 'v'},  // 1F
    {0x0020, "\x20", ' '},          // 20
    {0x0021, "\x21", '!'},          // 21
    {0x0022, "\x22", '"'},          // 22
    {0x0023, "\x23", '#'},          // 23
    {0x0024, "\x24", '$'},          // 24
    {0x0025, "\x25", '%'},          // 25
    {0x0026, "\x26", '&'},          // 26
    {0x0027, "\x27", '\''},         // 27
    {0x0028, "\x28", '('},          // 28
    {0x0029, "\x29", ')'},          // 29
    {0x002A, "\x2A", '*'},          // 2A
    {0x002B, "\x2B", '+'},          // 2B
    {0x002C, "\x2C", ','},          // 2C
    {0x002D, "\x2D", '-'},          // 2D
    {0x002E, "\x2E", '.'},          // 2E
    {0x002F, "\x2F", '/'},          // 2F
    {0x0030, "\x30", '0'},          // 30
    {0x0031, "\x31", '1'},          // 31
    {0x0032, "\x32", '2'},          // 32
    {0x0033, "\x33", '3'},          // 33
    {0x0034, "\x34", '4'},          // 34
    {0x0035, "\x35", '5'},          // 35
    {0x0036, "\x36", '6'},          // 36
    {0x0037, "\x37", '7'},          // 37
    {0x0038, "\x38", '8'},          // 38
    {0x0039, "\x39", '9'},          // 39
    {0x003A, "\x3A", ':'},          // 3A
    {0x003B, "\x3B", ';'},          // 3B
    {0x003C, "\x3C", '<'},          // 3C
    {0x003D, "\x3D", '='},          // 3D
    {0x003E, "\x3E", '>'},          // 3E
    {0x003F, "\x3F", '?'},          // 3F
    {0x0040, "\x40", '@'},          // 40
    {0x0041, "\x41", 'A'},          // 41
    {0x0042, "\x42", 'B'},          // 42
    {0x0043, "\x43", 'C'},          // 43
    {0x0044, "\x44", 'D'},          // 44
    {0x0045, "\x45", 'E'},          // 45
    {0x0046, "\x46", 'F'},          // 46
    {0x0047, "\x47", 'G'},          // 47
    {0x0048, "\x48", 'H'},          // 48
    {0x0049, "\x49", 'I'},          // 49
    {0x004A, "\x4A", 'J'},          // 4A
    {0x004B, "\x4B", 'K'},          // 4B
    {0x004C, "\x4C", 'L'},          // 4C
    {0x004D, "\x4D", 'M'},          // 4D
    {0x004E, "\x4E", 'N'},          // 4E
    {0x004F, "\x4F", 'O'},          // 4F
    {0x0050, "\x50", 'P'},          // 50
    {0x0051, "\x51", 'Q'},          // 51
    {0x0052, "\x52", 'R'},          // 52
    {0x0053, "\x53", 'S'},          // 53
    {0x0054, "\x54", 'T'},          // 54
    {0x0055, "\x55", 'U'},          // 55
    {0x0056, "\x56", 'V'},          // 56
    {0x0057, "\x57", 'W'},          // 57
    {0x0058, "\x58", 'X'},          // 58
    {0x0059, "\x59", 'Y'},          // 59
    {0x005A, "\x5A", 'Z'},          // 5A
    {0x005B, "\x5B", '['},          // 5B
    {0x005C, "\x5C", '\\'},         // 5C
    {0x005D, "\x5D", ']'},          // 5D
    {0x005E, "\x5E", '^'},          // 5E
    {0x005F, "\x5F", '_'},          // 5F
    {0x0060, "\x60", '`'},          // 60
    {0x0061, "\x61", 'a'},          // 61
    {0x0062, "\x62", 'b'},          // 62
    {0x0063, "\x63", 'c'},          // 63
    {0x0064, "\x64", 'd'},          // 64
    {0x0065, "\x65", 'e'},          // 65
    {0x0066, "\x66", 'f'},          // 66
    {0x0067, "\x67", 'g'},          // 67
    {0x0068, "\x68", 'h'},          // 68
    {0x0069, "\x69", 'i'},          // 69
    {0x006A, "\x6A", 'j'},          // 6A
    {0x006B, "\x6B", 'k'},          // 6B
    {0x006C, "\x6C", 'l'},          // 6C
    {0x006D, "\x6D", 'm'},          // 6D
    {0x006E, "\x6E", 'n'},          // 6E
    {0x006F, "\x6F", 'o'},          // 6F
    {0x0070, "\x70", 'p'},          // 70
    {0x0071, "\x71", 'q'},          // 71
    {0x0072, "\x72", 'r'},          // 72
    {0x0073, "\x73", 's'},          // 73
    {0x0074, "\x74", 't'},          // 74
    {0x0075, "\x75", 'u'},          // 75
    {0x0076, "\x76", 'v'},          // 76
    {0x0077, "\x77", 'w'},          // 77
    {0x0078, "\x78", 'x'},          // 78
    {0x0079, "\x79", 'y'},          // 79
    {0x007A, "\x7A", 'z'},          // 7A
    {0x007B, "\x7B", '{'},          // 7B
    {0x007C, "\x7C", '|'},          // 7C
    {0x007D, "\x7D", '}'},          // 7D
    {0x007E, "\x7E", '~'},          // 7E
    {0x2302, "\xE2\x8C\x82", '^'},  // 7F
    {0x00C7, "\xC3\x87", 'C'},      // 80
    {0x00FC, "\xC3\xBC", 'u'},      // 81
    {0x00E9, "\xC3\xA9", 'e'},      // 82
    {0x00E2, "\xC3\xA2", 'a'},      // 83
    {0x00E4, "\xC3\xA4", 'a'},      // 84
    {0x00E0, "\xC3\xA0", 'a'},      // 85
    {0x00E5, "\xC3\xA5", 'a'},      // 86
    {0x00E7, "\xC3\xA7", 'c'},      // 87
    {0x00EA, "\xC3\xAA", 'e'},      // 88
    {0x00EB, "\xC3\xAB", 'e'},      // 89
    {0x00E8, "\xC3\xA8", 'e'},      // 8A
    {0x00EF, "\xC3\xAF", 'i'},      // 8B
    {0x00EE, "\xC3\xAE", 'i'},      // 8C
    {0x00EC, "\xC3\xAC", 'i'},      // 8D
    {0x00C4, "\xC3\x84", 'A'},      // 8E
    {0x00C5, "\xC3\x85", 'A'},      // 8F
    {0x00C9, "\xC3\x89", 'E'},      // 90
    {0x00E6, "\xC3\xA6", '?'},      // 91
    {0x00C6, "\xC3\x86", '?'},      // 92
    {0x00F4, "\xC3\xB4", 'o'},      // 93
    {0x00F6, "\xC3\xB6", 'o'},      // 94
    {0x00F2, "\xC3\xB2", 'o'},      // 95
    {0x00FB, "\xC3\xBB", 'u'},      // 96
    {0x00F9, "\xC3\xB9", 'u'},      // 97
    {0x00FF, "\xC3\xBF", 'y'},      // 98
    {0x00D6, "\xC3\x96", 'O'},      // 99
    {0x00DC, "\xC3\x9C", 'U'},      // 9A
    {0x00A2, "\xC2\xA2", 'c'},      // 9B
    {0x00A3, "\xC2\xA3", 'L'},      // 9C
    {0x00A5, "\xC2\xA5", 'Y'},      // 9D
    {0x20A7, "\xE2\x82\xA7", 'P'},  // 9E
    {0x0192, "\xC6\x92", 'f'},      // 9F
    {0x00E1, "\xC3\xA1", 'a'},      // A0
    {0x00ED, "\xC3\xAD", 'i'},      // A1
    {0x00F3, "\xC3\xB3", 'o'},      // A2
    {0x00FA, "\xC3\xBA", 'u'},      // A3
    {0x00F1, "\xC3\xB1", 'n'},      // A4
    {0x00D1, "\xC3\x91", 'N'},      // A5
    {0x00AA, "\xC2\xAA", 'a'},      // A6
    {0x00BA, "\xC2\xBA", 'o'},      // A7
    {0x00BF, "\xC2\xBF", '?'},      // A8
    {0x2310, "\xE2\x8C\x90", '-'},  // A9
    {0x00AC, "\xC2\xAC", '-'},      // AA
    {0x00BD, "\xC2\xBD", '1'},      // AB
    {0x00BC, "\xC2\xBC", '1'},      // AC
    {0x00A1, "\xC2\xA1", '!'},      // AD
    {0x00AB, "\xC2\xAB", '<'},      // AE
    {0x00BB, "\xC2\xBB", '>'},      // AF
    {0x2591, "\xE2\x96\x91", '#'},  // B0
    {0x2592, "\xE2\x96\x92", '#'},  // B1
    {0x2593, "\xE2\x96\x93", '#'},  // B2
    {0x2502, "\xE2\x94\x82", '|'},  // B3
    {0x2524, "\xE2\x94\xA4", '+'},  // B4
    {0x2561, "\xE2\x95\xA1", '+'},  // B5
    {0x2562, "\xE2\x95\xA2", '+'},  // B6
    {0x2556, "\xE2\x95\x96", '+'},  // B7
    {0x2555, "\xE2\x95\x95", '+'},  // B8
    {0x2563, "\xE2\x95\xA3", '+'},  // B9
    {0x2551, "\xE2\x95\x91", '|'},  // BA
    {0x2557, "\xE2\x95\x97", '+'},  // BB
    {0x255D, "\xE2\x95\x9D", '+'},  // BC
    {0x255C, "\xE2\x95\x9C", '+'},  // BD
    {0x255B, "\xE2\x95\x9B", '+'},  // BE
    {0x2510, "\xE2\x94\x90", '+'},  // BF
    {0x2514, "\xE2\x94\x94", '+'},  // C0
    {0x2534, "\xE2\x94\xB4", '+'},  // C1
    {0x252C, "\xE2\x94\xAC", '+'},  // C2
    {0x251C, "\xE2\x94\x9C", '+'},  // C3
    {0x2500, "\xE2\x94\x80", '-'},  // C4
    {0x253C, "\xE2\x94\xBC", '+'},  // C5
    {0x255E, "\xE2\x95\x9E", '+'},  // C6
    {0x255F, "\xE2\x95\x9F", '+'},  // C7
    {0x255A, "\xE2\x95\x9A", '+'},  // C8
    {0x2554, "\xE2\x95\x94", '+'},  // C9
    {0x2569, "\xE2\x95\xA9", '+'},  // CA
    {0x2566, "\xE2\x95\xA6", '+'},  // CB
    {0x2560, "\xE2\x95\xA0", '+'},  // CC
    {0x2550, "\xE2\x95\x90", '='},  // CD
    {0x256C, "\xE2\x95\xAC", '+'},  // CE
    {0x2567, "\xE2\x95\xA7", '+'},  // CF
    {0x2568, "\xE2\x95\xA8", '+'},  // D0
    {0x2564, "\xE2\x95\xA4", '+'},  // D1
    {0x2565, "\xE2\x95\xA5", '+'},  // D2
    {0x2559, "\xE2\x95\x99", '+'},  // D3
    {0x2558, "\xE2\x95\x98", '+'},  // D4
    {0x2552, "\xE2\x95\x92", '+'},  // D5
    {0x2553, "\xE2\x95\x93", '+'},  // D6
    {0x256B, "\xE2\x95\xAB", '+'},  // D7
    {0x256A, "\xE2\x95\xAA", '+'},  // D8
    {0x2518, "\xE2\x94\x98", '+'},  // D9
    {0x250C, "\xE2\x94\x8C", '+'},  // DA
    {0x2588, "\xE2\x96\x88", '#'},  // DB
    {0x2584, "\xE2\x96\x84", '#'},  // DC
    {0x258C, "\xE2\x96\x8C", '#'},  // DD
    {0x2590, "\xE2\x96\x90", '#'},  // DE
    {0x2580, "\xE2\x96\x80", '#'},  // DF
    {0x03B1, "\xCE\xB1", 'a'},      // E0
    {0x00DF, "\xC3\x9F", 'B'},      // E1
    {0x0393, "\xCE\x93", 'G'},      // E2
    {0x03C0, "\xCF\x80", 'p'},      // E3
    {0x03A3, "\xCE\xA3", 'S'},      // E4
    {0x03C3, "\xCF\x83", 's'},      // E5
    {0x00B5, "\xC2\xB5", 'u'},      // E6
    {0x03C4, "\xCF\x84", 't'},      // E7
    {0x03A6, "\xCE\xA6", 'F'},      // E8
    {0x0398, "\xCE\x98", 'O'},      // E9
    {0x03A9, "\xCE\xA9", 'O'},      // EA
    {0x03B4, "\xCE\xB4", 'd'},      // EB
    {0x221E, "\xE2\x88\x9E", '8'},  // EC
    {0x03C6, "\xCF\x86", 'f'},      // ED
    {0x03B5, "\xCE\xB5", 'e'},      // EE
    {0x2229, "\xE2\x88\xA9", 'n'},  // EF
    {0x2261, "\xE2\x89\xA1", '='},  // F0
    {0x00B1, "\xC2\xB1", '+'},      // F1
    {0x2265, "\xE2\x89\xA5", '>'},  // F2
    {0x2264, "\xE2\x89\xA4", '<'},  // F3
    {0x2320, "\xE2\x8C\xA0", '|'},  // F4
    {0x2321, "\xE2\x8C\xA1", '|'},  // F5
    {0x00F7, "\xC3\xB7", '/'},      // F6
    {0x2248, "\xE2\x89\x88", '~'},  // F7
    {0x00B0, "\xC2\xB0", 'o'},      // F8
    {0x2219, "\xE2\x88\x99", '.'},  // F9
    {0x00B7, "\xC2\xB7", '.'},      // FA
    {0x221A, "\xE2\x88\x9A", 'V'},  // FB
    {0x207F, "\xE2\x81\xBF", 'n'},  // FC
    {0x00B2, "\xC2\xB2", '2'},      // FD
    {0x25A0, "\xE2\x96\xA0", '#'},  // FE
    {0x00A0, "\xC2\xA0", ' '},      // FF
}};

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
  return kGlyphs[byte].utf8;
}

char Cp437ToAscii(uint8_t byte) {
  return kGlyphs[byte].ascii;
}

std::optional<uint8_t> UnicodeToCp437(char32_t code_point) {
  if (code_point < 0x20 || code_point == 0x7F) return std::nullopt;
  if (code_point < 0x7F) return static_cast<uint8_t>(code_point);
  static const ReverseTable reverse;
  const auto it = std::lower_bound(reverse.entries.begin(), reverse.entries.end(),
                                   std::pair<char32_t, uint8_t>{code_point, 0});
  if (it == reverse.entries.end() || it->first != code_point) return std::nullopt;
  // The blank of 0x00 and the space share a glyph; a typed space is the space.
  if (it->second < 0x20 && code_point == 0x20) return static_cast<uint8_t>(0x20);
  return it->second;
}

}  // namespace talvexor::platform
