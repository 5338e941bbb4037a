// The converter's fixed screens: the boxed menu, the key panel and the credit lines, byte for
// byte in code page 437.
#include "converter/screen_texts.h"

#include <cstddef>

namespace talvexor {
namespace {

constexpr char kTopLeft = '\xC9';
constexpr char kHorizontal = '\xCD';
constexpr char kTopRight = '\xBB';
constexpr char kVertical = '\xBA';
constexpr char kTeeRight = '\xCC';
constexpr char kTeeLeft = '\xB9';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr size_t kInterior = 69;

// Four blanks, the left border, 69 bytes of interior and the right border: columns 1 to 75.
std::string BoxLine(char left, char fill, char right) {
  return std::string(4, ' ') + left + std::string(kInterior, fill) + right;
}
std::string BoxText(std::string_view interior) {
  return std::string(4, ' ') + kVertical + std::string(interior) + kVertical;
}
std::string TopBorder() {
  return BoxLine(kTopLeft, kHorizontal, kTopRight);
}
std::string Separator() {
  return BoxLine(kTeeRight, kHorizontal, kTeeLeft);
}
std::string BlankBoxLine() {
  return BoxLine(kVertical, ' ', kVertical);
}
std::string BottomBorder() {
  return BoxLine(kBottomLeft, kHorizontal, kBottomRight);
}

}  // namespace

// "minute, seconds", "32 degree" and "frational" are the menu's own words, byte for byte as users
// know the screen: not to be corrected.
const std::array<std::string, 13> kMainMenu{
    TopBorder(),
    BoxText("       Select by pressing desired function key:                      "),
    Separator(),
    BlankBoxLine(),
    BoxText(" [F1]  Convert fractional coordinate to degrees, minute, seconds     "),
    BoxText("       (Converts 32.50834 to 32 degree 30 minute 30 second notation) "),
    BlankBoxLine(),
    BoxText(" [F2]  Convert degrees, minute, seconds coordinate to frational      "),
    BoxText("       (Converts 32 degree 30 minute 30 second to 32.50834 notation) "),
    BlankBoxLine(),
    BoxText(" [F3]  End program.                                                  "),
    BlankBoxLine(),
    BottomBorder(),
};

const std::array<std::string, 9> kKeyPanel{
    TopBorder(),
    BlankBoxLine(),
    BlankBoxLine(),
    BlankBoxLine(),
    BlankBoxLine(),
    BlankBoxLine(),
    BlankBoxLine(),
    BoxText("   Press any key to continue...                                      "),
    BottomBorder(),
};

const std::array<CreditLine, 3> kClosingCredits{
    CreditLine{17, "      This program courtesy of The Quorvelle Company"},
    CreditLine{18, "                   Tel: 555-014-2386"},
    CreditLine{20, "     Survey conversions for the working field navigator"},
};

}  // namespace talvexor
