// The converter's fixed screens: the 13 rows of the menu, the 9 rows of the key panel that
// frames every dialogue, and the three credit lines of the closing screen.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace talvexor {

// Declarations, defined in screen_texts.cpp: clang-tidy takes them for definitions with a
// dynamic initializer in the header where std::string is a literal type (libc++).
// NOLINTBEGIN(bugprone-dynamic-static-initializers)
/// The 13 rows of the menu screen and the 9 rows of the key panel, in code page 437.
extern const std::array<std::string, 13> kMainMenu;
extern const std::array<std::string, 9> kKeyPanel;
/// The three credit lines with the rows they stand on.
struct CreditLine {
  int row;
  std::string_view text;
};
extern const std::array<CreditLine, 3> kClosingCredits;
// NOLINTEND(bugprone-dynamic-static-initializers)

}  // namespace talvexor
