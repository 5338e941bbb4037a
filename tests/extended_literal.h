// Extended constants written as hexadecimal floating literals, the same on every build: the
// `long double` literal (suffix L) is the extended format only on x86, so the tests write
// 0x1.000001p0_x instead. A literal that the format cannot hold exactly does not compile.
#pragma once

#include <cstdint>

#include "console/extended.h"

namespace talvexor::testing {

consteval Extended operator""_x(const char* text) {
  const auto digit_value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) throw "not a hexadecimal literal";
  unsigned __int128 digits = 0;
  int power = 0;  // of two
  bool point = false;
  const char* p = text + 2;
  for (; *p != 'p' && *p != 'P'; ++p) {
    if (*p == '.') {
      point = true;
      continue;
    }
    if (*p == '\'') continue;
    const int d = digit_value(*p);
    if (d < 0) throw "not a hexadecimal digit";
    if ((digits >> 120) != 0) throw "too many digits";
    digits = digits * 16 + static_cast<unsigned>(d);
    if (point) power -= 4;
  }
  ++p;
  bool negative_exponent = false;
  if (*p == '+' || *p == '-') negative_exponent = *p++ == '-';
  int exponent = 0;
  for (; *p != '\0'; ++p) exponent = exponent * 10 + (*p - '0');
  power += negative_exponent ? -exponent : exponent;
  if (digits == 0) return ExtendedFromBits({0, 0});
  // digits * 2^power, normalized so that the leading bit is bit 63 of the significand.
  int top = 127;
  while (((digits >> top) & 1) == 0) --top;
  if (top > 63) {
    if ((digits & ((static_cast<unsigned __int128>(1) << (top - 63)) - 1)) != 0) {
      throw "more than 64 significant bits";
    }
    power += top - 63;
    digits >>= top - 63;
  } else {
    power -= 63 - top;
    digits <<= 63 - top;
  }
  int field = power + 63 + 16383;  // of the leading bit
  if (field <= 0) {                // subnormal: the significand moves right
    if (1 - field > 63 ||
        (digits & ((static_cast<unsigned __int128>(1) << (1 - field)) - 1)) != 0) {
      throw "below the subnormal range";
    }
    digits >>= 1 - field;
    field = 0;
  }
  if (field >= 0x7FFF) throw "beyond the extended range";
  return ExtendedFromBits({static_cast<uint64_t>(digits), static_cast<uint16_t>(field)});
}

}  // namespace talvexor::testing
