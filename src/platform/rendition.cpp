#include "platform/rendition.h"

#include <array>
#include <cstddef>

namespace talvexor::platform {
namespace {

// PC colour numbers (1 blue, 4 red) to the terminal's (1 red, 4 blue).
constexpr std::array<char, 8> kTerminalColour = {'0', '4', '2', '6', '1', '5', '3', '7'};

}  // namespace

std::string SelectRendition(int attribute) {
  std::string s = "\x1b[0;";
  if ((attribute & 0x08) != 0) s += "1;";
  if ((attribute & 0x80) != 0) s += "5;";
  s += '3';
  s += kTerminalColour[static_cast<size_t>(attribute & 0x07)];
  s += ";4";
  s += kTerminalColour[static_cast<size_t>((attribute >> 4) & 0x07)];
  s += 'm';
  return s;
}

}  // namespace talvexor::platform
